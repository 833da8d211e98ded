// The gradient-domain Compressor: the attenuation table, magnitudes and divergences at poles,
// a worked solve through the whole operator, the band tables' defaults, the operator on views
// as the preview passes run it, and the whole operator against its rules written out
// plainly.
#include "engine/tonemap/compressor.h"
#include "tests/engine/engineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>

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

// The Compressor's rules (operator, Poisson solver, level resampling) written out plainly:
// every rule a loop over buffer positions with its stated arithmetic, nothing shared with the
// program but the placement of levels. The rules leave the order of a sweep's neighbour sum
// open; it is up, down, right, left here, the order the solver documents. The program makes
// the same float operations in the same order, so the comparison is exact.
namespace plain {

// A level's placement and its samples at the buffer positions its index tables cover.
struct Level {
  LevelGeometry g;
  std::vector<float> v;
  explicit Level(const LevelGeometry& placement)
      : g(placement), v(std::size_t(columns()) * std::size_t(rows()), 0.0f) {}
  int columns() const { return int(g.xIndex.size()); }
  int rows() const { return int(g.yIndex.size()); }
  float& operator()(int c, int r) { return v[std::size_t(r * columns() + c)]; }
  float operator()(int c, int r) const { return v[std::size_t(r * columns() + c)]; }
  bool zenith() const { return (g.flags & pyramidZenith) != 0; }
  bool nadir() const { return (g.flags & pyramidNadir) != 0; }
};

struct Block {
  int x0, y0, w, h;
  bool firstRowRun, lastRowRun;
};

std::vector<Block> blocksOf(const LevelGeometry& g) {
  std::vector<Block> blocks;
  for (std::size_t r = 0; r < g.yRuns.size(); ++r)
    for (const IndexRun& x : g.xRuns)
      blocks.push_back({x.first, g.yRuns[r].first, x.end - x.first,
                        g.yRuns[r].end - g.yRuns[r].first, r == 0, r + 1 == g.yRuns.size()});
  return blocks;
}

// Gradient magnitudes: forward differences, at a pole row the vertical one to the pole.
Level gradientMagnitude(const Level& u, double Z, double N) {
  Level g(u.g);
  for (const Block& b : blocksOf(u.g))
    for (int y = 0; y < b.h; ++y)
      for (int x = 0; x < b.w; ++x) {
        const auto at = [&](int bx, int by) { return u(b.x0 + bx, b.y0 + by); };
        const float dx = x < b.w - 1 ? at(x + 1, y) - at(x, y) : 0.0f;
        double dy = y < b.h - 1 ? double(at(x, y + 1) - at(x, y)) : 0.0;
        if (y == 0 && b.firstRowRun && u.zenith())
          dy = double(at(x, 1)) - Z;
        else if (y == b.h - 1 && b.lastRowRun && u.nadir())
          dy = N - double(at(x, b.h - 2));
        g(b.x0 + x, b.y0 + y) = float(std::sqrt(double(dx) * double(dx) + dy * dy));
      }
  return g;
}

// The attenuation factor of a magnitude g at local contrast a and gain f, through the bin of
// log2 g on TAxis(1000, -8, 4) and that bin's centre.
float attenuationFactor(float g, double a, double f) {
  const float l = std::log(g) / std::log(2.0f);  // logf
  const double x = double(l);
  const int bin = x < -8.0 ? 0 : !(x < 4.0) ? 1001 : 1 + int(std::floor(1000.0 * (x + 8.0) / 12.0));
  const double c = -8.0 + (bin - 0.5) * 0.012;
  const float e = float(c * double(float((a * -2.0) / 12.0)) - a / 3.0);
  return std::pow(2.0f, e) * float(f);  // powf
}

// The divergence of the attenuated forward differences; the flux to a pole unattenuated.
Level divergence(const Level& u, const Level& p, double Z, double N) {
  Level out(u.g);
  for (const Block& b : blocksOf(u.g)) {
    std::vector<std::vector<float>> gx(std::size_t(b.h), std::vector<float>(std::size_t(b.w)));
    std::vector<std::vector<float>> gy = gx;
    const auto U = [&](int bx, int by) { return u(b.x0 + bx, b.y0 + by); };
    const auto P = [&](int bx, int by) { return p(b.x0 + bx, b.y0 + by); };
    for (int y = 0; y < b.h; ++y)
      for (int x = 0; x < b.w; ++x) {
        gx[y][x] = x < b.w - 1 ? (U(x + 1, y) - U(x, y)) * P(x, y) : 0.0f;
        if (y < b.h - 1)
          gy[y][x] = (U(x, y + 1) - U(x, y)) * P(x, y);
        else
          gy[y][x] = b.lastRowRun && u.nadir() ? float(N - double(U(x, y))) : 0.0f;
      }
    for (int y = 0; y < b.h; ++y)
      for (int x = 0; x < b.w; ++x) {
        float d = x == 0 ? gy[y][0] + gx[y][0] : (gx[y][x] - gx[y][x - 1]) + gy[y][x];
        if (y > 0) d = d - gy[y - 1][x];
        if (y == 0 && b.firstRowRun && u.zenith()) d = float(double(d) - (double(U(x, 0)) - Z));
        out(b.x0 + x, b.y0 + y) = d;
      }
  }
  return out;
}

// bandStatistics: pole values per band and sweep, 0 where unmeasured.
struct PoleValues {
  std::vector<std::array<double, 20>> zenith, nadir;
  explicit PoleValues(std::size_t bands) : zenith(bands), nadir(bands) {}
};

// The mean of one buffer row over every column run, divided by the column table's length.
double rowMean(const Level& u, int row) {
  double sum = 0.0;
  for (const IndexRun& x : u.g.xRuns)
    for (int c = x.first; c < x.end; ++c) sum += u(c, row);
  return sum / double(u.columns());
}

// Sweep i of band k, measuring: the pole values of (k, i) first, then one Gauss-Seidel sweep.
void sweep(Level& u, const Level& f, unsigned k, unsigned i, PoleValues& poles) {
  double& zenith = poles.zenith[k][i];
  double& nadir = poles.nadir[k][i];
  if (zenith == 0.0 && u.zenith()) zenith = rowMean(u, u.g.yRuns.front().first);
  if (nadir == 0.0 && u.nadir()) nadir = rowMean(u, u.g.yRuns.back().end - 1);
  for (const Block& b : blocksOf(u.g))
    for (int y = 0; y < b.h; ++y)
      for (int x = 0; x < b.w; ++x) {
        const auto U = [&](int bx, int by) { return u(b.x0 + bx, b.y0 + by); };
        const bool poleUp = y == 0 && b.firstRowRun && u.zenith();
        const bool poleDown = y == b.h - 1 && b.lastRowRun && u.nadir();
        std::vector<double> n;  // the neighbours: up, down, right, left
        if (poleUp) n.push_back(zenith);
        else if (y > 0) n.push_back(U(x, y - 1));
        if (poleDown) n.push_back(nadir);
        else if (y < b.h - 1) n.push_back(U(x, y + 1));
        if (x < b.w - 1) n.push_back(U(x + 1, y));
        if (x > 0) n.push_back(U(x - 1, y));
        const float rhs = f(b.x0 + x, b.y0 + y);
        const float factor = n.size() == 2 ? 0.5f : n.size() == 3 ? 0.33333334f : 0.25f;
        float& out = u(b.x0 + x, b.y0 + y);
        if (poleUp || poleDown) {
          double s = n[0];
          for (std::size_t j = 1; j < n.size(); ++j) s = s + n[j];
          out = float((s - double(rhs)) * double(factor));
        } else {
          float s = float(n[0]);
          for (std::size_t j = 1; j < n.size(); ++j) s = s + float(n[j]);
          out = (s - rhs) * factor;
        }
      }
}

// One resampling pass on one axis: for every destination entry, in buffer order, the source
// entries and weights of the forward-only walk, or a single entry to copy.
struct Tap {
  std::vector<int> at;
  std::vector<float> w;
  float sum = 0.0f;
};

std::vector<Tap> passTaps(int Ls, const IndexTable& s, int Ld, const IndexTable& d) {
  const float r = float(Ls) / float(Ld);
  const int last = int(s.size()) - 1;
  int a = 0, b = 0, c = 0, e = 0;  // lo = a, hi = b when enlarging; e is the rule's d
  std::vector<Tap> taps;
  for (int k : d) {
    const float p = (float(k) + 0.5f) * r;
    Tap t;
    if (Ls < Ld) {
      while (p > float(s[b]) + 0.5f) {
        a = b;
        if (b == last) break;
        ++b;
      }
      const float dst = float(s[b] - s[a]);
      t = {{a, b}, {dst - ((p - 0.5f) - float(s[a])), dst - ((float(s[b]) + 0.5f) - p)}};
      t.sum = t.w[1] + t.w[0];
    } else {
      while (p > float(s[c]) + 0.5f) {
        a = b;
        if (a == last) break;
        b = c;
        c = e;
        if (e != last) ++e;
      }
      const float dst = float(s[e] - s[a]);
      t = {{a, b, c, e},
           {dst - ((p - 0.5f) - float(s[a])), dst - ((p - 0.5f) - float(s[b])),
            dst - ((float(s[c]) + 0.5f) - p), dst - ((float(s[e]) + 0.5f) - p)}};
      t.sum = t.w[1] + t.w[0] + t.w[2] + t.w[3];
    }
    if (t.sum == 0.0f) t = {{a}, {}};
    taps.push_back(t);
  }
  return taps;
}

// One resampled value of the float member: single precision, no clamp.
float tapValue(const Tap& t, const std::function<float(int)>& source) {
  if (t.at.size() == 1) return source(t.at[0]);
  float sum = t.w[0] * source(t.at[0]);
  for (std::size_t j = 1; j < t.at.size(); ++j) sum = sum + t.w[j] * source(t.at[j]);
  return sum / t.sum;
}

void resample(Level& D, const Level& S) {
  if (S.g.levelSize.y == D.g.levelSize.y) {
    for (int r = 0; r < std::min(S.rows(), D.rows()); ++r)
      for (int c = 0; c < std::min(S.columns(), D.columns()); ++c) D(c, r) = S(c, r);
    return;
  }
  const LevelGeometry& s = S.g;
  const LevelGeometry& d = D.g;
  LevelGeometry t;  // S's columns, D's rows
  t.buildIndexTables(d.refSize, d.origin, d.window, vigra::Diff2D(s.levelSize.x, d.levelSize.y),
                     IntRect{s.borderRect.x0, d.borderRect.y0, s.borderRect.x1, d.borderRect.y1},
                     IntRect{s.wrapRect.x0, d.wrapRect.y0, s.wrapRect.x1, d.wrapRect.y1},
                     vigra::Diff2D(s.sampleRadius.x, d.sampleRadius.y), d.flags);
  Level T(t);
  const std::vector<Tap> rowTaps = passTaps(s.levelSize.y, s.yIndex, d.levelSize.y, t.yIndex);
  for (int r = 0; r < T.rows(); ++r)
    for (int c = 0; c < std::min(T.columns(), S.columns()); ++c)
      T(c, r) = tapValue(rowTaps[std::size_t(r)], [&](int j) { return S(c, j); });
  const std::vector<Tap> columnTaps = passTaps(s.levelSize.x, t.xIndex, d.levelSize.x, d.xIndex);
  for (int r = 0; r < std::min(T.rows(), D.rows()); ++r)
    for (int c = 0; c < D.columns(); ++c)
      D(c, r) = tapValue(columnTaps[std::size_t(c)], [&](int j) { return T(j, r); });
}

// The whole operator up to the copy: C's base level, and the pole values the sweeps measured.
// The panel's vectors hold an entry for every level.
Level compressor(const CompressorSettings& s, const Levels<float>& luminance, PoleValues& poles) {
  std::vector<Level> input, a, b, c;
  for (std::size_t k = 0; k < luminance.size(); ++k) {
    const PyramidPreviewImage<float>& level = luminance[k];
    input.emplace_back(level);
    for (int r = 0; r < input[k].rows(); ++r)
      for (int col = 0; col < input[k].columns(); ++col) input[k](col, r) = level(col, r);
  }
  for (std::size_t k = 0; k < input.size(); ++k) {
    const double Z = s.topRowMeans[k], N = s.bottomRowMeans[k];
    Level factors = gradientMagnitude(input[k], Z, N);
    for (float& g : factors.v) g = attenuationFactor(g, s.factors[k], s.gains[k]);
    a.push_back(factors);
    b.push_back(divergence(input[k], a[k], Z, N));
    c.emplace_back(input[k].g);
  }
  for (unsigned k = 0; k < c.size(); ++k) {
    if (k > 0) resample(c[k], c[k - 1]);
    for (unsigned i = 0; i < unsigned(s.sweeps[k]); ++i) sweep(c[k], b[k], k, i, poles);
  }
  std::size_t base = 0;
  while (c[base].g.levelSize != c[base].g.refSize) ++base;
  resample(c[base], c.back());
  return c[base];
}

}  // namespace plain

