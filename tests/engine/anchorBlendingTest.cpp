// The anchor step: which neighbour differences count, the minimum counts, the opacity rule,
// the anchor's own limits, and the statistics carried to the next finer level.
#include "engine/blend/anchorBlending.h"
#include "engine/blend/anchorRowVectors.h"
#include "base/pixelVectors.h"
#include "pyramid/levelResampling.h"
#include "tests/engine/engineFixture.h"

#include <gtest/gtest.h>

namespace orx {
namespace {

using test::Levels;

TEST(AnchorStatistics, MinimumCounts) {
  const int expected[] = {1, 4, 8, 14, 22};
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(anchorMinimumCount(n), expected[n - 1]) << n;
  EXPECT_EQ(anchorMinimumCount(0), 1);  // never a division by a count of 0
}

TEST(AnchorStatistics, DifferencesThatCount) {
  // Red of a 4 x 2 level: right neighbours differ by 8, 0.5 and 8.5; the first pixel's lower
  // neighbour by 0.001, the others' by 0.
  const float red[2][4] = {{0.0f, 8.0f, 8.5f, 0.0f}, {0.001f, 8.0f, 8.5f, 0.0f}};
  Levels<FloatRgb> out = test::wholeLevel<FloatRgb>(vigra::Diff2D(4, 2));
  test::fillLevel(out[0], [&](int x, int y) { return FloatRgb(red[y][x], 0, 0); });
  Levels<FloatRgb> sums = test::wholeLevel<FloatRgb>(vigra::Diff2D(4, 2));
  Levels<IntRgb> counts = test::wholeLevel<IntRgb>(vigra::Diff2D(4, 2));
  accumulateLocalDifferences(out[0], sums[0], counts[0]);
  const int countsOf[4] = {0, 1, 0, 0};  // the last column and row add none
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(test::at(counts[0], x, 0)[0], countsOf[x]) << x;
    EXPECT_EQ(test::at(counts[0], x, 1)[0], 0) << x;
  }
  EXPECT_FLOAT_EQ(test::at(sums[0], 1, 0)[0], 0.5f);

