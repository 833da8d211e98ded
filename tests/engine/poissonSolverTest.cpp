// The Poisson solver: worked sweeps, convergence on a known field, pole rows and the pole
// table, the coarse-to-fine order and its checks.
#include "engine/tonemap/poissonSolver.h"
#include "pyramid/levelResampling.h"
#include "tests/engine/engineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace orx {
namespace {

using test::Levels;
using test::at;

// A one-level float pyramid over a w x h image holding `values` row by row.
Levels<float> grid(int w, int h, const std::vector<float>& values = {}) {
  Levels<float> level = test::wholeLevel<float>(vigra::Diff2D(w, h));
  if (!values.empty())
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) at(level[0], x, y) = values[std::size_t(y * w + x)];
  return level;
}

std::vector<float> values(const PyramidPreviewImage<float>& level, int w, int h) {
  std::vector<float> v;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) v.push_back(at(level, x, y));
  return v;
}

// A one-level pyramid over a 360-degree panorama of w x h, wrap margins included, with
// the zenith and nadir flags asked for.
Levels<float> panoramaGrid(int w, int h, bool zenith, bool nadir) {
  Levels<float> level(1);
  const vigra::Diff2D size(w, h);
  configurePreviewPyramid(level, size, size, vigra::Diff2D(0, 0), size, true,
                          previewPyramidFlags(true, zenith, nadir));
  return level;
}

TEST(PoissonSweepTest, WorkedSweeps) {
  struct Case {
    const char* name;
    int w, h;
    std::vector<float> u, f, expected;
  };
  const Case cases[] = {
      // Centre (0 - -4) / 4 = 1; right edge (1 + 0 + 0) / 3; bottom centre (1 + 0 + 0) / 3;
      // bottom right corner (1/3 + 1/3) / 2.
      {"3x3, f = -4 at the centre", 3, 3, {}, {0, 0, 0, 0, -4, 0, 0, 0, 0},
       {0, 0, 0, 0, 1, 0.33333334f, 0, 0.33333334f, 0.33333334f}},
      // Every sample a corner: (up + right - f) / 2 with the new upper and left values.
      // (3 + 2 - 1) / 2, (4 + 2 - 1) / 2, (2 + 4 - 1) / 2, (2.5 + 2.5 - 1) / 2.
      {"2x2 corners", 2, 2, {1, 2, 3, 4}, {1, 1, 1, 1}, {2, 2.5f, 2.5f, 2}},
      // One row: the ends have one neighbour (factor 1), the middle two.
      {"1 pixel high", 3, 1, {0, 2, 4}, {1, 1, 1}, {1, 2, 1}},
      // One column likewise, top to bottom.
      {"1 pixel wide", 1, 3, {0, 2, 4}, {-1, 0, 0}, {3, 3.5f, 3.5f}},
      // A lone sample has no neighbours and keeps its value.
      {"1x1", 1, 1, {7}, {3}, {7}},
  };
  for (const Case& c : cases) {
    Levels<float> u = grid(c.w, c.h, c.u), f = grid(c.w, c.h, c.f);
    relaxPoisson(u[0], f[0]);
    EXPECT_EQ(values(u[0], c.w, c.h), c.expected) << c.name;
  }
}

TEST(PoissonSweepTest, ConvergesToTheFieldWhoseDivergenceItIsGiven) {
  const std::vector<float> g = {0, 1, 3, 2, 1, 2, 5, 4, 0.5f, 3, 4, 6, 2, 2, 1, 0};
  // The divergence of g's forward differences, zero flux at the edges.
  const std::vector<float> f = {2, 2, -1, 3, -0.5f, 2, -7, 1, 4.5f, -3.5f, -1, -10, -1.5f, 0, 3, 7};
  Levels<float> u = grid(4, 4), rhs = grid(4, 4, f);
  const auto spread = [&] {
    double lo = 1e9, hi = -1e9, mean = 0;
    for (int k = 0; k < 16; ++k) {
      const double d = double(at(u[0], k % 4, k / 4)) - g[std::size_t(k)];
      lo = std::min(lo, d);
      hi = std::max(hi, d);
      mean += d / 16;
    }
    return std::make_pair(hi - lo, mean);
  };
  for (int i = 0; i < 20; ++i) relaxPoisson(u[0], rhs[0]);
  EXPECT_LT(spread().first, 3e-4);
  EXPECT_NEAR(spread().second, -2.6458, 5e-4);
  for (int i = 20; i < 200; ++i) relaxPoisson(u[0], rhs[0]);
  EXPECT_LT(spread().first, 1e-6);
}

