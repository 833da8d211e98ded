#include "image/export/floatExport.h"

#include "image/colour/ColourTransformInfo.h"
#include "image/codecs/ImageExportInfo.h"
#include "toolkit/Progress.h"
#include "tests/image/exportFixture.h"
#include "image/codecs/imageCodecs.h"
#include "tests/image/imageTestFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

using orxtest::LogImage;
using orxtest::ReadBack;

const float minusInfinity = -std::numeric_limits<float>::infinity();

// One row of three pixels, each channel of pixel x holding log2 value logs[x].
vigra::FRGBImage logRow(std::initializer_list<float> logs) {
  vigra::FRGBImage image(int(logs.size()), 1);
  int x = 0;
  for (float v : logs) image(x++, 0) = vigra::RGBValue<float>(v);
  return image;
}

orx::ImageExportInfo settings(const std::string& file, const char* type, const char* pixelType,
                              float fullScale) {
  orx::ImageExportInfo info(file);
  info.setFileType(type);
  info.setPixelType(pixelType);
  info.setFullScale(fullScale);
  return info;
}

}  // namespace

// Full scale 65535, identity transform; pixel x of a row of three holds log2 logs[x] in every
// channel, and the file is read back by libtiff or OpenEXR.
TEST(exportFloatImage, ScalesClampsAndRoundsPerPixelType) {
  const struct {
    const char* name;
    std::initializer_list<float> logs;
    const char* fileType;
    const char* pixelType;
    bool floating;
    double expected[3];
    double tolerance;
  } cases[] = {
      // The thumbnail job's case: linear 65536 is clipped to 65535 and written as 255;
      // 32768 * 255 / 65535 = 127.502 as 128; minus infinity (linear 0) as 0.
      {"UINT8", {16, 15, minusInfinity}, "TIFF", "UINT8", false, {255, 128, 0}, 0},
      // 32768 * 32767 / 65535 = 16383.75 -> 16384; clipped 65535 -> 32767.
      {"INT16", {15, 16, minusInfinity}, "TIFF", "INT16", false, {16384, 32767, 0}, 0},
      // "HALF" ranks before "FLOAT", so it is narrowed to 65504: 65536 / 65535 * 65504 = 65505
      // is clamped to 65504; 32768 / 65535 * 65504 = 32752.5 is stored as the half 32752.
      {"HALF", {16, 15, minusInfinity}, "EXR", "HALF", true, {65504, 32752, 0}, 0},
      // Without a pixel type the samples are "FLOAT", not narrowed and above 1 too: 2^20
      // enters the transform as 32767.5 rounded up to 32768 and comes back as
      // 2^20 * 32768 / 32767.5; / 65535 that is 16.00049, which no half holds to 1e-5.
      {"empty", {20, 15, minusInfinity}, "TIFF", "", true, {16.00049, 32768.0 / 65535, 0}, 1e-5},
  };
  orxtest::ScratchFolder folder;
  const orx::Transform identity = orxtest::identityTransform();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool exr = std::string(c.fileType) == "EXR";
    const std::string file = folder.file(std::string(c.name) + (exr ? ".exr" : ".tif"));
    const vigra::FRGBImage image = logRow(c.logs);
    orx::exportFloatImage(image.upperLeft(), image.lowerRight(),
                          settings(file, c.fileType, c.pixelType, 65535),
                          {identity.get(), c.floating});
    const ReadBack back = exr ? orxtest::readWithOpenExr(file) : orxtest::readWithLibtiff(file);
    ASSERT_EQ(back.width, 3);
    for (int x = 0; x < 3; ++x)
      for (int b = 0; b < 3; ++b)
        EXPECT_NEAR(back.at(x, 0, b), c.expected[x], c.tolerance) << x << " band " << b;
  }
}

// Only the region between the two corners is written.
TEST(exportFloatImage, WritesTheRegionOnly) {
  vigra::FRGBImage image(4, 3, vigra::RGBValue<float>(minusInfinity));
  image(2, 1) = vigra::RGBValue<float>(16.0f);
  orxtest::ScratchFolder folder;
  const std::string file = folder.file("region.png");
  const orx::Transform identity = orxtest::identityTransform();
  orx::exportFloatImage(image.upperLeft() + vigra::Diff2D(1, 1),
                        image.upperLeft() + vigra::Diff2D(3, 3),
                        settings(file, "PNG", "UINT8", 65535), {identity.get(), false});
  const ReadBack back = orxtest::readWithLibpng(file);
  ASSERT_EQ(back.width, 2);
  ASSERT_EQ(back.height, 2);
  EXPECT_EQ(back.at(1, 0, 0), 255.0);
  EXPECT_EQ(back.at(0, 0, 0) + back.at(0, 1, 0) + back.at(1, 1, 0), 0.0);
}

