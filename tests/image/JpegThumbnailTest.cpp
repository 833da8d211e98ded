#include "image/export/JpegThumbnail.h"

#include "tests/image/imageTestFixture.h"
#include "tests/image/jpegFixture.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <utime.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using orx::JpegThumbnail;
using orx::jpegtest::Samples;

Samples makeImage(int width, int height, int components,
                  const std::function<unsigned char(int x, int y)>& value) {
  Samples image{width, height, components, {}};
  image.data.reserve(std::size_t(width) * height * components);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < components; ++c) image.data.push_back(value(x, y));
  return image;
}

std::unique_ptr<JpegThumbnail> openJpeg(const std::string& path) {
  std::string reason;
  std::unique_ptr<JpegThumbnail> thumbnail = JpegThumbnail::open(path, reason);
  EXPECT_EQ(thumbnail == nullptr, !reason.empty()) << reason;
  return thumbnail;
}

// Encodes `source` into `output` at `width` x `height` with the project manager's settings;
// `failure` receives the reason of a failed encode.
JpegThumbnail::EncodeResult makeThumbnail(const std::string& source, const std::string& output,
                                          int width, int height, int quality = 80,
                                          std::string* failure = nullptr) {
  std::unique_ptr<JpegThumbnail> thumbnail = openJpeg(source);
  if (!thumbnail) {
    ADD_FAILURE() << "cannot open " << source;
    return JpegThumbnail::decodeFailed;
  }
  thumbnail->setDecodeSize(width, height);
  thumbnail->setQuality(quality);
  thumbnail->setOutputFile(output);
  const JpegThumbnail::EncodeResult result = thumbnail->encode();
  EXPECT_EQ(result == JpegThumbnail::encoded, thumbnail->failure().empty()) << thumbnail->failure();
  if (failure) *failure = thumbnail->failure();
  return result;
}

}  // namespace

TEST(JpegThumbnail, LargePhotoIsReducedFromAnEighthScaleDecodeWithItsComments) {
  // A 4000 x 3000 checkerboard of 4-pixel squares: every 8 x 8 block holds four squares, so
  // only a decode at 1/8 (one pixel per block, its mean) sees an even grey of 127.5; at 1/4,
  // 1/2 or full size every decoded pixel is black or white.
  orxtest::ScratchFolder folder;
  const std::string source = folder.file("large.jpg");
  orx::jpegtest::writeJpeg(source, makeImage(4000, 3000, 3, [](int x, int y) {
                             return ((x / 4 + y / 4) % 2) ? 255 : 0;
                           }));
  const utimbuf times{1234567890, 1234567890};
  ASSERT_EQ(utime(source.c_str(), &times), 0);

  std::unique_ptr<JpegThumbnail> thumbnail = openJpeg(source);
  ASSERT_TRUE(thumbnail);
  int width = 0, height = 0;
  thumbnail->size(&width, &height);
  EXPECT_EQ(width, 4000);
  EXPECT_EQ(height, 3000);
  thumbnail->setDecodeSize(160, 120);
  thumbnail->setQuality(80);
  thumbnail->setComments(true);
  thumbnail->setComment("test thumbnail");
  const std::string output = folder.file("small.jpg");
  thumbnail->setOutputFile(output);
  ASSERT_EQ(thumbnail->encode(), JpegThumbnail::encoded);
  EXPECT_EQ(thumbnail->encode(), JpegThumbnail::decodeFailed);  // one encoding per object

  const Samples small = orx::jpegtest::decodeJpeg(output);
  ASSERT_EQ(small.width, 160);
  ASSERT_EQ(small.height, 120);
  int darkest = 255, brightest = 0;
  for (unsigned char v : small.data) {
    darkest = std::min<int>(darkest, v);
    brightest = std::max<int>(brightest, v);
  }
  EXPECT_GT(darkest, 127 - 12);
  EXPECT_LT(brightest, 128 + 12);

  // JFIF header, the comment, the five thumbnail comments with the source's full size, then
  // the tables and the frame.
  const std::vector<orx::jpegtest::Segment> segments = orx::jpegtest::segmentsBeforeScan(output);
  ASSERT_GE(segments.size(), 8u);
  EXPECT_EQ(segments[0].marker, 0xE0);
  EXPECT_EQ(segments[0].data.substr(0, 5), std::string("JFIF\0", 5));
  EXPECT_EQ(segments[1].marker, 0xFE);
  EXPECT_EQ(segments[1].data, "test thumbnail");
  const std::string texts[] = {"Thumb::URI\nfile://" + source, "Thumb::MTime\n1234567890",
                               "Thumb::Image::Width\n4000", "Thumb::Image::Height\n3000",
                               "Thumb::Mimetype\nimage/jpeg"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(segments[2 + i].marker, 0xE7);
    EXPECT_EQ(segments[2 + i].data, texts[i]);
  }
  EXPECT_NE(segments[7].marker, 0xE7);

  // The thumbnail's own comments read back.
  std::unique_ptr<JpegThumbnail> reread = openJpeg(output);
  ASSERT_TRUE(reread);
  ASSERT_TRUE(reread->comment());
  EXPECT_EQ(*reread->comment(), "test thumbnail");
  const orx::ThumbnailInfo& info = reread->thumbnailInfo();
  EXPECT_EQ(info.uri, "file://" + source);
  EXPECT_EQ(info.modificationTime, 1234567890u);
  EXPECT_EQ(info.width, 4000);
  EXPECT_EQ(info.height, 3000);
  EXPECT_EQ(info.mimeType, "image/jpeg");
  EXPECT_FALSE(openJpeg(source)->comment());
}

