#include "image/model/ImageData.h"

#include "pyramid/previewPyramid.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace {

// Every pixel of every level's buffer, border included.
bool everyPixelIs(ImageData& image, float r, float g, float b) {
  for (auto& level : image.levels)
    for (int y = 0; y < level.height(); ++y)
      for (const orx::HalfRgb* p = level.rowBegin(y); p != level.rowEnd(y); ++p)
        if (float((*p)[0]) != r || float((*p)[1]) != g || float((*p)[2]) != b) return false;
  return true;
}

void setPixel(const orx::RgbHalfRows& rows, int x, int y, float r, float g, float b) {
  half* p = rows.row(y) + 3 * x;
  p[0] = r;
  p[1] = g;
  p[2] = b;
}

}  // namespace

TEST(ImageData, ConstructionDefaults) {
  ImageData image(0, 0);
  ASSERT_EQ(image.levels.size(), 1u);
  EXPECT_EQ(image.levels[0].width(), 0);
  EXPECT_EQ(image.levels[0].height(), 0);
  image.clear();  // nothing to write
  EXPECT_EQ(image.baseWindow().height, 0);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(image.minimum[c], 0.0f);
    EXPECT_EQ(image.maximum[c], 0.0f);
    EXPECT_EQ(image.histograms[c].GetNcells(), 4097);
    EXPECT_EQ(image.histograms[c].FindBin(0.0), 2048);
    EXPECT_EQ(image.histograms[c].GetMaximum(), 0.0);
  }
  EXPECT_EQ(image.darkestValue, 15.99609375f);
  EXPECT_EQ(image.brightestValue, -15.99609375f);
  EXPECT_EQ(image.lightValue, FLT_MAX);
  EXPECT_EQ(image.redBalance, 1.0f);
  EXPECT_EQ(image.blueBalance, 1.0f);
  EXPECT_EQ(image.orientation, 1);
  EXPECT_TRUE(image.whiteBalance.empty() && image.exifText.empty() && image.infoText.empty());
  EXPECT_EQ(image.darkestX + image.darkestY + image.brightestX + image.brightestY, 0);
  EXPECT_EQ(image.tripodShiftX + image.tripodShiftY, 0);
}

TEST(ImageData, OrientationsOutsideTheExifCodesCountAsOne) {
  ImageData image(0, 0);
  const struct {
    int stored, used;
  } cases[] = {{0, 1}, {1, 1}, {6, 6}, {8, 8}, {9, 1}, {-3, 1}};
  for (const auto& c : cases) {
    image.orientation = c.stored;
    EXPECT_EQ(image.exifOrientation(), c.used) << c.stored;
  }
}

// A constructed image holds linear 1.0, log2 0, everywhere, its border included.
TEST(ImageData, SizedImageIsOneLevelOfLinearOne) {
  ImageData image(3, 2);
  ASSERT_EQ(image.levels.size(), 1u);
  const orx::RgbHalfRows rows = image.baseWindow();
  EXPECT_EQ(rows.width, 3);
  EXPECT_EQ(rows.height, 2);
  EXPECT_TRUE(everyPixelIs(image, 0, 0, 0));
  setPixel(rows, 2, 1, 5, 6, 7);
  image.levels[0](0, 0) = orx::HalfRgb(half(1.0f), half(1.0f), half(1.0f));
  image.clear();
  EXPECT_TRUE(everyPixelIs(image, 0, 0, 0));
}

// A full pyramid from w x h has one level more than halvings of the smaller side down to at
// most 4: 4000 x 3000 halves 3000 -> 1500 -> 750 -> 375 -> 188 -> 94 -> 47 -> 24 -> 12 -> 6
// -> 3, ten times, so 11 levels, the coarsest 4 x 3.
TEST(ImageData, FullPyramidHasTheLevelsOfTheSmallerSide) {
  const struct {
    int w, h;
    std::size_t levels;
    int coarsestW, coarsestH;
  } cases[] = {{4000, 3000, 11, 4, 3}, {200, 113, 6, 7, 4}, {4, 9, 1, 4, 9}, {1, 1, 1, 1, 1}};
  for (const auto& c : cases) {
    ImageData image(0, 0);
    image.placeFullPyramid(c.w, c.h);
    ASSERT_EQ(image.levels.size(), c.levels) << c.w << "x" << c.h;
    EXPECT_EQ(image.levels.front().levelSize, vigra::Diff2D(c.coarsestW, c.coarsestH));
    EXPECT_EQ(orx::findBaseLevel(image.levels) - image.levels.begin(), std::ptrdiff_t(c.levels) - 1);
    EXPECT_EQ(image.baseWindow().width, c.w);
    EXPECT_EQ(image.baseWindow().height, c.h);
    EXPECT_LT(image.levels.back().wrapRect.x0, 0);  // horizontal wrap margins
  }
}

// Maxima (10, 12, 11): M = 12, the pixel floor 12 - 31.9921875 = -19.9921875.
// Pixel (-20, 3, -10): raised to max(-19.99, 3 - 8) = -5, so (-5, 3, -5), brightest 3.
// Pixel (-25, -24, -30): all three rise to -19.9921875, the darkest pixel.
// Pixel (3, 2, 1) has the same brightest value 3 as the first one, which stays the brightest.
TEST(ImageData, RangeLimitRaisesTheBaseWindowAndFindsItsExtremes) {
  ImageData image(0, 0);
  image.placeFullPyramid(3, 2);
  const orx::RgbHalfRows rows = image.baseWindow();
  setPixel(rows, 1, 0, -20, 3, -10);
  setPixel(rows, 2, 1, -25, -24, -30);
  setPixel(rows, 0, 1, 3, 2, 1);
  const float maxima[3] = {10, 12, 11}, minima[3] = {-3, -1, -2};
  for (int c = 0; c < 3; ++c) {
    image.maximum[c] = maxima[c];
    image.minimum[c] = minima[c];
  }
  image.limitDynamicRange();
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(image.maximum[c], maxima[c]);
    EXPECT_EQ(image.minimum[c], minima[c]);  // floor max(-19.99, -1 - 8) = -9 is below them
  }
  const half* p = rows.row(0) + 3;
  EXPECT_EQ(float(p[0]), -5.0f);
  EXPECT_EQ(float(p[1]), 3.0f);
  EXPECT_EQ(float(p[2]), -5.0f);
  const half* q = rows.row(1) + 6;
  for (int c = 0; c < 3; ++c) EXPECT_EQ(q[c], half(-19.9921875f));
  EXPECT_FLOAT_EQ(image.darkestValue, -19.9921875f);
  EXPECT_EQ(image.darkestX, 2);
  EXPECT_EQ(image.darkestY, 1);
  EXPECT_EQ(image.brightestValue, 3.0f);
  EXPECT_EQ(image.brightestX, 1);
  EXPECT_EQ(image.brightestY, 0);
  // The wrap margin left of the window is not part of the image.
  ASSERT_LT(image.levels[0].borderLo.x, 0);
  EXPECT_EQ(float(image.levels[0](0, 1)[0]), 0.0f);
}
