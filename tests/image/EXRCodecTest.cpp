/*
 * Checks the EXR codec from both sides. The factory's description is checked first. The encoder
 * must write three half bands with the compression asked for, so that OpenEXR reads them back bit
 * for bit; it must also refuse unsupported settings, late settings and unwritable paths. The
 * decoder is checked on an offset data window, on missing channels, on luminance-only files and on
 * real files against independent readings. Damaged files must be refused with the file's name in
 * the message. Helpers write either through the encoder or through OpenEXR directly, and read
 * through OpenEXR or through the decoder.
 */
#include "image/codecs/EXRCodecFactory.h"
#include "image/codecs/EXRDecoder.h"
#include "image/codecs/EXREncoder.h"
#include "tests/image/imageTestFixture.h"

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputFile.h>
#include <OpenEXR/ImfOutputFile.h>
#include <gtest/gtest.h>
#include <vigra/error.hxx>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

namespace {

using orxtest::ScratchFolder;

// A 5 x 3 RGB half image with the values the system must keep: the half limit, the missing-value
// mark, zero, infinity, the smallest half and ordinary log2 values.
std::vector<half> sampleImage() {
  // 5 x 3 pixels with three interleaved halves each; a ramp fills all 45, then the first entries
  // are overwritten with the special values.
  std::vector<half> image(5 * 3 * 3);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = half(float(i) * 0.37f - 6.0f);
  image[0] = half(65504.0f);
  image[1] = half(-15.99609375f);
  image[2] = half(0.0f);
  image[4] = half(std::numeric_limits<float>::infinity());
  image[7].setBits(1);  // 2^-24
  return image;
}

// Follows the order the encoder requires: init, settings, finalizeSettings, then one scanline per
// row and close. The last test shows that settings given after finalizeSettings throw.
void writeWithEncoder(const std::string& fileName, const std::vector<half>& image, int w, int h,
                      const std::vector<std::string>& compressions) {
  orx::EXREncoder enc;
  enc.init(fileName);
  for (const std::string& c : compressions) enc.setCompressionType(c);
  enc.setWidth(w);
  enc.setHeight(h);
  enc.setNumBands(3);
  enc.setPixelType("HALF");
  enc.finalizeSettings();
  for (int y = 0; y < h; ++y) {
    for (int b = 0; b < 3; ++b) {
      half* band = static_cast<half*>(enc.currentScanlineOfBand(b));
      // getOffset is the step between one band's samples inside the scanline, so pixel x of band b
      // sits at x * offset.
      for (int x = 0; x < w; ++x) band[x * enc.getOffset()] = image[3 * (y * w + x) + b];
    }
    enc.nextScanline();
  }
  enc.close();
}

// Reads R, G, B as halves with OpenEXR itself.
std::vector<half> readHalves(const std::string& fileName) {
  // Slice::Make moves the base pointer back by the data window's origin, so the window's first
  // pixel lands at pixels[b] even when the window does not start at (0, 0).
  Imf::InputFile in(fileName.c_str());
  const Imath::Box2i dw = in.header().dataWindow();
  const int w = dw.max.x - dw.min.x + 1, h = dw.max.y - dw.min.y + 1;
  std::vector<half> pixels(3 * std::size_t(w) * h);
  Imf::FrameBuffer frame;
  const char* names[] = {"R", "G", "B"};
  for (int b = 0; b < 3; ++b)
    frame.insert(names[b], Imf::Slice::Make(Imf::HALF, &pixels[b], dw, 3 * sizeof(half),
                                            3 * sizeof(half) * w));
  in.setFrameBuffer(frame);
  // Both row bounds are inclusive, so every row of the window is read.
  in.readPixels(dw.min.y, dw.max.y);
  return pixels;
}

// Writes FLOAT channels with OpenEXR itself; each channel's value at (x, y) of the data window
// comes from `value(channel index, x, y)`.
template <class F>
void writeFloatChannels(const std::string& fileName, const Imath::Box2i& dw,
                        const std::vector<std::string>& channels, F value) {
  // Display and data windows are both dw, so the decoder's size is that of dw.
  Imf::Header header(dw, dw);
  for (const std::string& c : channels) header.channels().insert(c, Imf::Channel(Imf::FLOAT));
  const int w = dw.max.x - dw.min.x + 1, h = dw.max.y - dw.min.y + 1;
  std::vector<std::vector<float>> data(channels.size(), std::vector<float>(std::size_t(w) * h));
  Imf::FrameBuffer frame;
  for (std::size_t c = 0; c < channels.size(); ++c) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) data[c][y * w + x] = value(int(c), dw.min.x + x, dw.min.y + y);
    // Without strides given, Slice::Make takes one float per pixel and one row of w floats per
    // line, matching data[c].
    frame.insert(channels[c], Imf::Slice::Make(Imf::FLOAT, data[c].data(), dw));
  }
  Imf::OutputFile out(fileName.c_str(), header);
  out.setFrameBuffer(frame);
  out.writePixels(h);
}