TEST(PoissonSweepTest, BlocksAcrossAGapAreIndependent) {
  // A level four times finer than its reference keeps only the pixels within one of each
  // reference sample (0, 4, 8): columns -1 .. 1, 3 .. 5, 7 .. 9, three runs apart.
  Levels<float> u(1), f(1);
  for (Levels<float>* p : {&u, &f})
    (*p)[0].configure(vigra::Diff2D(3, 3), vigra::Diff2D(0, 0), vigra::Diff2D(3, 3),
                      vigra::Diff2D(12, 3), IntRect{}, IntRect{}, vigra::Diff2D(1, 1),
                      pyramidPlain);
  ASSERT_GE(u[0].xRuns.size(), 2u);
  const IndexRun first = u[0].xRuns[0];
  // A right-hand side only in the first run: the others stay 0 through any sweeps.
  for (int y = 0; y < int(f[0].yIndex.size()); ++y)
    for (int c = first.first; c < first.end; ++c) f[0](c, y) = float(c + y);
  for (int i = 0; i < 5; ++i) relaxPoisson(u[0], f[0]);
  EXPECT_NE(u[0](first.first, 0), 0.0f);
  for (std::size_t r = 1; r < u[0].xRuns.size(); ++r)
    for (int y = 0; y < int(u[0].yIndex.size()); ++y)
      for (int c = u[0].xRuns[r].first; c < u[0].xRuns[r].end; ++c)
        EXPECT_EQ(u[0](c, y), 0.0f) << c << "," << y;
}

// The pipelined schedule against the plain sweep repeated, on random levels of 2 .. 67 a
// side (one block), on levels cut into blocks by gaps, and for 1, 2 and 8 threads.
TEST(PoissonSweepTest, PipelinedSweepsGiveTheSameBits) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int> side(2, 67);
  std::uniform_real_distribution<float> value(-3.0f, 3.0f);
  const auto fill = [&](PyramidPreviewImage<float>& level) {
    for (int y = 0; y < level.height(); ++y)
      for (int x = 0; x < level.width(); ++x) level(x, y) = value(random);
  };
  std::vector<std::pair<Levels<float>, Levels<float>>> cases;
  for (int k = 0; k < 12; ++k) {
    const int w = side(random), h = side(random);
    cases.emplace_back(grid(w, h), grid(w, h));
  }
  Levels<float> gapU(1), gapF(1);  // four times finer than its reference: blocks apart
  for (Levels<float>* p : {&gapU, &gapF})
    (*p)[0].configure(vigra::Diff2D(9, 7), vigra::Diff2D(0, 0), vigra::Diff2D(9, 7),
                      vigra::Diff2D(36, 28), IntRect{}, IntRect{}, vigra::Diff2D(1, 1),
                      pyramidPlain);
  cases.emplace_back(gapU, gapF);
  for (auto& [u, f] : cases) {
    fill(u[0]);
    fill(f[0]);
    Levels<float> reference = u;
    for (int i = 0; i < 7; ++i) relaxPoisson(reference[0], f[0]);
    for (int threads : {1, 2, 8}) {
      Levels<float> v = u;
      relaxPoissonRepeated(v[0], f[0], 7, threads);
      EXPECT_TRUE(test::sameBits(v[0], reference[0]))
          << u[0].width() << "x" << u[0].height() << ", " << threads << " threads";
    }
  }
}