// A luminance pyramid with gradients over many bins of the attenuation axis; the side columns
// of a panorama repeat the picture.
void fillLuminance(Levels<float>& lum) {
  for (PyramidPreviewImage<float>& level : lum) {
    const int w = level.levelSize.x, h = level.levelSize.y;
    test::fillLevel(level, [&](int x, int y) {
      const int xw = (x % w + w) % w;
      const float X = (float(xw) + 0.5f) / float(w), Y = (float(y) + 0.5f) / float(h);
      return 2.5f * std::sin(6.0f * X) + 1.5f * std::cos(9.0f * Y) +
             0.4f * std::sin(37.0f * X * Y) + 0.3f * float((xw * 7919 + y * 104729) % 97) / 97.0f -
             1.0f;
    });
  }
}

// The panel's vectors for `n` bands as its sliders give them: "global Contrast " 1,
// "local Contrast " 3, a "Smoothing" per band; and the luminance's pole values.
CompressorSettings sliderSettings(std::size_t n) {
  const int smoothing[] = {10, 9, 6, 4, 3};  // coarsest first
  CompressorSettings s;
  for (std::size_t k = 0; k < n; ++k) {
    s.gains.push_back(std::exp2(0.5 * double(k) / double(n - 1)));
    s.factors.push_back(1.5);
    s.sweeps.push_back(2 * smoothing[std::min(k, std::size(smoothing) - 1)]);
    s.topRowMeans.push_back(0.25 - 0.1 * double(k));
    s.bottomRowMeans.push_back(-2.0 + 0.3 * double(k));
  }
  return s;
}