// Samples come back pixel by pixel with the bands interleaved, as the (y * width + x) * 3 + b
// indexing below assumes.
std::vector<double> decodeAll(const std::string& fileName) {
  orx::EXRDecoder dec;
  dec.init(fileName);
  return orxtest::readAllSamples(dec);
}

}  // namespace

TEST(EXRCodec, DescribesOneHalfTypeThreeBandsAndItsCompressions) {
  const vigra::CodecDesc d = orx::EXRCodecFactory().getCodecDesc();
  EXPECT_EQ(d.fileType, "EXR");
  EXPECT_EQ(d.pixelTypes, std::vector<std::string>{"HALF"});
  EXPECT_EQ(d.compressionTypes, (std::vector<std::string>{"NONE", "RLE", "ZIP", "PIZ", "PXR24"}));
  ASSERT_EQ(d.magicStrings.size(), 1u);
  // Compared as a vector of char, so the bytes must match exactly and in order.
  EXPECT_EQ(d.magicStrings[0], (std::vector<char>{0x76, 0x2f, 0x31, 0x01}));
  EXPECT_EQ(d.fileExtensions, std::vector<std::string>{"exr"});
  EXPECT_EQ(d.bandNumbers, std::vector<int>{3});
  EXPECT_EQ(orx::EXRCodecFactory().getEncoder()->getFileType(), "EXR");
  EXPECT_EQ(orx::EXRCodecFactory().getDecoder()->getFileType(), "EXR");
}

// "ZIP" must give OpenEXR's one-scanline ZIPS; no name, an empty name, "NONE" or the unsupported
// "B44" give none; "NONE" after "ZIP" still gives ZIPS.
TEST(EXRCodec, WrittenFilesReadBackBitExactWithTheHeaderFieldsAsked) {
  struct Case {
    std::vector<std::string> compressions;
    Imf::Compression expected;
  };
  const Case cases[] = {
      {{"ZIP"}, Imf::ZIPS_COMPRESSION}, {{"RLE"}, Imf::RLE_COMPRESSION},
      {{"PIZ"}, Imf::PIZ_COMPRESSION},  {{"PXR24"}, Imf::PXR24_COMPRESSION},
      {{}, Imf::NO_COMPRESSION},        {{"NONE"}, Imf::NO_COMPRESSION},
      {{""}, Imf::NO_COMPRESSION},      {{"B44"}, Imf::NO_COMPRESSION},
      {{"ZIP", "NONE"}, Imf::ZIPS_COMPRESSION},
  };
  ScratchFolder scratch;
  const std::vector<half> image = sampleImage();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.compressions.empty() ? "(none given)" : c.compressions.back());
    // Each case writes over the same file.
    const std::string file = scratch.file("out.exr");
    writeWithEncoder(file, image, 5, 3, c.compressions);

    Imf::InputFile in(file.c_str());
    const Imf::Header& header = in.header();
    EXPECT_EQ(header.compression(), c.expected);
    EXPECT_EQ(header.lineOrder(), Imf::INCREASING_Y);
    EXPECT_EQ(header.dataWindow(), Imath::Box2i(Imath::V2i(0, 0), Imath::V2i(4, 2)));
    EXPECT_EQ(header.displayWindow(), header.dataWindow());
    EXPECT_EQ(header.pixelAspectRatio(), 1.0f);
    EXPECT_EQ(header.screenWindowCenter(), Imath::V2f(0, 0));
    EXPECT_EQ(header.screenWindowWidth(), 1.0f);
    std::vector<std::string> names;
    for (auto i = header.channels().begin(); i != header.channels().end(); ++i) {
      names.push_back(i.name());
      EXPECT_EQ(i.channel().type, Imf::HALF);
      EXPECT_EQ(i.channel().xSampling, 1);
      EXPECT_EQ(i.channel().ySampling, 1);
      EXPECT_FALSE(i.channel().pLinear);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"B", "G", "R"}));  // OpenEXR sorts by name

    const std::vector<half> back = readHalves(file);
    ASSERT_EQ(back.size(), image.size());
    // Bit patterns rather than values are compared, so infinity, the subnormal and zero must come
    // back unchanged.
    for (std::size_t i = 0; i < image.size(); ++i) EXPECT_EQ(back[i].bits(), image[i].bits()) << i;
  }
}