TEST(PoissonSolveTest, CoarseToFineOrder) {
  const vigra::Diff2D size(12, 10);
  Levels<float> u(3), f(3);
  const PreviewGeometry g{size, size, vigra::Diff2D(0, 0), size};
  ASSERT_TRUE(configurePreviewPyramid(u, g, false));
  ASSERT_TRUE(configurePreviewPyramid(f, g, false));
  // Zero start, zero right-hand side: zero through sweeps and resamplings.
  solveCoarseToFine(u, f, 0, 2, {3, 3, 3});
  for (const auto& level : u)
    for (int y = 0; y < level.height(); ++y)
      for (int x = 0; x < level.width(); ++x) ASSERT_EQ(level(x, y), 0.0f);

  // first = last: only that level's sweeps; iteration count 0: only the resampling.
  test::fillLevel(f[0], [](int x, int y) { return float(x - y); });
  solveCoarseToFine(u, f, 0, 0, {2, 0, 0});
  Levels<float> expected = u;
  EXPECT_NE(values(u[0], 3, 3), std::vector<float>(9, 0.0f));
  EXPECT_EQ(values(u[1], 6, 5), std::vector<float>(30, 0.0f));
  solveCoarseToFine(u, f, 0, 1, {0, 0, 0});
  PyramidPreviewImage<float> resampled = expected[1];
  resampleLevel(resampled, expected[0]);
  EXPECT_TRUE(test::sameBits(u[1], resampled));
  EXPECT_TRUE(test::sameBits(u[0], expected[0]));  // no sweeps: the coarse level as it was
}

// The Compressor's solve sweeps every level exactly its count, the last one included, at any
// thread count: as solveCoarseToFine where no level has poles; on a pole level, sweep i reads
// and measures entry (band, i) of the table, and no other.
TEST(PoissonSolveTest, TheCompressorsSolveSweepsEachLevelItsCount) {
  const vigra::Diff2D size(40, 30);
  const PreviewGeometry g{size, size, vigra::Diff2D(0, 0), size};
  Levels<float> start(3), f(3);
  ASSERT_TRUE(configurePreviewPyramid(start, g, false));
  ASSERT_TRUE(configurePreviewPyramid(f, g, false));
  for (auto& level : f)
    test::fillLevel(level, [](int x, int y) { return std::sin(0.7f * float(x * y)) - 0.1f; });
  struct Case {
    unsigned last;
    std::vector<unsigned> iterations;
  };
  const Case cases[] = {{2, {4, 3, 5}}, {1, {2, 6, 9}}, {2, {3, 3, 0}}};
  for (const Case& c : cases) {
    Levels<float> expected = start;
    solveCoarseToFine(expected, f, 0, c.last, c.iterations);
    for (int threads : {1, 2, 8}) {
      Levels<float> u = start;
      solveCoarseToFineWithPoles(u, f, 0, c.last, c.iterations, PoleSweeps{}, threads);
      for (unsigned k = 0; k < 3; ++k)
        EXPECT_TRUE(test::sameBits(u[k], expected[k]))
            << "last " << c.last << ", level " << k << ", " << threads << " threads";
    }
  }

  // A pole level swept fewer times than the table holds, and as many, measuring: the sweeps one
  // by one with their own sweep numbers, every entry as they leave it, none past the count.
  // (A zero row mean would leave its entry unmeasured: the level starts away from 0.)
  Levels<float> start0 = panoramaGrid(6, 4, true, true), pf = panoramaGrid(6, 4, true, true);
  test::fillLevel(start0[0], [](int x, int y) { return 0.1f * float(x) + 0.37f * float(y) + 0.5f; });
  test::fillLevel(pf[0], [](int x, int y) { return 0.05f * float(x * y) - 0.2f; });
  const unsigned n = PoleTable::sweepsPerBand;
  for (unsigned count : {7u, n}) {
    Levels<float> u = start0, expected = start0;
    PoleTable table, reference;
    table.reset(1);
    reference.reset(1);
    for (unsigned i = 0; i < count; ++i)
      relaxPoissonWithPoles(expected[0], pf[0], 0, i, {&reference, true});
    solveCoarseToFineWithPoles(u, pf, 0, 0, {count}, {&table, true});
    EXPECT_TRUE(test::sameBits(u[0], expected[0])) << count << " sweeps";
    for (unsigned i = 0; i < n; ++i)
      for (PoleTable::Pole pole : {PoleTable::zenith, PoleTable::nadir}) {
        EXPECT_EQ(table.value(pole, 0, i) != 0.0, i < count) << count << " sweeps, sweep " << i;
        EXPECT_EQ(table.value(pole, 0, i), reference.value(pole, 0, i))
            << count << " sweeps, sweep " << i;
      }
  }
}

