// The gradient-domain Compressor: the attenuation table, magnitudes and divergences at poles,
// a worked solve through the whole operator, the band tables' defaults, and the operator on
// views as the preview passes run it.
#include "engine/tonemap/compressor.h"
#include "tests/engine/engineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orx {
namespace {

using test::Levels;
using test::at;

Levels<float> grid(int w, int h, const std::vector<float>& values) {
  Levels<float> level = test::wholeLevel<float>(vigra::Diff2D(w, h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) at(level[0], x, y) = values[std::size_t(y * w + x)];
  return level;
}

TEST(AttenuationTest, BinsAndFactors) {
  struct Case {
    float magnitude;
    int bin;
    float a1, a25;  // factors at local contrast a = 1 and a = 2.5, gain 1
  };
  // f * (q / 0.25)^(-a / 6), q the bin centre as a magnitude: bin 0 is centred at -8.006,
  // so a = 1 gives 2^(8.006 / 6 - 1/3) = 2^1.001.
  const Case cases[] = {
      {0.0f, 0, 2.0013869f, 5.6666646f},
      {0.05f, 307, 1.3076714f, 1.9554491f},
      {0.25f, 501, 0.9993071f, 0.9982686f},  // centre -1.994: close to, not exactly, 1
      {1.0f, 667, 0.7938839f, 0.5615553f},
      {20.0f, 1001, 0.4996535f, 0.1764706f},
  };
  const AttenuationTable a1 = attenuationTable(1.0, 1.0), a25 = attenuationTable(1.0, 2.5);
  const AttenuationTable flat = attenuationTable(1.5, 0.0);
  for (const Case& c : cases) {
    const int bin = attenuationBin(c.magnitude);
    EXPECT_EQ(bin, c.bin) << c.magnitude;
    EXPECT_FLOAT_EQ(a1[std::size_t(bin)], c.a1) << c.magnitude;
    EXPECT_FLOAT_EQ(a25[std::size_t(bin)], c.a25) << c.magnitude;
    EXPECT_EQ(flat[std::size_t(bin)], 1.5f) << c.magnitude;  // a = 0: the gain alone
  }
  EXPECT_EQ(attenuationBin(std::numeric_limits<float>::quiet_NaN()), 1001);
  EXPECT_EQ(attenuationBin(std::ldexp(1.0f, -9)), 0);
  EXPECT_EQ(attenuationBin(16.0f), 1001);
}

TEST(CompressorTest, TwoSweepsOfAStepGiveTheInputLessAConstant) {
  // Gradients unscaled (gain 1, a = 0): f = [1 -1 / 1 -1]; from 0, sweep one gives
  // [-0.5 0.25 / -0.75 0.25], sweep two [-0.75 0.25 / -0.75 0.25].
  Levels<float> lum = grid(2, 2, {0, 1, 0, 1}), out = grid(2, 2, {9, 9, 9, 9});
  CompressorSettings s;
  s.gains = {1.0};
  s.factors = {0.0};
  s.sweeps = {2};
  mapCompressor(s, lum, out);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(at(out[0], k % 2, k / 2), (k % 2) - 0.75f) << k;
}

TEST(CompressorTest, BandTablesTakeDefaultsWhereShortOrUnusable) {
  CompressorSettings s;
  s.gains = {2.0, std::numeric_limits<double>::quiet_NaN()};
  s.factors = {1.5};
  s.sweeps = {25, -3};
  struct Case {
    std::size_t band;
    double gain, factor;
    unsigned sweeps;
  };
  const Case cases[] = {{0, 2.0, 1.5, 20}, {1, 1.0, 0.0, 0}, {2, 1.0, 0.0, 20}};
  for (const Case& c : cases) {
    EXPECT_EQ(s.gain(c.band), c.gain) << c.band;
    EXPECT_EQ(s.factor(c.band), c.factor) << c.band;
    EXPECT_EQ(s.sweepCount(c.band), c.sweeps) << c.band;
  }
  // Empty tables: the operator still runs (gain 1, a = 0, 20 sweeps): an image with zero
  // flux everywhere comes back up to a constant.
  Levels<float> lum = grid(3, 2, {0, 1, 2, 1, 2, 4}), out = grid(3, 2, {0, 0, 0, 0, 0, 0});
  mapCompressor(CompressorSettings{}, lum, out);
  const float shift = at(out[0], 0, 0) - at(lum[0], 0, 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_NEAR(at(out[0], x, y) - at(lum[0], x, y), shift, 0.02);
}

TEST(CompressorTest, PoleRowsUseTheZenithAndNadirValues) {
  Levels<float> u(1);
  const vigra::Diff2D size(3, 3);
  configurePreviewPyramid(u, size, size, vigra::Diff2D(0, 0), size, false,
                          previewPyramidFlags(true, true, true));
  test::fillLevel(u[0], [](int x, int y) { return float(x + 4 * y); });  // rows 0 1 2, 4 5 6, 8 9 10
  PyramidPreviewImage<float> g(static_cast<const LevelGeometry&>(u[0]));
  computeGradientMagnitude(u[0], g, 2.0, 20.0);
  // Top row: dx 1, dy = u[1][x] - Z = 4 + x - 2; bottom row: dy = N - u[1][x] = 16 - x.
  EXPECT_FLOAT_EQ(at(g, 0, 0), std::sqrt(1.0f + 4.0f));
  EXPECT_FLOAT_EQ(at(g, 2, 0), 4.0f);  // last column: dx 0, dy 6 - 2
  EXPECT_FLOAT_EQ(at(g, 1, 1), std::sqrt(1.0f + 16.0f));
  EXPECT_FLOAT_EQ(at(g, 1, 2), std::sqrt(1.0f + 225.0f));

  PyramidPreviewImage<float> a(static_cast<const LevelGeometry&>(u[0]));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) at(a, x, y) = 1.0f;
  PyramidPreviewImage<float> div(static_cast<const LevelGeometry&>(u[0]));
  computeDivergence(u[0], a, div, 2.0, 20.0);
  // Top left: Gy 4 + Gx 1, less the flux to the zenith u - Z = 0 - 2: 7. Bottom middle:
  // (Gx 1 - 1) + Gy (N - u = 20 - 9) - Gy above 4 = 7. Centre: 0 + 4 - 4 = 0.
  EXPECT_EQ(at(div, 0, 0), 7.0f);
  EXPECT_EQ(at(div, 1, 2), 7.0f);
  EXPECT_EQ(at(div, 1, 1), 0.0f);
}

// Zenith and nadir values come from the luminance's stored row means; a band without a
// usable entry (the table short after the level count changed, or not finite) takes the
// level's own row mean, the mean over the whole buffer row.
TEST(CompressorTest, MissingRowMeansFallBackToTheLevelsOwn) {
  Levels<float> lum(1), out(1);
  const vigra::Diff2D size(5, 4);
  for (Levels<float>* p : {&lum, &out})
    configurePreviewPyramid(*p, size, size, vigra::Diff2D(0, 0), size, true,
                            previewPyramidFlags(true, true, true));
  test::fillLevel(lum[0], [](int x, int y) { return 0.3f * float(x * x) - 0.7f * float(y); });
  const PyramidPreviewImage<float>& level = lum[0];
  const auto rowMean = [&](int row) {
    double sum = 0.0;
    for (int c = 0; c < int(level.xIndex.size()); ++c) sum += level(c, row);
    return sum / double(level.xIndex.size());
  };
  ASSERT_EQ(level.xRuns.size(), 1u);
  const double top = rowMean(level.yRuns.front().first);
  const double bottom = rowMean(level.yRuns.back().end - 1);
  const auto solve = [&](std::vector<double> topMeans, std::vector<double> bottomMeans) {
    CompressorSettings s;
    s.factors = {1.0};
    s.topRowMeans = std::move(topMeans);
    s.bottomRowMeans = std::move(bottomMeans);
    mapCompressor(s, lum, out);
    return out;
  };
  const Levels<float> stored = solve({top}, {bottom});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(test::sameBits(solve({}, {})[0], stored[0]));
  EXPECT_TRUE(test::sameBits(solve({nan}, {nan})[0], stored[0]));
  EXPECT_FALSE(test::sameBits(solve({top + 1.0}, {bottom})[0], stored[0]));
}

// The attenuation and divergence pyramids share their rows out among threads: on levels of
// several blocks, with pole rows, every thread count gives the bits one thread gives.
TEST(CompressorTest, RowsSharedOutGiveTheSameBitsAtAnyThreadCount) {
  // Levels finer than their reference keep only the pixels near each reference sample: blocks
  // apart in both directions. Poles on the second and third.
  const int flags[] = {pyramidPlain, pyramidPlain | pyramidZenith | pyramidNadir,
                       pyramidPlain | pyramidZenith, pyramidPlain};
  Levels<float> lum(4);
  for (std::size_t k = 0; k < lum.size(); ++k) {
    lum[k].configure(vigra::Diff2D(5, 4), vigra::Diff2D(0, 0), vigra::Diff2D(5, 4),
                     vigra::Diff2D(int(8 + 8 * k), int(6 + 6 * k)), IntRect{}, IntRect{},
                     vigra::Diff2D(1, 1), flags[k]);
    test::fillLevel(lum[k], [](int x, int y) {
      return std::sin(0.37f * float(x)) * 2.5f + 0.02f * float(x * y % 17) - 0.1f * float(y);
    });
  }
  ASSERT_GT(lum.back().xRuns.size(), 1u);
  ASSERT_GT(lum.back().yRuns.size(), 1u);
  CompressorSettings s;
  s.factors.assign(lum.size(), 1.5);
  s.gains = {1.0, 1.1, 0.9, 1.2};
  s.topRowMeans = {0.0, 0.5, -0.25};
  s.bottomRowMeans = {0.0, -3.0};
  const FloatLevels a1 = computeAttenuationPyramid(s, lum, 1);
  const FloatLevels d1 = computeDivergencePyramid(s, lum, a1, 1);
  for (int threads : {2, 3, 8}) {
    const FloatLevels a = computeAttenuationPyramid(s, lum, threads);
    const FloatLevels d = computeDivergencePyramid(s, lum, a, threads);
    for (std::size_t k = 0; k < lum.size(); ++k) {
      EXPECT_TRUE(test::sameBits(a[k], a1[k])) << threads << " threads, level " << k;
      EXPECT_TRUE(test::sameBits(d[k], d1[k])) << threads << " threads, level " << k;
    }
  }
}

TEST(CompressorTest, ViewsAndOwnLevelsGiveTheSameResult) {
  const vigra::Diff2D size(40, 24);
  const PreviewGeometry whole{size, size, vigra::Diff2D(0, 0), size};
  Levels<float> lum(4), own(1), shown(1);
  ASSERT_TRUE(configurePreviewPyramid(lum, whole, false));
  for (auto& level : lum)
    test::fillLevel(level, [&](int x, int y) {
      return std::sin(0.3f * float(x)) * 3.0f + 0.1f * float(y * level.levelSize.x) / float(size.x);
    });
  for (Levels<float>* p : {&own, &shown})
    configurePreviewPyramid(*p, size, size, vigra::Diff2D(0, 0), size, false);
  CompressorSettings s;
  s.gains = {1.0, 1.2, 1.4, 1.6};
  s.factors = {1.5, 1.5, 1.5, 1.5};
  s.sweeps = {20, 10, 6, 4};
  mapCompressor(s, lum, own);
  std::vector<PyramidPreviewImageView<float>> lumViews = makePyramidViews(lum);
  std::vector<PyramidPreviewImageView<float>> outViews = makePyramidViews(shown);
  mapCompressor(s, lumViews, outViews);
  EXPECT_TRUE(test::sameWindowBits(own[0], shown[0], size));
  // Not flat, and compressed: the finest gradients shrink at a = 1.5.
  EXPECT_NE(at(own[0], 5, 5), at(own[0], 0, 5));
}

}  // namespace
}  // namespace orx
