#include "image/export/thumbnailImport.h"

#include "image/codecs/ImageImportInfo.h"
#include "image/codecs/imageCodecs.h"
#include "tests/image/imageTestFixture.h"
#include "tests/image/loaderFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using Sample = std::function<double(int x, int y, int band)>;

// A file of w x h pixels and `bands` bands written through the codec facade.
void writeImage(const std::string& file, const char* pixelType, int w, int h, int bands,
                const Sample& sample) {
  std::vector<double> samples;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int b = 0; b < bands; ++b) samples.push_back(sample(x, y, b));
  orxtest::writeImage(file, w, h, bands, pixelType, samples);
}

vigra::FRGBImage thumbnail(const std::string& file, int w, int h) {
  vigra::FRGBImage target(w, h);
  orx::importThumbnailImage(orx::ImageImportInfo(file), target);
  return target;
}

const double log2Of65535 = 15.99997798605;  // log2(65535)

}  // namespace

// Nearest-neighbour sampling, first and last samples on each other: 5 into 3 takes 0, 2, 4;
// 4 into 3 takes 0, 2, 3; 3 into 2 takes 0, 2; 2 into 4 takes 0, 0, 1, 1. Red holds
// 1 + x + 10 y and green is 65535 everywhere, so each red comes out as log2 of itself.
TEST(importThumbnailImage, SamplesTheNearestSourcePixels) {
  const struct {
    int sourceWidth, sourceHeight, width, height;
    std::vector<int> columns, rows;
  } cases[] = {
      {5, 2, 3, 2, {0, 2, 4}, {0, 1}},          {4, 3, 3, 3, {0, 2, 3}, {0, 1, 2}},
      {3, 5, 2, 3, {0, 2}, {0, 2, 4}},          {2, 4, 4, 3, {0, 0, 1, 1}, {0, 2, 3}},
      {4, 4, 4, 4, {0, 1, 2, 3}, {0, 1, 2, 3}},
  };
  orxtest::ScratchFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.sourceWidth) + "x" + std::to_string(c.sourceHeight) + " to " +
                 std::to_string(c.width) + "x" + std::to_string(c.height));
    const std::string file = folder.file("ramp.png");
    writeImage(file, "UINT16", c.sourceWidth, c.sourceHeight, 3,
               [](int x, int y, int b) { return b == 1 ? 65535 : 1 + x + 10 * y; });
    const vigra::FRGBImage target = thumbnail(file, c.width, c.height);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const int expected = 1 + c.columns[std::size_t(x)] + 10 * c.rows[std::size_t(y)];
        EXPECT_NEAR(target(x, y).red(), std::log2(double(expected)), 1e-5) << x << "," << y;
        EXPECT_NEAR(target(x, y).green(), log2Of65535, 1e-5);
      }
  }
}

// The brightest green becomes log2(65535) and the rest follow: in 8 bits with green 255,
// 255 -> log2(65535), 1 -> log2(65535 / 255) = log2(257) = 8.00562, 0 -> minus infinity; a red
// above the brightest green lies above log2(65535). In 16 bits with green 65535 the values
// are log2 of the samples.
TEST(importThumbnailImage, NormalisesToTheBrightestGreen) {
  orxtest::ScratchFolder folder;
  const std::string eight = folder.file("eight.png");
  // Pixels: (255, 255, 1) (0, 1, 255) / (1, 0, 0) (3, 128, 2)
  const int samples[2][2][3] = {{{255, 255, 1}, {0, 1, 255}}, {{1, 0, 0}, {3, 128, 2}}};
  writeImage(eight, "UINT8", 2, 2, 3, [&](int x, int y, int b) { return samples[y][x][b]; });
  const vigra::FRGBImage a = thumbnail(eight, 2, 2);
  const double minusInfinity = -std::numeric_limits<double>::infinity();
  EXPECT_NEAR(a(0, 0).red(), log2Of65535, 1e-5);
  EXPECT_NEAR(a(0, 0).blue(), 8.00562455, 1e-5);
  EXPECT_EQ(a(1, 0).red(), minusInfinity);
  EXPECT_NEAR(a(1, 1).green(), 8.00562455 + 7.0, 1e-5);  // 128 = 2^7
  EXPECT_EQ(a(0, 1).green(), minusInfinity);

  const std::string sixteen = folder.file("sixteen.png");
  writeImage(sixteen, "UINT16", 2, 2, 3, [](int x, int y, int b) {
    return b == 1 && x == 1 && y == 1 ? 65535 : 1000 * (1 + x + 2 * y + 4 * b);
  });
  const vigra::FRGBImage c = thumbnail(sixteen, 2, 2);
  EXPECT_NEAR(c(0, 0).red(), std::log2(1000.0), 1e-5);
  EXPECT_NEAR(c(1, 1).green(), log2Of65535, 1e-5);
  EXPECT_NEAR(c(1, 1).blue(), std::log2(12000.0), 1e-5);
}

