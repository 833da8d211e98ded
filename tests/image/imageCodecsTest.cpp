#include "image/codecs/imageCodecs.h"

#include "image/codecs/ImageExportInfo.h"
#include "image/codecs/ImageImportInfo.h"
#include "tests/image/imageTestFixture.h"
#include "tests/standInDevice.h"
#include "base/md5.h"
#include "image/codecs/codecErrors.h"
#include "image/codecs/writtenFiles.h"

#include <Imath/half.h>
#include <gtest/gtest.h>
#include <vigra/sized_int.hxx>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using orxtest::ScratchFolder;

// The samples of an 8-bit RGB file, interleaved.
std::string decodedBytes(const std::string& fileName) {
  std::unique_ptr<vigra::Decoder> d = orx::decoder(fileName);
  EXPECT_EQ(d->getPixelType(), "UINT8");
  EXPECT_EQ(d->getNumBands(), 3u);
  const unsigned w = d->getWidth();
  std::string bytes;
  bytes.reserve(std::size_t(w) * d->getHeight() * 3);
  for (unsigned y = 0; y < d->getHeight(); ++y) {
    d->nextScanline();
    const char* bands[3];
    for (int b = 0; b < 3; ++b) bands[b] = static_cast<const char*>(d->currentScanlineOfBand(b));
    for (unsigned x = 0; x < w; ++x)
      for (int b = 0; b < 3; ++b) bytes += bands[b][x * d->getOffset()];
  }
  return bytes;
}