// Empty when the window of `base` holds `expected` bit for bit; else how many samples differ.
std::string differences(const PyramidPreviewImage<float>& base, const plain::Level& expected) {
  int differ = 0, samples = 0;
  double largest = 0.0;
  for (int r = -base.borderLo.y; r < int(base.yIndex.size()) - base.borderHi.y; ++r)
    for (int c = -base.borderLo.x; c < int(base.xIndex.size()) - base.borderHi.x; ++c) {
      ++samples;
      if (base(c, r) == expected(c, r)) continue;
      ++differ;
      largest = std::max(largest, std::fabs(double(base(c, r)) - double(expected(c, r))));
    }
  if (differ == 0) return "";
  return std::to_string(differ) + " of " + std::to_string(samples) +
         " samples differ, by up to " + std::to_string(largest);
}

// The Compressor's output against the plain rules above: the four levels of a whole image,
// the same as a 360-degree panorama with zenith and nadir, and previews whose pyramids reach
// the full size while the window is shown at a quarter of it (the base level not the finest),
// through views as the preview passes call it. Each level k is swept exactly 2 x Smoothing[k]
// times; the pole cases measure into a fresh table, and a save that reads it gives the same.
TEST(CompressorTest, OutputIsItsPlainRulesWithExactSweepCounts) {
  struct Case {
    const char* name;
    PreviewGeometry geometry;
    bool poles;  // a 360-degree panorama with zenith and nadir
    bool views;  // a preview: base level not the finest, called on views
  };
  const vigra::Diff2D whole(40, 24), full(96, 64), shown(24, 16);
  const Case cases[] = {
      {"four levels", {whole, whole, {0, 0}, whole}, false, false},
      {"four levels, zenith and nadir", {whole, whole, {0, 0}, whole}, true, false},
      {"preview finer than shown", {full, shown, {3, 2}, {16, 10}}, false, true},
      {"preview finer than shown, zenith and nadir", {full, shown, {5, 0}, {14, 16}}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Levels<float> lum, out;
    const int flags = previewPyramidFlags(c.poles, c.poles, c.poles);
    ASSERT_TRUE(buildPreviewPyramid(lum, pyramidFromFullSize, c.geometry, c.poles, flags));
    ASSERT_TRUE(buildPreviewPyramid(out, pyramidFromFullSize, c.geometry, c.poles, flags));
    ASSERT_EQ(&*findBaseLevel(lum) != &lum.back(), c.views);
    ASSERT_EQ(lum.back().flags & (pyramidZenith | pyramidNadir),
              c.poles ? pyramidZenith | pyramidNadir : 0);
    for (const PyramidPreviewImage<float>& level : lum)  // the rules' domain: 2 x 2 blocks
      for (const RunList* runs : {&level.xRuns, &level.yRuns})
        for (const IndexRun& run : *runs) ASSERT_GE(run.end - run.first, 2);
    fillLuminance(lum);
    CompressorSettings s = sliderSettings(lum.size());
    plain::PoleValues expectedPoles(lum.size());
    const plain::Level expected = plain::compressor(s, lum, expectedPoles);

    for (int threads : {1, 3}) {
      s.poles = std::make_shared<PoleTable>();
      s.poles->reset(int(lum.size()));
      for (bool measure : {true, false}) {
        if (!measure && !c.poles) continue;
        s.measurePoles = measure;
        fillPyramid(out, 0.0f);
        if (c.views) {
          std::vector<PyramidPreviewImageView<float>> lumViews = makePyramidViews(lum);
          std::vector<PyramidPreviewImageView<float>> outViews = makePyramidViews(out);
          mapCompressor(s, lumViews, outViews, threads);
        } else {
          mapCompressor(s, lum, out, threads);
        }
        EXPECT_EQ(differences(*findBaseLevel(out), expected), "")
            << threads << " threads, " << (measure ? "measuring" : "stored");
      }
      for (unsigned k = 0; k < lum.size(); ++k)
        for (unsigned i = 0; i < unsigned(PoleTable::sweepsPerBand); ++i) {
          EXPECT_EQ(s.poles->value(PoleTable::zenith, k, i), expectedPoles.zenith[k][i])
              << "band " << k << ", sweep " << i;
          EXPECT_EQ(s.poles->value(PoleTable::nadir, k, i), expectedPoles.nadir[k][i])
              << "band " << k << ", sweep " << i;
        }
    }
  }
}

}  // namespace
}  // namespace orx