// Refused settings before finalising throw std::runtime_error and leave the encoder usable. After
// finalizeSettings, any setter or a second finalizeSettings throws vigra::PreconditionViolation.
TEST(EXRCodec, EncoderRefusesOtherBandsAndTypesAndLateSettings) {
  ScratchFolder scratch;
  orx::EXREncoder enc;
  enc.init(scratch.file("x.exr"));
  try {
    enc.setNumBands(4);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "EXREncoder: can only save 3 channel images");
  }
  try {
    enc.setPixelType("FLOAT");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "internal error: pixeltype not supported.");
  }
  enc.setWidth(2);
  enc.setHeight(1);
  enc.setNumBands(3);
  enc.setPixelType("HALF");
  enc.finalizeSettings();
  try {
    enc.setWidth(3);
    FAIL();
  } catch (const vigra::PreconditionViolation& e) {
    EXPECT_NE(std::string(e.what()).find("encoder settings were already finalized"),
              std::string::npos);
  }
  EXPECT_THROW(enc.finalizeSettings(), vigra::PreconditionViolation);
}

// The file is named with the system's reason, not the library's text.
TEST(EXRCodec, EncoderNamesTheFileItCannotCreate) {
  orx::EXREncoder enc;
  // init accepts the path; the failure only appears when finalizeSettings creates the file.
  enc.init("/no such folder/x.exr");
  enc.setWidth(2);
  enc.setHeight(2);
  try {
    enc.finalizeSettings();
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "Can't write to \"/no such folder/x.exr\": its folder does not exist.");
  }
}

TEST(EXRCodec, DecoderReadsTheDataWindowFromItsLeftColumnAndFirstRow) {
  ScratchFolder scratch;
  const std::string file = scratch.file("window.exr");
  // A window from (10, 20) to (109, 69) is 100 by 50 pixels.
  const Imath::Box2i dw(Imath::V2i(10, 20), Imath::V2i(109, 69));
  writeFloatChannels(file, dw, {"R", "G", "B", "A"},
                     [](int c, int x, int y) { return float(c * 100000 + y * 1000 + x); });
  orx::EXRDecoder dec;
  dec.init(file);
  EXPECT_EQ(dec.getWidth(), 100u);
  EXPECT_EQ(dec.getHeight(), 50u);
  EXPECT_EQ(dec.getNumBands(), 3u);
  EXPECT_EQ(dec.getPixelType(), "FLOAT");
  EXPECT_EQ(dec.getOffset(), 1u);
  const std::vector<double> s = orxtest::readAllSamples(dec);
  ASSERT_EQ(s.size(), 100u * 50u * 3u);
  EXPECT_EQ(s[0], 20010);           // R of column 10, row 20
  EXPECT_EQ(s[1], 100000 + 20010);  // G
  EXPECT_EQ(s[2], 200000 + 20010);  // B
  // The last sample is B of column 109, row 69.
  EXPECT_EQ(s.back(), 200000 + 69109);
}