TEST(JpegThumbnail, QuarterScaleDecodeIsSampledToTheOutputSize) {
  // 1000 x 750 to 160 x 120 asks for a reduction of 6, which libjpeg serves at 1/4: 250 x 188.
  // Each 8 x 8 block is black in its left half and white in its right half, so decoded column
  // j is dark for even j and light for odd j (at 1/8 every column would be grey). Thumbnail
  // column x comes from decoded column trunc(x * 250 / 160): 0, 1, 3, 4, 6, 7, 9, 10, 12, 14 ...
  orxtest::ScratchFolder folder;
  const std::string source = folder.file("stripes.jpg");
  orx::jpegtest::writeJpeg(source, makeImage(1000, 750, 1, [](int x, int) {
                             return (x % 8) < 4 ? 0 : 255;
                           }));
  const std::string output = folder.file("small.jpg");
  ASSERT_EQ(makeThumbnail(source, output, 160, 120, 100), JpegThumbnail::encoded);
  const Samples small = orx::jpegtest::decodeJpeg(output);
  ASSERT_EQ(small.width, 160);
  ASSERT_EQ(small.height, 120);
  ASSERT_EQ(small.components, 1);
  for (int x = 0; x < 160; ++x) {
    const bool light = (x * 250 / 160) % 2 == 1;
    for (int y = 0; y < 120; y += 17) {
      if (light)
        EXPECT_GT(small.at(x, y), 175) << "column " << x << " row " << y;
      else
        EXPECT_LT(small.at(x, y), 80) << "column " << x << " row " << y;
    }
  }
}

