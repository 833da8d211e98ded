// Luminance, log range, identity copy, Receptor and post-processing on small levels with
// worked numbers.
#include "engine/tonemap/luminance.h"
#include "engine/tonemap/postProcess.h"
#include "engine/tonemap/receptor.h"
#include "tests/engine/engineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace orx {
namespace {

using test::Levels;

// The cases pin down luminanceOf's mix. Colour contrast 0 gives the channel maximum, 5 gives the
// average of maximum and mean, and 10 gives about the mean. The red and blue balances are added to
// their channels before the mix.
TEST(LuminanceTest, MixesChannelMeanAndMaximum) {
  struct Case {
    float r, g, b, cc;
    double red, blue;
    float expected;
  };
  const Case cases[] = {
      {1, 2, 3, 5, 0, 0, 2.5f},            // mean 2 and maximum 3 averaged
      {1, 2, 3, 0, 0, 0, 3.0f},            // the maximum
      {1, 2, 3, 10, 0, 0, 1.99999988f},    // 0.3333 R + 0.3334 G + 0.3333 B in floats
      {2.5f, 2, 3, 0, 1, 0, 3.5f},         // the red balance makes red the maximum
      {1, 2, 3, 0, 0, -2, 2.0f},           // the blue balance lowers blue under green
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(luminanceOf(c.r, c.g, c.b, c.red, c.blue, c.cc), c.expected)
        << c.r << " " << c.g << " " << c.b << " cc " << c.cc;
}

// Each pixel of every level holds (x/2, y/4, 1), and the colour contrast is 0, so the expected
// luminance of a base cell is the largest of the three. The check walks xIndex and yIndex, the
// source coordinates of each stored cell, so cells in the borders outside the window must be
// filled too.
TEST(LuminanceTest, PyramidCoversBordersOfEveryLevel) {
  const vigra::Diff2D size(40, 30);
  Levels<FloatRgb> hdr;
  Levels<float> lum;
  const PreviewGeometry g{size, size, vigra::Diff2D(8, 6), vigra::Diff2D(12, 10)};
  buildPreviewPyramid(hdr, 2, g, false);
  buildPreviewPyramid(lum, 1, g, false);
  for (auto& level : hdr)
    test::fillLevel(level, [](int x, int y) { return FloatRgb(x * 0.5f, y * 0.25f, 1.0f); });
  computeLuminancePyramid(hdr, WhiteBalance{}, 0.0f, lum);
  PyramidPreviewImage<float>& base = lum.back();
  ASSERT_LT(base.borderLo.x, 0);  // the window has borders to cover
  for (std::size_t r = 0; r < base.yIndex.size(); ++r)
    for (std::size_t c = 0; c < base.xIndex.size(); ++c) {
      const float x = base.xIndex[c] * 0.5f, y = base.yIndex[r] * 0.25f;
      ASSERT_EQ(base(int(c), int(r)), std::max({x, y, 1.0f}));
    }
}

TEST(LogRangeTest, MaximumLeavesOutValuesAtOrAbove128AndMeanCountsAll) {
  // This is log2 of the smallest normal float, computed in floats, so it lies just below -126. In
  // the first case every value is below it, and the expected maximum is this value.
  const double lo = double(std::log(FLT_MIN) / 0.6931472f);
  EXPECT_NEAR(lo, -126.0000076, 1e-6);
  struct Case {
    std::vector<float> values;  // channels, three per pixel
    double logMax, logMean;
  };
  // In the second case, 128 and 500 count towards the mean but not towards the maximum, which is
  // 127.5.
  const Case cases[] = {
      {{-200, -130, -127, -150, -126.5f, -140}, lo, (-200 - 130 - 127 - 150 - 126.5 - 140) / 6.0},
      {{3, 128, 500, 1, 2, 127.5f}, 127.5, (3 + 128 + 500 + 1 + 2 + 127.5) / 6.0},
      {{1, 2, 6}, 6.0, 3.0},  // a single pixel: the mean of its channels
  };
  for (const Case& c : cases) {
    const int pixels = int(c.values.size() / 3);
    Levels<FloatRgb> level = test::wholeLevel<FloatRgb>(vigra::Diff2D(pixels, 1));
    for (int i = 0; i < pixels; ++i)
      test::at(level[0], i, 0) = FloatRgb(c.values[3 * i], c.values[3 * i + 1], c.values[3 * i + 2]);
    SceneState state;
    measureLogRange(state, level[0]);
    EXPECT_EQ(state.logMax, c.logMax);
    EXPECT_NEAR(state.logMean, c.logMean, 1e-9);
  }
}

TEST(IdentityTest, CopiesOnlyTheBaseWindow) {
  const vigra::Diff2D size(16, 12);
  // The window starts at (2, 3) and is 9 by 7, so it covers x from 2 to 10 and y from 3 to 9,
  // which are the bounds of the loops below.
  const PreviewGeometry g{size, size, vigra::Diff2D(2, 3), vigra::Diff2D(9, 7)};
  Levels<float> lum, mapped;
  buildPreviewPyramid(lum, 2, g, false);
  buildPreviewPyramid(mapped, 2, g, false);
  for (auto& level : lum) test::fillLevel(level, [](int x, int y) { return float(x + 100 * y); });
  mapIdentity(lum, mapped);
  for (int y = 3; y < 10; ++y)
    for (int x = 2; x < 11; ++x) EXPECT_EQ(test::at(mapped.back(), x, y), float(x + 100 * y));
  EXPECT_EQ(mapped.back()(0, 0), 0.0f);  // border left alone
  EXPECT_EQ(mapped.front()(1, 1), 0.0f);  // coarser level untouched
}

TEST(ReceptorTest, WorkedValues) {
  struct Case {
    double compression, brightness, logMean, logMax;
    float v, expected;
  };
  const Case cases[] = {
      {5, 10, 0, 4, 2.0f, -0.6493466f},
      {5, 10, 0, 4, 1.0f, -1.1146454f},
      {5, 10, 0, 4, 4.0f, 0.0f},        // the maximum itself maps to 0
      {5, 0, -2, 2, -2.0f, -1.1146454f},  // p = 0.5 halves the log luminance
  };
  // The first three cases share one set of parameters and differ only in v; v equal to logMax maps
  // to 0.
  for (const Case& c : cases) {
    const ReceptorParameters r(c.compression, c.brightness, c.logMean, c.logMax);
    EXPECT_NEAR(r.map(c.v), c.expected, 2e-7) << c.v;
  }
  // Compression 0 gives a bias of exactly 0, while compression 10 with the same other values gives
  // about 0.5146.
  EXPECT_EQ(ReceptorParameters(0, 5, 0, 4).bias, 0.0);
  EXPECT_NEAR(ReceptorParameters(10, 5, 0, 4).bias, 0.5146, 1e-4);
}

TEST(ReceptorTest, TableFollowsTheMappingEverywhere) {
  for (const ReceptorParameters& r :
       {ReceptorParameters(5, 10, 0, 4), ReceptorParameters(0, 0, -3, 12),
        ReceptorParameters(10, 5, 2, 15.99)}) {
    const ReceptorTable table(r);
    double worst = 0;
    // The step of 1.37/256 keeps the samples off any power-of-two spacing. The error is relative
    // where |map| exceeds 1 and absolute below that, through max(1, |map|).
    for (float v = -40.0f; v <= 40.0f; v += 0.00390625f * 1.37f)
      worst = std::max(worst, std::fabs(double(table(v)) - r.map(v)) /
                                  std::max(1.0, std::fabs(double(r.map(v)))));
    EXPECT_LT(worst, 1e-6);
    EXPECT_TRUE(std::isnan(table(std::numeric_limits<float>::quiet_NaN())));
  }
}

TEST(ReceptorTest, MapsTheBaseLevelWithTheMeasuredLogRange) {
  SceneState state;
  state.logMean = 0.0;
  state.logMax = 4.0;
  const vigra::Diff2D size(12, 10);
  const PreviewGeometry g{size, size, vigra::Diff2D(0, 0), size};
  Levels<float> lum, mapped;
  buildPreviewPyramid(lum, 2, g, false);
  buildPreviewPyramid(mapped, 2, g, false);
  // Only the base level is filled. Even columns hold 2 and odd columns hold 1, so (0, 0) and (1,
  // 5) should match the first two worked cases: compression 5, brightness 10, logMean 0 and logMax
  // 4.
  test::fillLevel(lum.back(), [](int x, int) { return x % 2 ? 1.0f : 2.0f; });
  MappingSettings panel;
  panel.brightness = 10;
  mapReceptor(panel, state, lum, mapped);
  EXPECT_NEAR(test::at(mapped.back(), 0, 0), -0.6493466f, 1e-6);
  EXPECT_NEAR(test::at(mapped.back(), 1, 5), -1.1146454f, 1e-6);
  EXPECT_EQ(mapped.front()(0, 0), 0.0f);
}

// One-pixel post-processing with constant tables.
struct PostFixture : ::testing::Test {
  PostFixture() {
    SceneState& state = scene;
    state.evHigh2 = 0.0f;
    state.evLow2 = -8.0f;
    panel.tables.mappedMin = -4.0;
    panel.tables.mappedMax = 0.0;
    panel.tables.mappingCurveTable = test::identityTable(-8.0, 0.0);
    panel.toneLut = constant(0.0);
  }
  // The table has 4097 cells over -8..0, all set to v, so the tone lookup returns v everywhere.
  static std::shared_ptr<CellTable> constant(double v) {
    auto h = std::make_shared<CellTable>(4097, -8.0, 0.0);
    std::fill(h->cells.begin(), h->cells.end(), v);
    return h;
  }
  // Each call overwrites the single input pixel and its tone-mapped value, then writes into a
  // fresh 1 x 1 level of Out. Out is FloatRgb or HalfRgb, and the HalfRgb variant is the one
  // checked for limits.
  template <class Out>
  Out run(FloatRgb in, float mapped) {
    test::at(hdr[0], 0, 0) = in;
    test::at(toneMapped[0], 0, 0) = mapped;
    Levels<Out> out = test::wholeLevel<Out>(vigra::Diff2D(1, 1));
    postProcess(panel, scene, hdr[0], wb, toneMapped[0], out[0]);
    return test::at(out[0], 0, 0);
  }
  SceneState scene;
  MappingSettings panel;
  WhiteBalance wb;
  Levels<FloatRgb> hdr = test::wholeLevel<FloatRgb>(vigra::Diff2D(1, 1));
  Levels<float> toneMapped = test::wholeLevel<float>(vigra::Diff2D(1, 1));
};

// With the lookup at 0 and saturation 0, every channel gets the same value, 15.999295. This is
// log2 of 65504, the largest half, computed in floats as d is below.
TEST_F(PostFixture, GreyAtSaturationZeroSitsAtTheTopOfTheHalfRange) {
  panel.saturation = 0.0;
  const FloatRgb out = run<FloatRgb>(FloatRgb(1, 2, 3), -2.0f);
  for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(out[c], 15.999295f);
}

TEST_F(PostFixture, ChannelsKeepTheirOffsetFromTheLuminance) {
  panel.saturation = 0.5;
  wb.red = 1.0;
  // A red balance of 1 raises red from 1 to 2 before both the luminance and the offset, so red and
  // green leave with the same value.
  const FloatRgb out = run<FloatRgb>(FloatRgb(1, 2, 3), -2.0f);
  const float l = luminanceOf(1, 2, 3, 1.0, 0.0, 5.0f);  // R' = 2
  const double d = double(std::log(65504.0f) / std::log(2.0f));
  EXPECT_FLOAT_EQ(out[0], float(0.5 * (2.0f - l) + d));
  EXPECT_FLOAT_EQ(out[1], float(0.5 * (2.0f - l) + d));
  EXPECT_FLOAT_EQ(out[2], float(0.5 * (3.0f - l) + d));
}

// The HalfRgb output is limited only from above. A positive overflow and a NaN input end at 65504,
// while a negative overflow passes through.
TEST_F(PostFixture, SaveVariantLimitsToTheLargestHalf) {
  panel.toneLut = constant(70000.0);
  EXPECT_EQ(float(run<HalfRgb>(FloatRgb(1, 2, 3), -2.0f)[1]), 65504.0f);
  panel.toneLut = constant(0.0);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const HalfRgb out = run<HalfRgb>(FloatRgb(nan, 2, 3), -2.0f);
  EXPECT_EQ(float(out[0]), 65504.0f);
  EXPECT_EQ(float(out[1]), 65504.0f);  // NaN reaches every channel through the luminance
  panel.toneLut = constant(-70000.0);
  EXPECT_LT(float(run<HalfRgb>(FloatRgb(1, 2, 3), -2.0f)[1]), -65504.0f);  // not limited
}

TEST_F(PostFixture, FlatMeasuredWindowMapsEveryPixelToTheMiddleOfTheCurve) {
  // Equal mappedMin and mappedMax make the measured window flat. The mapped inputs -1, -3 and 5
  // then give one and the same output, about 4 below the grey top: the identity lookup at the
  // middle of -8..0.
  panel.tables.mappedMin = panel.tables.mappedMax = -1.0;
  panel.toneLut = test::identityTable(-8.0, 0.0);
  panel.saturation = 0.0;
  const float middle = run<FloatRgb>(FloatRgb(1, 2, 3), -1.0f)[0];
  EXPECT_NEAR(middle, 15.999295 - 4.0, 2e-3);
  EXPECT_EQ(run<FloatRgb>(FloatRgb(1, 2, 3), -3.0f)[0], middle);
  EXPECT_EQ(run<FloatRgb>(FloatRgb(1, 2, 3), 5.0f)[0], middle);
}

}  // namespace
}  // namespace orx
