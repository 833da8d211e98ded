#include "pyramid/levelResampling.h"

#include "pyramid/halfResampleKernels.h"
#include "tests/pyramid/levelFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace orx;
using namespace orx::test;
using vigra::Diff2D;

namespace {

// A level of `width` x `rows` pixels placed whole (no border), so its row table is 0 .. rows-1.
template <class T>
PyramidPreviewImage<T> column(int width, int rows) {
  PyramidPreviewImage<T> level;
  level.configure(Diff2D(width, rows), Diff2D(0, 0), Diff2D(width, rows), Diff2D(width, rows),
                  IntRect{}, IntRect{}, Diff2D(1, 1), pyramidPlain);
  return level;
}

template <class T>
void rowPass(const PyramidPreviewImage<T>& s, PyramidPreviewImage<T>& d) {
  resampleRows(s.levelSize.y, s.yIndex, s.upperLeft(), s.lowerRight(), d.levelSize.y, d.yIndex,
               d.upperLeft(), d.lowerRight());
}

void halfRowPass(const HalfLevel& s, HalfLevel& d) {
  resampleHalfRows(s.levelSize.y, s.yIndex, s.upperLeft(), s.lowerRight(), d.levelSize.y, d.yIndex,
                   d.upperLeft(), d.lowerRight());
}

std::vector<float> channel(const HalfLevel& level, int x, int c) {
  std::vector<float> v;
  for (int y = 0; y < level.height(); ++y) v.push_back(level(x, y)[c]);
  return v;
}

}  // namespace

TEST(LevelResampling, TentWeightsOfTheReducingSteps) {
  const struct {
    int from, to, k;
    std::vector<int> index;
    std::vector<float> weight;
  } cases[] = {
      // 2:1 in the interior: p = 2k + 1, samples 2k-1 .. 2k+2, 3 5 5 3 over 16.
      {8, 4, 1, {1, 2, 3, 4}, {1.5f, 2.5f, 2.5f, 1.5f}},
      // First row: samples 0 0 1 2, 1.5 1.5 1.5 0.5 over 5.
      {8, 4, 0, {0, 0, 1, 2}, {1.5f, 1.5f, 1.5f, 0.5f}},
      // Last row clamps at the last sample: 5 6 7 7 with p = 7 (distances 1.5 .5 .5 .5).
      {8, 4, 3, {5, 6, 7, 7}, {0.5f, 1.5f, 1.5f, 1.5f}},
      // 5 to 3: p = 2.5 sits on the centre of sample 2; tent of half-width 3 over 0 .. 3.
      {5, 3, 1, {0, 1, 2, 3}, {1.0f, 2.0f, 3.0f, 2.0f}},
      // p = 0.8333: samples 0 0 1 2 at distances 1/3 1/3 2/3 5/3, half-width 2.
      {5, 3, 0, {0, 0, 1, 2}, {5.0f / 3, 5.0f / 3, 4.0f / 3, 1.0f / 3}},
      // p = 4.1667: samples 2 3 4 4 at distances 5/3 2/3 1/3 1/3, half-width 2.
      {5, 3, 2, {2, 3, 4, 4}, {1.0f / 3, 4.0f / 3, 5.0f / 3, 5.0f / 3}},
  };
  for (const auto& c : cases) {
    const HalfLevel s = column<HalfRgb>(1, c.from), d = column<HalfRgb>(1, c.to);
    std::vector<ResampleTap> taps;
    computeResampleTaps(c.from, s.yIndex, c.to, d.yIndex, taps);
    ASSERT_EQ(int(taps.size()), c.to);
    const ResampleTap& t = taps[c.k];
    ASSERT_EQ(t.count, 4);
    float sum = 0;
    for (int j = 0; j < 4; ++j) {
      EXPECT_EQ(t.index[j], c.index[j]) << c.from << "->" << c.to << " k " << c.k << " tap " << j;
      EXPECT_NEAR(t.weight[j], c.weight[j], 1e-6) << c.from << "->" << c.to << " k " << c.k;
      sum += c.weight[j];
    }
    EXPECT_NEAR(t.weightSum, sum, 1e-5);
  }
}

TEST(LevelResampling, ImpulseAndEnlargingThroughTheRowPass) {
  // 16 at row 4 of 8: rows 1 and 2 of the result see it with 3/16 and 5/16.
  HalfLevel s = column<HalfRgb>(3, 8), d = column<HalfRgb>(3, 4);
  s(1, 4) = HalfRgb(16.0f, 16.0f, 16.0f);
  halfRowPass(s, d);
  EXPECT_EQ(channel(d, 1, 0), std::vector<float>({0, 3, 5, 0}));
  EXPECT_EQ(channel(d, 0, 0), std::vector<float>({0, 0, 0, 0}));

  // 2 rows to 4: the outer rows copy the edge samples, the inner ones interpolate.
  HalfLevel two = column<HalfRgb>(1, 2), four = column<HalfRgb>(1, 4);
  two(0, 1) = HalfRgb(4.0f, -4.0f, 8.0f);
  halfRowPass(two, four);
  EXPECT_EQ(channel(four, 0, 0), std::vector<float>({0, 1, 3, 4}));
  EXPECT_EQ(channel(four, 0, 2), std::vector<float>({0, 2, 6, 8}));

  // Equal heights in reduceHalfLevel copy the pixels unchanged.
  HalfLevel same = column<HalfRgb>(3, 8);
  reduceHalfLevel(same, s);
  EXPECT_TRUE(sameBits(same, s));
}