TEST(JpegThumbnail, NeverEnlargesAndKeepsRequestsWithinTheSource) {
  orxtest::ScratchFolder folder;
  const std::string source = folder.file("small.jpg");
  const Samples original = makeImage(100, 80, 3, [](int x, int y) { return (x * 2 + y) % 256; });
  orx::jpegtest::writeJpeg(source, original);
  const struct {
    int width, height;
    int expectedWidth, expectedHeight;
  } cases[] = {
      {160, 128, 100, 80},  // larger on both sides: the source re-encoded
      {100, 200, 100, 80},
      {0, -3, 1, 1},
      {50, 40, 50, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const std::string output = folder.file("out.jpg");
    ASSERT_EQ(makeThumbnail(source, output, c.width, c.height, 95), JpegThumbnail::encoded);
    const Samples thumbnail = orx::jpegtest::decodeJpeg(output);
    EXPECT_EQ(thumbnail.width, c.expectedWidth);
    EXPECT_EQ(thumbnail.height, c.expectedHeight);
  }
  // At the source's size the pixels are the source's, up to the two JPEG encodings.
  const std::string output = folder.file("same.jpg");
  ASSERT_EQ(makeThumbnail(source, output, 160, 128, 95), JpegThumbnail::encoded);
  const Samples same = orx::jpegtest::decodeJpeg(output);
  double difference = 0;
  for (std::size_t i = 0; i < same.data.size(); ++i)
    difference += std::abs(int(same.data[i]) - int(original.data[i]));
  EXPECT_LT(difference / same.data.size(), 3.0);
}

TEST(JpegThumbnail, ColourSpaceAndSubsamplingFollowSourceAndQuality) {
  orxtest::ScratchFolder folder;
  const auto flat = [](int, int) -> unsigned char { return 90; };
  const struct {
    const char* label;
    int components;
    int quality;
    std::vector<std::pair<int, int>> factors;  // per component of the thumbnail
  } cases[] = {
      {"colour at 80: chroma halved both ways", 3, 80, {{2, 2}, {1, 1}, {1, 1}}},
      {"colour at 95: nothing subsampled", 3, 95, {{1, 1}, {1, 1}, {1, 1}}},
      {"grey stays grey", 1, 80, {{1, 1}}},
      {"CMYK stays CMYK", 4, 95, {{1, 1}, {1, 1}, {1, 1}, {1, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string source = folder.file("source.jpg");
    orx::jpegtest::writeJpeg(source, makeImage(64, 48, c.components, flat));
    const std::string output = folder.file("out.jpg");
    ASSERT_EQ(makeThumbnail(source, output, 32, 24, c.quality), JpegThumbnail::encoded);
    EXPECT_EQ(orx::jpegtest::samplingFactors(output), c.factors);
  }
}

// Each failure names the file and gives the system's or libjpeg's cause.
TEST(JpegThumbnail, FailuresGiveNoObjectOrNoFileAndSayWhy) {
  orxtest::ScratchFolder folder;
  const std::string text = folder.file("notes.jpg");
  std::ofstream(text) << "not a picture\n";
  const std::string source = folder.file("source.jpg");
  orx::jpegtest::writeJpeg(source, makeImage(64, 48, 3, [](int x, int) { return x * 4; }));
  std::string bytes;
  {
    std::ifstream in(source, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::string headerOnly = folder.file("cut.jpg");
  std::ofstream(headerOnly, std::ios::binary) << bytes.substr(0, 100);

  const struct {
    std::string path;
    std::string reason;
  } unopened[] = {
      {text, "\"" + text + "\" is not a JPEG image that can be read: Not a JPEG file"},
      {folder.file("missing.jpg"),
       "\"" + folder.file("missing.jpg") + "\" could not be read: No such file"},
      {headerOnly, "\"" + headerOnly + "\" is not a JPEG image that can be read: "},
      {folder.folder(), "\"" + folder.folder() + "\" cannot be read: it is a folder"},
  };
  for (const auto& c : unopened) {
    std::string reason;
    EXPECT_FALSE(JpegThumbnail::open(c.path, reason)) << c.path;
    EXPECT_EQ(reason.substr(0, c.reason.size()), c.reason);
  }
  std::string reason;
  EXPECT_FALSE(JpegThumbnail::open(nullptr, 0, "preview of a.cr2", reason));
  EXPECT_NE(reason.find("preview of a.cr2"), std::string::npos) << reason;

  // A broken Huffman table after the scan stops libjpeg while it finishes the decode.
  const std::string damaged = folder.file("damaged.jpg");
  std::ofstream(damaged, std::ios::binary)
      << bytes.substr(0, bytes.size() - 2) << std::string("\xFF\xC4\x00\x03\x1F\xFF\xD9", 7);
  // Cut inside the scan: the header reads, but the image loader would refuse the file.
  const std::string truncated = folder.file("truncated.jpg");
  std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() * 2 / 3);
  const std::string unwritable = folder.file("no-such-folder/out.jpg");
  const std::string output = folder.file("out.jpg");
  const struct {
    std::string source, output;
    JpegThumbnail::EncodeResult result;
    std::string failure;
  } unencoded[] = {
      // The output cannot be created, or no output was named: nothing is left.
      {source, unwritable, JpegThumbnail::writeFailed,
       "Can't write to \"" + unwritable + "\": its folder does not exist."},
      {source, "", JpegThumbnail::writeFailed,
       "No file was named for the thumbnail of \"" + source + "\"."},
      {damaged, output, JpegThumbnail::decodeError, "\"" + damaged + "\" is damaged: "},
      {truncated, output, JpegThumbnail::decodeError,
       "\"" + truncated + "\" is damaged: its data ends before the end of the image."},
  };
  for (const auto& c : unencoded) {
    std::string failure;
    EXPECT_EQ(makeThumbnail(c.source, c.output, 32, 24, 80, &failure), c.result) << c.source;
    EXPECT_EQ(failure.substr(0, c.failure.size()), c.failure);
    EXPECT_FALSE(std::filesystem::exists(output)) << c.source;
  }
}

TEST(JpegThumbnail, WriteThatStopsHalfWayLeavesNoFile) {
  // Files of this process may not grow past 300 bytes: the thumbnail's tables alone are
  // larger, so libjpeg's write fails part of the way through.
  orxtest::ScratchFolder folder;
  const std::string source = folder.file("source.jpg");
  orx::jpegtest::writeJpeg(source, makeImage(64, 48, 3, [](int x, int y) { return x * y; }));
  rlimit previous{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = previous;
  small.rlim_cur = 300;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string output = folder.file("out.jpg");
  std::string failure;
  const JpegThumbnail::EncodeResult result = makeThumbnail(source, output, 32, 24, 80, &failure);
  EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &previous), 0);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(result, JpegThumbnail::writeFailed);
  EXPECT_EQ(failure, "Can't write to \"" + output +
                         "\": the file would be larger than this system allows.");
  EXPECT_FALSE(std::filesystem::exists(output));
}