TEST(PoissonSolveTest, RefusesBeforeWriting) {
  Levels<float> u = grid(4, 4), f = grid(4, 4, std::vector<float>(16, 1.0f)), odd = grid(5, 4);
  EXPECT_THROW(solveCoarseToFine(u, f, 0, 0, {}), vigra::PreconditionViolation);
  EXPECT_THROW(solveCoarseToFine(u, f, 0, 1, {1, 1}), vigra::PreconditionViolation);
  EXPECT_THROW(relaxPoisson(u[0], odd[0]), vigra::PreconditionViolation);
  Levels<float> empty(1);
  EXPECT_THROW(solveCoarseToFine(empty, empty, 0, 0, {1}), vigra::PreconditionViolation);
  EXPECT_EQ(values(u[0], 4, 4), std::vector<float>(16, 0.0f));
}

TEST(PoleSweepTest, PoleRowsTakeThePoleAsNeighbourInDouble) {
  const int w = 6, h = 4;
  Levels<float> u = panoramaGrid(w, h, true, true), f = panoramaGrid(w, h, true, true);
  ASSERT_EQ(u[0].flags & (pyramidZenith | pyramidNadir), pyramidZenith | pyramidNadir);
  test::fillLevel(u[0], [](int x, int y) { return 0.1f * float(x) + 0.37f * float(y); });
  test::fillLevel(f[0], [](int x, int y) { return 0.01f * float(x * y) - 0.3f; });
  const Levels<float> before = u;
  const int n = int(u[0].xIndex.size());  // the wrap margins are part of the one block
  ASSERT_EQ(u[0].xRuns.size(), 1u);

  // Test-side: the mean of the first buffer row, and the top row's sweep with it, in double.
  double mean = 0.0;
  for (int c = 0; c < n; ++c) mean += before[0](c, 0);
  mean /= n;
  std::vector<float> top(static_cast<std::size_t>(n));
  for (int c = 0; c < n; ++c) {
    double s = mean + double(before[0](c, 1));
    int count = 2;
    if (c + 1 < n) s += before[0](c + 1, 0), ++count;
    if (c > 0) s += top[std::size_t(c - 1)], ++count;
    const double k = count == 3 ? double(0.33333334f) : 0.25;
    top[std::size_t(c)] = float((s - double(f[0](c, 0))) * k);
  }

  PoleTable table;
  table.reset(1);
  relaxPoissonWithPoles(u[0], f[0], 0, 3, PoleSweeps{&table, true});
  EXPECT_EQ(table.value(PoleTable::zenith, 0, 3), mean);
  EXPECT_NE(table.value(PoleTable::nadir, 0, 3), 0.0);
  EXPECT_EQ(table.value(PoleTable::zenith, 0, 2), 0.0);  // other sweeps untouched
  for (int c = 0; c < n; ++c) EXPECT_EQ(u[0](c, 0), top[std::size_t(c)]) << c;
}