// The message when reading every row of `fileName` fails, or "" when it reads.
std::string readFailure(const std::string& fileName) {
  try {
    std::unique_ptr<vigra::Decoder> d = orx::decoder(fileName);
    orxtest::readAllSamples(*d);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// A 7 x 5 RGB ramp: sample (x, y, b) = base + step x (x + 7y + 35b), written through the facade.
template <class T>
void writeRamp(const std::string& fileName, const char* pixelType, const char* compression,
               double base, double step, const char* fileType = "") {
  orx::ImageExportInfo info(fileName);
  info.setCompression(compression);
  info.setFileType(fileType);
  std::unique_ptr<vigra::Encoder> enc = orx::encoder(info);
  enc->setWidth(7);
  enc->setHeight(5);
  enc->setNumBands(3);
  enc->setPixelType(pixelType);
  enc->finalizeSettings();
  for (int y = 0; y < 5; ++y) {
    for (int b = 0; b < 3; ++b) {
      T* s = static_cast<T*>(enc->currentScanlineOfBand(b));
      for (int x = 0; x < 7; ++x, s += enc->getOffset()) *s = T(base + step * (x + 7 * y + 35 * b));
    }
    enc->nextScanline();
  }
  enc->close();
}

double rampValue(std::size_t index, double base, double step) {
  const std::size_t pixel = index / 3, band = index % 3;
  return base + step * double(pixel + 35 * band);
}

}  // namespace

// The digests are those of `convert <file> -depth 8 rgb:-`, ImageMagick reading with its own
// use of libjpeg.
TEST(ImageCodecs, JpegSeriesDecodesToImageMagicksPixels) {
  const struct {
    const char* file;
    const char* md5;
  } cases[] = {
      {"bracketed-fairy-phone/fairy_ev+1.jpg", "F73283B8D8BDABBDB3D557B8EEF07C69"},
      {"bracketed-fairy-phone/fairy_ev+2.jpg", "15F0DD063A7C7628C44252A5488DC4BB"},
      {"bracketed-fairy-phone/fairy_ev-1.jpg", "69C01412F7C87FC81DDCCF10C70EC36E"},
      {"bracketed-fairy-phone/fairy_ev-2.jpg", "3C56B0F2F2FA69E0E683988A1223D992"},
      {"bracketed-fairy-phone/fairy_ev0.jpg", "E17FC1DC08DB44DDCF7E4CED03381D6E"},
      {"bracketed-night-aeb-tiny/DSC08201.JPG", "C9BBF9FC0A3038A38BBB424F0AAE236F"},
      {"bracketed-night-aeb-tiny/DSC08202.JPG", "67EDDC74D0674D3E6DBF642A8D4319CD"},
      {"bracketed-night-aeb-tiny/DSC08203.JPG", "B2711294DED59C8C0ED77DE0BF57F94D"},
      {"bracketed-night-aeb-tiny/DSC08204.JPG", "F1A9A6D1EC6C9037428BAFE17477A234"},
      {"bracketed-night-aeb-tiny/DSC08205.JPG", "0CF9159CA0930457D351ACD4BD290B7B"},
      {"bracketed-window-tripod/window_ev+2.jpg", "F5AFE6E90747E5051B6E45761549AA37"},
      {"bracketed-window-tripod/window_ev+4.jpg", "2E682314C5EC2DE8F9C7D6EFE5D34F37"},
      {"bracketed-window-tripod/window_ev-2.jpg", "3A87D23DC0EF8E575F2617A071BC57A0"},
      {"bracketed-window-tripod/window_ev-4.jpg", "89D80AF3976DB99A62416B18FD41CBDC"},
      {"bracketed-window-tripod/window_ev-6.jpg", "7314C3C566DBA8B3A4C70A206BE0A27A"},
      {"bracketed-window-tripod/window_ev0.jpg", "A7C41DD06BF3C1C9A8F143D8397AD633"},
      {"exif-orientation/Landscape_0.jpg", "63AD38188CBD32619B3775B47171762D"},
      {"exif-orientation/Landscape_1.jpg", "8F5EDA9BBCAC3230202861CD6B4A10FD"},
      {"exif-orientation/Landscape_2.jpg", "88B211ACF1855FD8FC52C58293CA0B80"},
      {"exif-orientation/Landscape_3.jpg", "0181C02D5085993B1A827A94C9F5E195"},
      {"exif-orientation/Landscape_4.jpg", "B18411330146A0170A0A54555BDDE560"},
      {"exif-orientation/Landscape_5.jpg", "692E6578E82D78EC804DABBC487D6C0D"},
      {"exif-orientation/Landscape_6.jpg", "71CEF8D1411739C9544DF5479D9836F7"},
      {"exif-orientation/Landscape_7.jpg", "0E0E01B029771DC43762B777047B8954"},
      {"exif-orientation/Landscape_8.jpg", "BBAFD92E01DDE430BF1311A3A868AC6E"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(orx::md5Hex(decodedBytes(orxtest::testData(c.file))), c.md5) << c.file;
}

// What each format keeps of a ramp: the integer formats and "EXR" keep it exactly; RGBE keeps 8
// bits of mantissa for the pixel's brightest channel, so every channel of a pixel is within
// 1/128 of that channel's value; JPEG keeps only the size.
TEST(ImageCodecs, EveryOutputFormatRoundTripsThroughTheFacade) {
  ScratchFolder scratch;
  const struct {
    const char* name;
    const char* pixelType;
    const char* compression;
    double base, step, tolerance;  // tolerance relative to the value; negative: size only
  } cases[] = {
      {"u8.tif", "UINT8", "", 1, 2, 0},        {"u8lzw.tif", "UINT8", "LZW", 1, 2, 0},
      {"u16.tif", "UINT16", "", 100, 600, 0},  {"u32.tif", "UINT32", "", 7, 40000000, 0},
      {"f.tif", "FLOAT", "", -3, 0.125, 0},    {"u8.png", "UINT8", "", 0, 2, 0},
      {"u16.png", "UINT16", "", 9, 600, 0},    {"u8.ppm", "UINT8", "", 3, 2, 0},
      {"u16.ppm", "UINT16", "", 3, 600, 0},    {"u8.bmp", "UINT8", "", 3, 2, 0},
      {"q.jpg", "UINT8", "90", 3, 2, -1},      {"rgbe.hdr", "FLOAT", "", 0.5, 0.75, 1.0 / 128},
      {"half.exr", "HALF", "PIZ", -8, 0.125, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = scratch.file(c.name);
    const std::string type = c.pixelType;
    if (type == "UINT8") writeRamp<vigra::UInt8>(file, c.pixelType, c.compression, c.base, c.step);
    if (type == "UINT16") writeRamp<vigra::UInt16>(file, c.pixelType, c.compression, c.base, c.step);
    if (type == "UINT32") writeRamp<vigra::UInt32>(file, c.pixelType, c.compression, c.base, c.step);
    if (type == "FLOAT") writeRamp<float>(file, c.pixelType, c.compression, c.base, c.step);
    if (type == "HALF") writeRamp<half>(file, c.pixelType, c.compression, c.base, c.step);
    const orx::ImageImportInfo info(file);
    EXPECT_EQ(info.width(), 7);
    EXPECT_EQ(info.height(), 5);
    std::unique_ptr<vigra::Decoder> d = orx::decoder(info);
    const std::vector<double> s = orxtest::readAllSamples(*d);
    ASSERT_EQ(s.size(), 7u * 5u * 3u);
    if (c.tolerance < 0) continue;
    for (std::size_t i = 0; i < s.size(); ++i) {
      const double brightest = rampValue(i - i % 3 + 2, c.base, c.step);  // band 2 is the largest
      ASSERT_NEAR(s[i], rampValue(i, c.base, c.step), c.tolerance * std::abs(brightest)) << i;
    }
  }
}

// Folder and file names in Greek and Japanese: the facade passes UTF-8 paths to libtiff,
// libjpeg and OpenEXR as they are.
TEST(ImageCodecs, Utf8PathsOpenForWritingAndReading) {
  ScratchFolder scratch;
  const std::string folder = scratch.file("Ελληνικά/日本語");
  std::filesystem::create_directories(folder);
  for (const char* name : {"εικόνα.tif", "写真.jpg", "画像.exr"}) {
    SCOPED_TRACE(name);
    const std::string file = folder + "/" + name;
    if (std::string(name).find(".exr") != std::string::npos)
      writeRamp<half>(file, "HALF", "", 0, 1);
    else
      writeRamp<vigra::UInt8>(file, "UINT8", "", 0, 1);
    EXPECT_EQ(orx::ImageImportInfo(file).width(), 7);
    EXPECT_EQ(readFailure(file), "");
  }
  EXPECT_NE(readFailure(folder + "/missing.tif").find("cannot be opened"), std::string::npos);
}

TEST(ImageCodecs, BandNumbersOfTheSystemsExrCodec) {
  EXPECT_TRUE(orx::isBandNumberSupported("EXR", 3));
  EXPECT_FALSE(orx::isBandNumberSupported("EXR", 4));
  EXPECT_TRUE(orx::isBandNumberSupported("TIFF", 3));
  EXPECT_TRUE(orx::isBandNumberSupported("JPEG", 3));
  EXPECT_FALSE(orx::isBandNumberSupported("JPEG", 4));
}

// vigra's TIFF codec throws a non-standard exception for a compression it cannot use.
TEST(ImageCodecs, ForeignExceptionsBecomeStandardErrorsNamingTheFile) {
  ScratchFolder scratch;
  const std::string file = scratch.file("q.tif");
  try {
    writeRamp<vigra::UInt8>(file, "UINT8", "80", 0, 1);
    FAIL() << "written";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
  }
}

// A device that takes no byte: the formats whose libraries see the failed write report it.
// (vigra's PNG, PNM, BMP and RGBE writers leave the result of closing their file unchecked.)
TEST(ImageCodecs, WriteFailuresAreReported) {
  ScratchFolder scratch;
  const std::string full = scratch.file("full");
  if (!orxtest::makeFullDevice(full)) GTEST_SKIP() << "no privilege to make a device";
  EXPECT_THROW(writeRamp<half>(full, "HALF", "", 0, 1, "EXR"), std::runtime_error);
  EXPECT_THROW(writeRamp<vigra::UInt8>(full, "UINT8", "", 0, 1, "TIFF"), std::exception);
  EXPECT_THROW(writeRamp<vigra::UInt8>(full, "UINT8", "", 0, 1, "JPEG"), std::exception);
}

// The message of writing a noisy 300 x 300 image of `type` to `fileName`, "" when it was written.
std::string writeFailure(const std::string& fileName, const std::string& type) {
  try {
    orx::ImageExportInfo info(fileName);
    info.setFileType(type.c_str());
    std::unique_ptr<vigra::Encoder> enc = orx::encoder(info);
    enc->setWidth(300);
    enc->setHeight(300);
    enc->setNumBands(3);
    enc->setPixelType(type == "HDR" ? "FLOAT" : "UINT8");
    enc->finalizeSettings();
    for (int y = 0; y < 300; ++y) {
      for (int b = 0; b < 3; ++b) {
        auto* s = static_cast<unsigned char*>(enc->currentScanlineOfBand(b));
        for (int x = 0; x < 300; ++x, s += enc->getOffset() * (type == "HDR" ? 4 : 1))
          if (type == "HDR") *reinterpret_cast<float*>(s) = float(x + y) / 600;
          else *s = static_cast<unsigned char>((unsigned(x) * 2654435761u ^ unsigned(y) * 40503u) >> 9);
      }
      enc->nextScanline();
    }
    enc->close();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// A write that fails names the file and says in the user's words why, never a library's
// internals ("libtiff does not offer the compression asked for"): on a full device, and past
// the process's file-size limit, in a child process that ignores SIGXFSZ as the program does.
TEST(ImageCodecs, AFailedWriteSaysWhyInTheUsersWords) {
  const char* const types[] = {"TIFF", "JPEG", "PNG", "HDR"};
  const std::string prefix = "Can't write to ";
  ScratchFolder scratch;
  const std::string full = scratch.file("full");
  if (orxtest::makeFullDevice(full)) {
    // libtiff does not open a device; the others see their writes fail.
    for (const char* type : {"JPEG", "PNG", "HDR"}) {
      const std::string message = writeFailure(full, type);
      EXPECT_EQ(message.rfind(prefix + orx::quoted(full), 0), 0u) << type << ": " << message;
      if (std::string(type) == "JPEG") {
        EXPECT_NE(message.find("the disk is full"), std::string::npos) << message;
      }
    }
  }
  for (const char* type : types) {
    SCOPED_TRACE(type);
    const std::string file = scratch.file(std::string("big.") + type);
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(channel[0]);
      orx::ignoreFileSizeSignal();
      struct rlimit small;
      getrlimit(RLIMIT_FSIZE, &small);
      small.rlim_cur = 4096;
      setrlimit(RLIMIT_FSIZE, &small);
      const std::string message = writeFailure(file, type);
      const bool sent = write(channel[1], message.data(), message.size()) == ssize_t(message.size());
      _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    std::string message;
    char buffer[512];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) message.append(buffer, std::size_t(n));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << WTERMSIG(status);
    EXPECT_EQ(message.rfind(prefix + orx::quoted(file), 0), 0u) << message;
    if (std::string(type) == "TIFF" || std::string(type) == "JPEG") {
      EXPECT_NE(message.find("larger than this system allows"), std::string::npos) << message;
    }
  }
}

// A write the system refuses for a reason other than space says the system's reason, not
// the guess of a full disk: OpenEXR opening a file in a folder that is gone.
TEST(ImageCodecs, ARefusedWriteSaysTheSystemsReason) {
  ScratchFolder scratch;
  const std::string file = scratch.file("gone/out.exr");
  try {
    writeRamp<half>(file, "HALF", "", 0, 1, "EXR");
    ADD_FAILURE() << "written";
  } catch (const orx::FileWriteError& e) {
    EXPECT_EQ(e.cause(), ENOENT);
    EXPECT_EQ(std::string(e.what()),
              "Can't write to " + orx::quoted(file) + ": its folder does not exist.");
  }
}

// Real and generated files, cut short or with damaged markers, are refused: JPEG through the
// marker walk or libjpeg's errors, TIFF through libtiff's, PNG through libpng's.
TEST(ImageCodecs, DamagedJpegTiffAndPngFilesAreRefused) {
  ScratchFolder scratch;
  std::vector<std::pair<std::string, std::string>> sources = {
      {"jpg", orxtest::readBytes(orxtest::testData("bracketed-window-tripod/window_ev0.jpg"))},
      {"JPG", orxtest::readBytes(orxtest::testData("bracketed-night-aeb-tiny/DSC08201.JPG"))},
  };
  const std::string jpeg = orxtest::testData("bracketed-fairy-phone/fairy_ev-2.jpg");
  const struct {
    const char* name;
    const char* compression;
  } written[] = {{"tif", ""}, {"lzw.tif", "LZW"}, {"png", ""}};
  for (const auto& w : written) {
    // The photograph's rows go into the file, so that damage hits real data.
    const std::string file = scratch.file(std::string("source.") + w.name);
    orx::ImageExportInfo info(file);
    info.setCompression(w.compression);
    std::unique_ptr<vigra::Decoder> in = orx::decoder(jpeg);
    std::unique_ptr<vigra::Encoder> out = orx::encoder(info);
    out->setWidth(in->getWidth());
    out->setHeight(in->getHeight());
    out->setNumBands(3);
    out->setPixelType("UINT8");
    out->finalizeSettings();
    for (unsigned y = 0; y < in->getHeight(); ++y) {
      in->nextScanline();
      for (int b = 0; b < 3; ++b) {
        const vigra::UInt8* s = static_cast<const vigra::UInt8*>(in->currentScanlineOfBand(b));
        vigra::UInt8* t = static_cast<vigra::UInt8*>(out->currentScanlineOfBand(b));
        for (unsigned x = 0; x < in->getWidth(); ++x) t[x * out->getOffset()] = s[x * in->getOffset()];
      }
      out->nextScanline();
    }
    out->close();
    sources.push_back({w.name, orxtest::readBytes(file)});
  }
  for (const auto& [extension, bytes] : sources) {
    orxtest::writeBytes(scratch.file("whole." + extension), bytes);
    ASSERT_EQ(readFailure(scratch.file("whole." + extension)), "") << extension;
    for (double part : {0.01, 0.3, 0.6, 0.97}) {
      SCOPED_TRACE(extension + " cut at " + std::to_string(part));
      const std::string file = scratch.file("cut." + extension);
      orxtest::writeBytes(file, bytes.substr(0, std::size_t(part * double(bytes.size()))));
      EXPECT_NE(readFailure(file), "");
    }
  }
  // The frame header's marker (SOF0) and the scan header's (SOS) overwritten; eight bytes of
  // the scan flipped, which libjpeg reports as an unknown marker when the decoder is closed.
  const std::string& photo = sources[0].second;
  std::vector<std::string> damaged(3, photo);
  damaged[0][photo.find("\xFF\xC0") + 1] = '\x12';
  damaged[1][photo.find("\xFF\xDA") + 1] = '\x12';
  for (std::size_t i = 12337; i < 12345; ++i) damaged[2][i] = char(~photo[i]);
  for (const std::string& d : damaged) {
    orxtest::writeBytes(scratch.file("marker.jpg"), d);
    EXPECT_NE(readFailure(scratch.file("marker.jpg")), "");
  }
}

// A JPEG cut anywhere, in its Exif block, its tables or its scan, names the file and why.
TEST(ImageCodecs, AJpegCutShortIsReportedAsTruncatedWhereverItEnds) {
  ScratchFolder scratch;
  const std::string photo =
      orxtest::readBytes(orxtest::testData("bracketed-night-aeb-tiny/DSC08201.JPG"));
  const std::size_t scan = photo.rfind("\xFF\xDA");  // the thumbnail in the Exif has one too
  ASSERT_NE(scan, std::string::npos);
  const std::string file = scratch.file("cut.jpg");
  for (std::size_t cut : {std::size_t(3), std::size_t(100), std::size_t(2000), scan - 10,
                          scan + 4000}) {
    orxtest::writeBytes(file, photo.substr(0, cut));
    EXPECT_EQ(readFailure(file), "\"" + file +
                                     "\" is truncated or damaged: its JPEG data stops before "
                                     "the end-of-image marker.")
        << "cut at " << cut;
  }
}

// A TIFF whose directory comes before its pixels, cut inside the pixels: vigra reads the rows
// it gets as if nothing were wrong; libtiff's error refuses the file.
TEST(ImageCodecs, TiffCutInsideItsPixelsIsRefused) {
  auto u16 = [](int v) { return std::string{char(v & 0xFF), char(v >> 8)}; };
  auto u32 = [&](long v) { return u16(int(v & 0xFFFF)) + u16(int(v >> 16)); };
  auto entry = [&](int tag, int type, long value) {
    return u16(tag) + u16(type) + u32(1) + (type == 3 ? u16(int(value)) + u16(0) : u32(value));
  };
  const int entries = 10;
  const long pixels = 8 + 2 + 12 * entries + 4;
  std::string tiff = "II" + u16(42) + u32(8) + u16(entries);
  tiff += entry(256, 4, 16) + entry(257, 4, 16) + entry(258, 3, 8) + entry(259, 3, 1) +
          entry(262, 3, 2) + entry(273, 4, pixels) + entry(277, 3, 3) + entry(278, 4, 16) +
          entry(279, 4, 16 * 16 * 3) + entry(284, 3, 1) + u32(0);
  ScratchFolder scratch;
  orxtest::writeBytes(scratch.file("whole.tif"), tiff + std::string(16 * 16 * 3, '\x40'));
  EXPECT_EQ(readFailure(scratch.file("whole.tif")), "");
  orxtest::writeBytes(scratch.file("cut.tif"), tiff + std::string(16 * 5 * 3, '\x40'));
  EXPECT_NE(readFailure(scratch.file("cut.tif")).find("is damaged"), std::string::npos);
}