// Alpha is never read, and a grey file fills all three channels from its one band.
TEST(importThumbnailImage, ReadsTheColourBandsOnly) {
  orxtest::ScratchFolder folder;
  const Sample rgb = [](int x, int y, int b) {
    return b == 3 ? 255 - 40 * x : 10 + 50 * b + 20 * x + 7 * y;
  };
  writeImage(folder.file("rgba.png"), "UINT8", 3, 3, 4, rgb);
  writeImage(folder.file("rgb.png"), "UINT8", 3, 3, 3, rgb);
  const vigra::FRGBImage withAlpha = thumbnail(folder.file("rgba.png"), 2, 2);
  const vigra::FRGBImage without = thumbnail(folder.file("rgb.png"), 2, 2);
  EXPECT_TRUE(std::equal(withAlpha.begin(), withAlpha.end(), without.begin()));

  writeImage(folder.file("grey.png"), "UINT8", 3, 3, 1,
             [](int x, int y, int) { return 1 + x + 3 * y; });
  const vigra::FRGBImage grey = thumbnail(folder.file("grey.png"), 3, 3);
  EXPECT_NEAR(grey(2, 2).green(), log2Of65535, 1e-5);
  for (const vigra::RGBValue<float>& p : grey) {
    EXPECT_EQ(p.red(), p.green());
    EXPECT_EQ(p.blue(), p.green());
  }
}

// Real files, reduced to the thumbnail job's 160 pixels on the longer side: each pixel keeps
// the colour ratios of the source pixel that the nearest-neighbour rule picks, and the
// brightest green is log2(65535). OpenEXR goes through the float reader.
TEST(importThumbnailImage, ReducesRealFiles) {
  const struct {
    const char* file;
    int width, height;
  } cases[] = {{"hdr/Desk.exr", 117, 160}, {"bracketed-window-tripod/window_ev0.jpg", 160, 120}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string file = orxtest::testData(c.file);
    const vigra::FRGBImage target = thumbnail(file, c.width, c.height);
    float brightestGreen = -1e30f;
    for (const vigra::RGBValue<float>& p : target)
      brightestGreen = std::max(brightestGreen, p.green());
    EXPECT_NEAR(brightestGreen, log2Of65535, 1e-5);

    std::unique_ptr<vigra::Decoder> decoder = orx::decoder(file);
    const int w = int(decoder->getWidth()), h = int(decoder->getHeight());
    const int bands = int(decoder->getNumBands());
    const std::vector<double> source = orxtest::readAllSamples(*decoder);
    // Middle pixel: source column trunc(0.5 + x (w - 1) / (width - 1)), likewise the row.
    const int x = c.width / 2, y = c.height / 2;
    const int sx = int(0.5 + x * double(w - 1) / (c.width - 1));
    const int sy = int(0.5 + y * double(h - 1) / (c.height - 1));
    const auto at = [&](int b) { return source[std::size_t((sy * w + sx) * bands + b)]; };
    EXPECT_NEAR(target(x, y).red() - target(x, y).green(), std::log2(at(0) / at(1)), 1e-4);
    EXPECT_NEAR(target(x, y).blue() - target(x, y).green(), std::log2(at(2) / at(1)), 1e-4);
  }
}

TEST(importThumbnailImage, RefusesImpossibleReductions) {
  orxtest::ScratchFolder folder;
  const std::string file = folder.file("small.png");
  writeImage(file, "UINT8", 4, 4, 3, [](int, int, int) { return 9; });
  const std::string row = folder.file("row.png");
  writeImage(row, "UINT8", 4, 1, 3, [](int, int, int) { return 9; });
  const orx::ImageImportInfo info(file);
  vigra::FRGBImage empty, narrow(1, 3), flat(3, 1), fine(3, 3);
  EXPECT_THROW(orx::importThumbnailImage(info, empty), vigra::PreconditionViolation);
  EXPECT_THROW(orx::importThumbnailImage(info, narrow), vigra::PreconditionViolation);
  EXPECT_THROW(orx::importThumbnailImage(info, flat), vigra::PreconditionViolation);
  EXPECT_THROW(orx::importThumbnailImage(orx::ImageImportInfo(row), fine),
               vigra::PreconditionViolation);
}