TEST(PoleSweepTest, StoredValuesAndMissingEntries) {
  const int w = 5, h = 3;
  Levels<float> start = panoramaGrid(w, h, true, false), f = panoramaGrid(w, h, true, false);
  test::fillLevel(start[0], [](int x, int y) { return float(x + 2 * y); });
  const auto sweep = [&](PoleTable* table, bool measure, unsigned band, unsigned i) {
    Levels<float> u = start;
    relaxPoissonWithPoles(u[0], f[0], band, i, PoleSweeps{table, measure});
    return u;
  };
  // A stored entry is used whether measuring or not, and measuring keeps the first store.
  PoleTable stored;
  stored.reset(2);
  stored.storeFirst(PoleTable::zenith, 1, 0, 5.0);
  const Levels<float> withStored = sweep(&stored, true, 1, 0);
  EXPECT_EQ(stored.value(PoleTable::zenith, 1, 0), 5.0);
  EXPECT_TRUE(test::sameBits(sweep(&stored, false, 1, 0)[0], withStored[0]));
  EXPECT_EQ(stored.storeFirst(PoleTable::zenith, 1, 0, 7.0), 5.0);

  // The level's own row mean, stored nowhere: no table, an entry outside it (band or sweep),
  // an unmeasured entry while measuring is off. All the same as measuring into a new table.
  PoleTable fresh;
  fresh.reset(1);
  const Levels<float> own = sweep(&fresh, true, 0, 0);
  EXPECT_FALSE(test::sameBits(own[0], withStored[0]));
  PoleTable empty, unmeasured;
  unmeasured.reset(1);
  EXPECT_TRUE(test::sameBits(sweep(nullptr, true, 0, 0)[0], own[0]));
  EXPECT_TRUE(test::sameBits(sweep(&empty, true, 3, 0)[0], own[0]));
  EXPECT_TRUE(test::sameBits(sweep(&fresh, true, 0, 20)[0], own[0]));
  EXPECT_TRUE(test::sameBits(sweep(&unmeasured, false, 0, 0)[0], own[0]));
  EXPECT_EQ(empty.bands(), 0);
  EXPECT_EQ(unmeasured.value(PoleTable::zenith, 0, 0), 0.0);
}

TEST(PoleSweepTest, OnePixelHighAndWidePanoramas) {
  for (vigra::Diff2D size : {vigra::Diff2D(6, 1), vigra::Diff2D(1, 5), vigra::Diff2D(1, 1)}) {
    Levels<float> u = panoramaGrid(size.x, size.y, true, true), f = panoramaGrid(size.x, size.y, true, true);
    test::fillLevel(f[0], [](int x, int y) { return float(x - y); });
    PoleTable table;
    table.reset(1);
    for (unsigned i = 0; i < 3; ++i) relaxPoissonWithPoles(u[0], f[0], 0, i, {&table, true});
    for (int y = 0; y < u[0].height(); ++y)
      for (int x = 0; x < u[0].width(); ++x)
        EXPECT_TRUE(std::isfinite(u[0](x, y))) << size.x << "x" << size.y;
  }
}

TEST(WorkingPyramidTest, PlacedLikeTheSourceAndFilled) {
  const vigra::Diff2D size(30, 20);
  Levels<HalfRgb> source(3);
  ASSERT_TRUE(configurePreviewPyramid(source, PreviewGeometry{size, size, {4, 2}, {10, 8}}, false));
  std::vector<PyramidPreviewImageView<HalfRgb>> views = makePyramidViews(source);
  DoubleLevels d = makeDoublePyramidLike(views);
  FloatLevels f = makeFloatPyramidLike(source);
  ASSERT_EQ(d.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_TRUE(d[k].xIndex == source[k].xIndex);
    EXPECT_TRUE(std::equal(f[k].yRuns.begin(), f[k].yRuns.end(), source[k].yRuns.begin()));
  }
  fillPyramid(d, 1.0);
  for (const auto& level : d)
    for (int y = 0; y < level.height(); ++y)
      for (int x = 0; x < level.width(); ++x) ASSERT_EQ(level(x, y), 1.0);
}

}  // namespace
}  // namespace orx