TEST(LevelResampling, HalfResultsClampAt65504AndNaN) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // One column per case, the same value down all rows.
  const struct {
    float in, out;
  } cases[] = {
      {inf, 65504.0f}, {nan, 65504.0f}, {65504.0f, 65504.0f}, {-inf, -inf}, {-2.5f, -2.5f}};
  const int n = int(std::size(cases));
  HalfLevel s = column<HalfRgb>(n, 8), d = column<HalfRgb>(n, 4);
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < 8; ++y) s(x, y) = HalfRgb(cases[x].in, cases[x].in, cases[x].in);
  halfRowPass(s, d);
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < 4; ++y)
      for (int c = 0; c < 3; ++c) EXPECT_EQ(float(d(x, y)[c]), cases[x].out) << x << " " << y;
}

TEST(LevelResampling, OtherMembersOfTheFamily) {
  // RGB int rounds half away from zero: row 0 of 4 -> 2 is (3 v0 + 1.5 v1 + 0.5 v2) / 5,
  // so v2 = 5 gives 0.5 -> 1 and v2 = -5 gives -1 (rounding to even would give 0).
  auto s = column<IntRgb>(1, 4);
  auto d = column<IntRgb>(1, 2);
  s(0, 2) = IntRgb(5, -5, 1);
  rowPass(s, d);
  EXPECT_EQ(d(0, 0), IntRgb(1, -1, 0));

  // Float keeps values beyond the half range.
  auto f = column<float>(1, 4), g = column<float>(1, 2);
  for (int y = 0; y < 4; ++y) f(0, y) = 1.0e6f;
  rowPass(f, g);
  EXPECT_EQ(g(0, 0), 1.0e6f);
  EXPECT_EQ(g(0, 1), 1.0e6f);

  // A whole-level step of RGB float: a constant stays constant.
  PyramidPreviewImage<FloatRgb> fine, coarse;
  placeAxis(fine, 9, 9, 0, 9);
  placeAxis(coarse, 5, 9, 0, 9);
  for (int x = 0; x < fine.width(); ++x) fine(x, 0) = FloatRgb(0.25f, 1.0f, -3.0f);
  resampleLevel(coarse, fine);
  for (int x = 0; x < int(coarse.xIndex.size()); ++x)
    EXPECT_EQ(coarse(x, 0), FloatRgb(0.25f, 1.0f, -3.0f)) << x;
}

// The level step computes row by row; the rule is a row pass into an intermediate level
// (the source's columns, the destination's rows) and a column pass out of it. Both kernels,
// vector and portable, must give the bits of the two separate passes.
TEST(LevelResampling, LevelStepEqualsBothPassesThroughAnIntermediateLevel) {
  const float specials[] = {std::numeric_limits<float>::infinity(), -65504.0f, 6.0e-8f, -0.0f,
                            std::numeric_limits<float>::quiet_NaN(), 65504.0f};
  for (Diff2D size : {Diff2D(61, 37), Diff2D(208, 10), Diff2D(9, 7), Diff2D(5, 5)}) {
    HalfPyramid image = randomImagePyramid(size, unsigned(size.y));
    HalfLevel& s = image.back();
    for (int i = 0; i < 6; ++i)
      s(i % s.width(), i % s.height()) = HalfRgb(specials[i], 1.0f, specials[5 - i]);
    const HalfLevel& d = image[image.size() - 2];
    HalfLevel t;
    t.configure(d.refSize, d.origin, d.window, Diff2D(s.levelSize.x, d.levelSize.y),
                IntRect{s.borderRect.x0, d.borderRect.y0, s.borderRect.x1, d.borderRect.y1},
                IntRect{s.wrapRect.x0, d.wrapRect.y0, s.wrapRect.x1, d.wrapRect.y1},
                Diff2D(s.sampleRadius.x, d.sampleRadius.y), d.flags);
    const Diff2D sUsed(int(s.xIndex.size()), int(s.yIndex.size()));
    const Diff2D tUsed(int(t.xIndex.size()), int(t.yIndex.size()));
    const Diff2D dUsed(int(d.xIndex.size()), int(d.yIndex.size()));
    HalfLevel expected = d;
    resampleHalfRows(s.levelSize.y, s.yIndex, s.upperLeft(), s.upperLeft() + sUsed, d.levelSize.y,
                     t.yIndex, t.upperLeft(), t.upperLeft() + tUsed);
    const HalfLevel& ct = t;
    resampleHalfColumns(s.levelSize.x, t.xIndex, ct.upperLeft(), ct.upperLeft() + tUsed,
                        d.levelSize.x, d.xIndex, expected.upperLeft(),
                        expected.upperLeft() + dUsed);
    // The interior alone, as the tiles of a reduction compute it: the vector column kernels
    // start there, not at the border entries.
    const IntRect inside{-d.borderLo.x, -d.borderLo.y, dUsed.x - d.borderHi.x,
                         dUsed.y - d.borderHi.y};
    for (bool vector : {true, false}) {
      setHalfVectorKernelsEnabled(vector);
      HalfLevel actual = d;
      reduceHalfLevel(actual, s);
      EXPECT_TRUE(sameBits(actual, expected)) << size.x << "x" << size.y << " vector " << vector;
      HalfLevel part = expected;
      for (int y = inside.y0; y < inside.y1; ++y)
        std::fill(part.rowBegin(y) + inside.x0, part.rowBegin(y) + inside.x1, HalfRgb(0.0f));
      HalfResampleScratch scratch;
      prepareHalfLevelStep(part, s, scratch);
      reduceHalfLevelPart(part, s, inside, scratch);
      EXPECT_TRUE(sameBits(part, expected))
          << size.x << "x" << size.y << " interior, vector " << vector;
    }
    setHalfVectorKernelsEnabled(true);
  }
}