TEST(EXRCodec, MissingChannelsReadZeroAndLuminanceFilesReadGrey) {
  ScratchFolder scratch;
  const Imath::Box2i dw(Imath::V2i(0, 0), Imath::V2i(3, 1));
  writeFloatChannels(scratch.file("rg.exr"), dw, {"R", "G"},
                     [](int c, int x, int) { return float(1 + c + x); });
  const std::vector<double> rg = decodeAll(scratch.file("rg.exr"));
  EXPECT_EQ(rg[0], 1);
  EXPECT_EQ(rg[1], 2);
  // Without a B channel, blue reads zero.
  EXPECT_EQ(rg[2], 0);

  // Luminance only: OpenEXR's RGBA interface gives R = G = B = Y. The values are halves exactly.
  writeFloatChannels(scratch.file("y.exr"), dw, {"Y"},
                     [](int, int x, int y) { return 0.25f * float(1 + x + 4 * y); });
  const std::vector<double> grey = decodeAll(scratch.file("y.exr"));
  ASSERT_EQ(grey.size(), 8u * 3u);
  for (int i = 0; i < 8; ++i)
    for (int b = 0; b < 3; ++b) EXPECT_EQ(grey[3 * i + b], 0.25 * (1 + i)) << i;

  // A file with none of R, G, B or Y must fail in init, naming why.
  writeFloatChannels(scratch.file("z.exr"), dw, {"Z"}, [](int, int, int) { return 1.0f; });
  orx::EXRDecoder dec;
  try {
    dec.init(scratch.file("z.exr"));
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("has no R, G, B or Y channel"), std::string::npos);
  }
}

// OpenEXR's own half reading is the reference for the RGB files; the luminance/chroma file
// is checked against ImageMagick's reading of the same pixels (16-bit samples of 0..1).
TEST(EXRCodec, RealFilesMatchAnIndependentReading) {
  for (const char* name : {"hdr/Desk.exr", "hdr/pmndrs_sunset_dwab.exr"}) {
    SCOPED_TRACE(name);
    const std::string file = orxtest::testData(name);
    const std::vector<half> reference = readHalves(file);
    const std::vector<double> got = decodeAll(file);
    ASSERT_EQ(got.size(), reference.size());
    // Exact equality: the decoder's sample must equal the OpenEXR half turned into float.
    for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], float(reference[i])) << i;
  }
  orx::EXRDecoder dec;
  dec.init(orxtest::testData("hdr/MtTamNorth.exr"));
  ASSERT_EQ(dec.getWidth(), 1198u);
  ASSERT_EQ(dec.getHeight(), 796u);
  const std::vector<double> s = orxtest::readAllSamples(dec);
  struct Pixel {
    int x, y;
    double rgb[3];  // convert MtTamNorth.exr -crop 1x1+x+y -depth 16 txt:-, divided by 65535
  };
  const Pixel pixels[] = {{600, 400, {15272, 19504, 4656}}, {100, 700, {671, 850, 511}}};
  for (const Pixel& p : pixels)
    for (int b = 0; b < 3; ++b)
      EXPECT_NEAR(s[(std::size_t(p.y) * 1198 + p.x) * 3 + b], p.rgb[b] / 65535.0, 1.0 / 65535)
          << p.x << "," << p.y << " band " << b;
}

TEST(EXRCodec, DamagedFilesAreRefusedWithTheirName) {
  ScratchFolder scratch;
  for (const char* name : {"hdr/Desk.exr", "hdr/MtTamNorth.exr", "hdr/pmndrs_sunset_dwab.exr"}) {
    const std::string bytes = orxtest::readBytes(orxtest::testData(name));
    std::map<std::string, std::string> damaged;
    // Each truncation keeps 20 bytes plus that fraction of the file, so even the 0.0 case keeps a
    // little of the header.
    for (double part : {0.0, 0.3, 0.95})
      damaged["truncated at " + std::to_string(part)] =
          bytes.substr(0, 20 + std::size_t(part * double(bytes.size())));
    // Changing the first byte breaks the magic number.
    damaged["no magic"] = "x" + bytes.substr(1);
    // The channel list's first entry: name, then its pixel type as a 32-bit number; 9 is none.
    const std::string chlist("channels\0chlist\0", 16);
    std::string badType = bytes;
    // After the attribute's name and type come four size bytes, then the first channel's name; the
    // byte after that name's terminator is the lowest byte of its pixel type.
    const std::size_t entry = bytes.find(chlist) + chlist.size() + 4;
    badType[bytes.find('\0', entry) + 1] = 9;
    damaged["channel type"] = badType;
    for (const auto& [what, content] : damaged) {
      SCOPED_TRACE(std::string(name) + ", " + what);
      const std::string file = scratch.file("damaged.exr");
      orxtest::writeBytes(file, content);
      try {
        decodeAll(file);
        FAIL() << "read without complaint";
      } catch (const std::runtime_error& e) {
        // Every damaged variant must be refused with a std::runtime_error whose message contains
        // the file's path.
        EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
      }
    }
  }
}