  // The anchor's pairs count only where both reds lie below the maximum response.
  Levels<HalfRgb> anchor = test::wholeLevel<HalfRgb>(vigra::Diff2D(3, 2));
  const float anchorRed[3] = {1.0f, 1.5f, 2.0f};
  test::fillLevel(anchor[0], [&](int x, int y) {
    return HalfRgb(half(anchorRed[x]), half(0.25f * y), half(0));
  });
  Levels<FloatRgb> anchorSums = test::wholeLevel<FloatRgb>(vigra::Diff2D(3, 2));
  Levels<IntRgb> anchorCounts = test::wholeLevel<IntRgb>(vigra::Diff2D(3, 2));
  accumulateAnchorDifferences(2.0f, anchor[0], anchorSums[0], anchorCounts[0]);
  EXPECT_EQ(test::at(anchorCounts[0], 0, 0), IntRgb(1, 1, 0));  // red 0.5 right; green 0.25 below
  EXPECT_EQ(test::at(anchorCounts[0], 1, 0), IntRgb(0, 0, 0));  // its right neighbour is clipped
}

// One pixel with given statistics through the replacement; true when the anchor was used.
bool replaces(float anchorRedSum, int anchorCount, int outputCount, double opacity,
              double noiseSuppression, double anchorGreenLimit) {
  const vigra::Diff2D one(1, 1);
  Levels<FloatRgb> out = test::wholeLevel<FloatRgb>(one);
  test::at(out[0], 0, 0) = FloatRgb(9, 9, 9);
  Levels<HalfRgb> anchor = test::wholeLevel<HalfRgb>(one);
  test::at(anchor[0], 0, 0) = HalfRgb(half(1), half(1), half(1));
  Levels<FloatRgb> outputSums = test::wholeLevel<FloatRgb>(one);
  Levels<FloatRgb> anchorSums = test::wholeLevel<FloatRgb>(one);
  Levels<IntRgb> outputCounts = test::wholeLevel<IntRgb>(one);
  Levels<IntRgb> anchorCounts = test::wholeLevel<IntRgb>(one);
  test::at(outputSums[0], 0, 0) = FloatRgb(float(outputCount), 0, 0);  // mean 1
  test::at(outputCounts[0], 0, 0) = IntRgb(outputCount, 0, 0);
  test::at(anchorSums[0], 0, 0) = FloatRgb(anchorRedSum, 0, 0);
  test::at(anchorCounts[0], 0, 0) = IntRgb(anchorCount, 0, 0);
  SeparationSettings panel;
  panel.autoExposure = false;
  panel.anchorOpacity = opacity;
  panel.noiseSuppression = noiseSuppression;
  SeparationRow row;
  row.relativeEv = 1.0;  // merged value 1 + (1 - 0) = 2
  row.limits[0] = row.limits[2] = 10.0;
  row.limits[1] = anchorGreenLimit;
  SceneState scene;
  scene.evHigh2 = 15.99609375f;
  applyAnchorImage(panel, scene, out[0], anchor[0], outputSums[0], outputCounts[0],
                   anchorSums[0], anchorCounts[0], row, 0.0);
  const FloatRgb v = test::at(out[0], 0, 0);
  if (v == FloatRgb(9, 9, 9)) return false;
  EXPECT_EQ(v, FloatRgb(2, 2, 2));
  return true;
}

TEST(AnchorReplacement, OpacityCountsAndLimits) {
  struct Case {
    const char* what;
    float anchorSum;
    int anchorCount, outputCount;
    double opacity, noise, greenLimit;
    bool replaced;
  };
  const Case cases[] = {
      {"ratio 2.9 below opacity 3", 2.9f, 1, 1, 3.0, 1, 10, true},
      {"ratio 3 equals opacity 3", 3.0f, 1, 1, 3.0, 1, 10, false},
      {"ratio 1: any opacity above 1", 4.0f, 4, 4, 1.01, 1, 10, true},
      {"the anchor above its green limit", 1.0f, 1, 1, 6.0, 1, 1.9, false},
      {"noise suppression 2 needs 4 counts", 3.0f, 3, 5, 6.0, 2, 10, false},
      {"and has them", 4.0f, 4, 4, 6.0, 2, 10, true},
      {"noise suppression 5 needs 22", 21.0f, 21, 30, 6.0, 5, 10, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(replaces(c.anchorSum, c.anchorCount, c.outputCount, c.opacity, c.noise,
                       c.greenLimit),
              c.replaced)
        << c.what;
}

// Level heights 3 -> 5: rows at p = 0.3, 0.9, 1.5, 2.1, 2.7 of the coarser level.
TEST(AnchorStatistics, CarriedToTheNextFinerLevel) {
  Levels<FloatRgb> sums(2);
  Levels<IntRgb> counts(2);
  const vigra::Diff2D fine(1, 5);
  configurePreviewPyramid(sums, fine, fine, {0, 0}, fine, false);
  configurePreviewPyramid(counts, fine, fine, {0, 0}, fine, false);
  ASSERT_EQ(sums[0].levelSize, vigra::Diff2D(1, 3));
  const float r[3] = {10, 20, 40};
  test::fillLevel(sums[0], [&](int, int y) { return FloatRgb(r[y], 0, 0); });
  test::fillLevel(counts[0], [&](int, int y) { return IntRgb(int(r[y]), 0, 0); });
  resampleLevel(sums[1], sums[0]);
  resampleLevel(counts[1], counts[0]);
  const float expected[5] = {10, 0.6f * 10 + 0.4f * 20, 20, 0.4f * 20 + 0.6f * 40, 40};
  for (int y = 0; y < 5; ++y) {
    EXPECT_FLOAT_EQ(test::at(sums[1], 0, y)[0], expected[y]) << y;
    EXPECT_EQ(test::at(counts[1], 0, y)[0], int(std::lround(expected[y]))) << y;
  }
}

// The two-sample passes over counts, eight at a time, against the rule of the level step:
// the weighted sum in double precision, rounded half away from zero. Taps of eighths with
// small counts take single precision; a count at or past 2^15, a negative one, or weights
// that are no eighths must give the same bits the long way, and weights that do not sum to 1
// divide. Sixteen counts: two blocks, the second of which holds the case's values, the first
// small ones.
TEST(AnchorStatistics, WeightedCountsRoundAsTheLevelStep) {
  if (!pixelVectorsUsable()) GTEST_SKIP() << "no AVX2 on this processor";
  struct Case {
    const char* name;
    float w0, w1;
    int a, b;  // the second block's counts, each lane a + lane, b - lane
  } cases[] = {{"quarters", 0.25f, 0.75f, 5, 9},
               {"halves, ties", 0.5f, 0.5f, 1, 10},
               {"largest small count", 0.25f, 0.75f, (1 << 15) - 8, (1 << 15) - 1},
               {"count of 2^15", 0.75f, 0.25f, 3, (1 << 15) + 7},
               {"large counts", 0.25f, 0.75f, 1 << 28, (1 << 29) - 3},
               {"negative count", 0.25f, 0.75f, -6, 4},
               {"no eighths", 0.3f, 0.7f, 11, 17},
               {"fine eighths", 1.0f / 256, 255.0f / 256, 255, 1},
               {"weights summing to 1.5, divided", 0.5f, 1.0f, 7, 12}};
  for (const Case& c : cases) {
    int a[16], b[16];
    for (int i = 0; i < 16; ++i) {
      a[i] = i < 8 ? i : c.a + (i - 8);
      b[i] = i < 8 ? 2 * i : c.b - (i - 8);
    }
    int expected[16];
    for (int i = 0; i < 16; ++i)
      expected[i] = roundedResampleInt((double(c.w0) * a[i] + double(c.w1) * b[i]) /
                                       (double(c.w0) + double(c.w1)));
    int rows[16] = {}, columns[2][16] = {};
    EXPECT_EQ(anchorVectors::weightedRow(c.w0, c.w1, c.w0 + c.w1, a, b, rows, 16), 16) << c.name;
    // The column pass reads the samples of tap k at positions k and 16 + k of one row.
    anchorVectors::TwoSampleColumns taps;
    std::vector<int> middle(40, 0);
    for (int k = 0; k < 16; ++k) {
      middle[std::size_t(k)] = a[k];
      middle[std::size_t(16 + k)] = b[k];
      taps.index0.push_back(k);
      taps.index1.push_back(16 + k);
      taps.weight0.push_back(c.w0);
      taps.weight1.push_back(c.w1);
      taps.weightSum.push_back(c.w0 + c.w1);
    }
    taps.blockUsable.assign(2, 1);
    taps.blockStart.assign(2, -1);
    for (int block = 0; block < 2; ++block)
      taps.blockSmallWeights.push_back(anchorVectors::eighthWeights(c.w0, c.w1, c.w0 + c.w1));
    // Both count rows read the same middle row; the sums' rows are zeros.
    const std::vector<float> noSums(40, 0.0f);
    float sums[2][16];
    const anchorVectors::StatisticsColumns statistics{{noSums.data(), noSums.data()},
                                                      {middle.data(), middle.data()},
                                                      {sums[0], sums[1]},
                                                      {columns[0], columns[1]}};
    EXPECT_EQ(anchorVectors::weightedColumns(taps, statistics, 16), 16) << c.name;
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(rows[i], expected[i]) << c.name << ", row pass, count " << i;
      for (int side = 0; side < 2; ++side)
        EXPECT_EQ(columns[side][i], expected[i]) << c.name << ", column pass, count " << i;
    }
  }
  EXPECT_TRUE(anchorVectors::eighthWeights(0.25f, 0.75f, 1.0f));
  EXPECT_FALSE(anchorVectors::eighthWeights(0.25f, 0.75f, 1.5f));  // a division remains
  EXPECT_FALSE(anchorVectors::eighthWeights(-0.25f, 1.25f, 1.0f));
}

}  // namespace
}  // namespace orx