TEST(exportFloatImage, RefusesWhatItCannotWrite) {
  orxtest::ScratchFolder folder;
  const vigra::FRGBImage image = logRow({1, 2, 3});
  const orx::Transform identity = orxtest::identityTransform();
  EXPECT_THROW(orx::exportFloatImage(image.upperLeft(), image.lowerRight(),
                                     settings(folder.file("a.tif"), "TIFF", "UINT12", 65535),
                                     {identity.get(), false}),
               std::exception);
  EXPECT_THROW(orx::exportFloatImage(image.upperLeft(), image.lowerRight(),
                                     settings(folder.file("b.tif"), "TIFF", "UINT8", 65535),
                                     {nullptr, false}),
               std::exception);
}

// The cache file holds the stored log2 halves: positive infinity and not-a-number become
// 65504, everything else (minus infinity and the missing-value mark, -16 as a half, too) is
// kept, and the file is ZIP-compressed, one scan line per block.
TEST(exportLogImage, StoresTheLogValuesHalfForHalf) {
  LogImage image(2, 2);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float infinity = std::numeric_limits<float>::infinity();
  image.at(0, 0) = orxtest::HalfRgb(half(65504.0f), half(infinity), half(-15.99609375f));
  image.at(1, 0) = orxtest::HalfRgb(half(minusInfinity), half(3.25f), half(0.0f));
  image.at(0, 1) = orxtest::HalfRgb(half(nan), half(-0.5f), half(15.5f));
  image.at(1, 1) = orxtest::HalfRgb(half(-31.5f), half(12.0f), half(1e-3f));
  orxtest::ScratchFolder folder;
  const std::string file = folder.file("cache.prepared");
  orx::ImageExportInfo info(file);
  info.setFileType("EXR");
  info.setPixelType("HALF");
  info.setCompression("ZIP");
  orx::exportLogImage(image.view().range(), info);

  const double expected[] = {65504, 65504, -16,  minusInfinity, 3.25, 0,
                             65504, -0.5,  15.5, -31.5,         12,   float(half(1e-3f))};
  const ReadBack back = orxtest::readWithOpenExr(file);
  ASSERT_EQ(back.samples.size(), std::size(expected));
  for (std::size_t i = 0; i < back.samples.size(); ++i)
    EXPECT_EQ(back.samples[i], expected[i]) << i;
  EXPECT_EQ(orxtest::exrCompression(file), Imf::ZIPS_COMPRESSION);
  // The system's own reader gets the same values back.
  std::unique_ptr<vigra::Decoder> decoder = orx::decoder(file);
  EXPECT_EQ(orxtest::readAllSamples(*decoder),
            std::vector<double>(std::begin(expected), std::end(expected)));
}

// Stored 3 x 2 with red 10 + i for stored pixel i (0 1 2 / 3 4 5); code 6 shows 3 0 / 4 1 / 5 2.
TEST(exportLogImage, WritesDisplayOrder) {
  LogImage image(3, 2);
  for (int i = 0; i < 6; ++i) image.at(i % 3, i / 3) = orxtest::HalfRgb(half(10.0f + i));
  orxtest::ScratchFolder folder;
  const std::string file = folder.file("turned.exr");
  orx::ImageExportInfo info(file);
  info.setPixelType("HALF");
  orx::exportLogImage(image.view(6).range(), info);
  const ReadBack back = orxtest::readWithOpenExr(file);
  ASSERT_EQ(back.width, 2);
  ASSERT_EQ(back.height, 3);
  const double reds[3][2] = {{13, 10}, {14, 11}, {15, 12}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(back.at(x, y, 0), reds[y][x]) << x << "," << y;
}

// The rows are written as halves, so an encoder told another type would be overrun: refused.
TEST(exportLogImage, RefusesAnyTypeButHalf) {
  LogImage image(2, 2);
  orxtest::ScratchFolder folder;
  orx::ImageExportInfo info(folder.file("log.tif"));
  info.setPixelType("UINT8");
  try {
    orx::exportLogImage(image.view().range(), info);
    ADD_FAILURE() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("HALF samples"), std::string::npos) << e.what();
  }
}

TEST(writeLogHalfBands, ProgressReachesTheEndOnTheLastRow) {
  LogImage image(2, 7);
  orxtest::RecordingEncoder encoder;
  encoder.setPixelType("HALF");
  const orx::OrientedImageRange<orxtest::HalfRgb> range = image.view().range();
  orx::writeLogHalfBands(encoder, range.begin(), range.end());
  ASSERT_EQ(encoder.progressAtRow.size(), 7u);
  EXPECT_FLOAT_EQ(encoder.progressAtRow.back(), 1.0f);
  EXPECT_EQ(orx::Progress::instance()->value(), 0.0f);
}
