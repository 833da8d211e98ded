/*
 * Checks how LevelGeometry::buildIndexTables, called directly or through the placeAxis fixture,
 * fills the x and y index tables, the runs of consecutive coordinates, the borders and the pole
 * flags. Worked placements pin exact tables, including a level finer than its reference, where the
 * tables have gaps. Random trials check the invariants any placement must keep. The last tests
 * cover a one-pixel level, an unplaced level (level width zero) that clears everything,
 * copyGeometry from a default geometry, and invalid placements that throw
 * vigra::PreconditionViolation and leave the previous geometry untouched.
 */
#include "pyramid/LevelGeometry.h"

#include "tests/pyramid/levelFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace orx;
using namespace orx::test;
using vigra::Diff2D;

namespace {

// Takes `a` by value, so the caller's vector is left as it was, and returns it with `b` appended.
std::vector<int> concat(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

TEST(LevelGeometry, IndexTablesOfTheWorkedPlacements) {
  // 375 376 377 379 ... 395 396 397: runs of three, the lone 399 before 400 dropped.
  std::vector<int> tail;
  // The loop runs b = 376, 380, ..., 396, giving six triples (375 376 377, 379 380 381, ..., 395
  // 396 397). That is 18 entries, matching the six runs {0,3} .. {15,18}.
  for (int b = 376; b <= 396; b += 4) tail = concat(tail, {b - 1, b, b + 1});
  // L is the level size and R the reference size. origin and window place the window along x on
  // the reference. The runs are [first, end) positions into the index table, not coordinates.
  const struct {
    const char* name;
    int L, R, origin, window;
    int borderLo, borderHi;
    std::vector<int> index;
    std::vector<IndexRun> runs;
  } cases[] = {
      {"whole level", 100, 100, 0, 100, 0, 0, countingFrom(0, 100), {{0, 100}}},
      {"inner window", 100, 100, 10, 50, -10, 10, countingFrom(0, 70), {{0, 70}}},
      {"coarser level", 50, 100, 10, 50, -5, 10, countingFrom(0, 40), {{0, 40}}},
      {"finer level, left",
       400,
       100,
       0,
       3,
       0,
       10,
       {0, 1, 3, 4, 5, 7, 8, 9, 11, 12, 13, 15, 16, 17, 19, 20, 21, 23, 24},
       {{0, 2}, {2, 5}, {5, 8}, {8, 11}, {11, 14}, {14, 17}, {17, 19}}},
      {"finer level, right",
       400,
       100,
       97,
       3,
       -10,
       0,
       tail,
       {{0, 3}, {3, 6}, {6, 9}, {9, 12}, {12, 15}, {15, 18}}},
      {"empty window", 100, 100, 0, 0, 0, 10, countingFrom(0, 10), {{0, 10}}},
  };
  for (const auto& c : cases) {
    LevelGeometry g;
    // Defaults apply: no wrap margin and plain flags; the y axis is a single row.
    placeAxis(g, c.L, c.R, c.origin, c.window);
    EXPECT_EQ(g.borderLo.x, c.borderLo) << c.name;
    EXPECT_EQ(g.borderHi.x, c.borderHi) << c.name;
    EXPECT_EQ(toVector(g.xIndex), c.index) << c.name;
    EXPECT_EQ(toVector(g.xRuns), c.runs) << c.name;
  }
}

TEST(LevelGeometry, PanoramaBordersAndPoleFlags) {
  // All three flags go in; the expected flags show which pole flags survive the y border walks.
  const int allFlags = pyramidWrap | pyramidZenith | pyramidNadir;
  const struct {
    int originY, windowY;
    std::vector<int> yIndex;
    int flags;
  } cases[] = {
      {0, 50, countingFrom(0, 50), allFlags},       // both walks stop at an edge
      {20, 10, countingFrom(10, 40), pyramidWrap},  // full borders both ways
      {10, 10, countingFrom(0, 30), pyramidWrap},   // ten rows up end on row 0: still cleared
  };
  for (const auto& c : cases) {
    LevelGeometry g;
    // Arguments are reference size, window origin, window size, level size, border rect, wrap
    // rect, sample radius and flags. The wrap rect widens x by 10 columns on each side but leaves
    // y alone.
    g.buildIndexTables(Diff2D(100, 50), Diff2D(0, c.originY), Diff2D(100, c.windowY),
                       Diff2D(100, 50), IntRect{-10, -10, 10, 10}, IntRect{-10, 0, 10, 0},
                       Diff2D(1, 1), allFlags);
    // With the wrap margin the x table runs from -10 to 109 as one unbroken run of 120 entries.
    EXPECT_EQ(toVector(g.xIndex), countingFrom(-10, 110));
    EXPECT_EQ(toVector(g.xRuns), std::vector<IndexRun>({{0, 120}}));
    EXPECT_EQ(g.borderLo.x, -10);
    EXPECT_EQ(g.borderHi.x, 10);
    EXPECT_EQ(toVector(g.yIndex), c.yIndex) << c.originY;
    EXPECT_EQ(g.flags, c.flags) << c.originY;
  }
}

// Any placement: strictly increasing coordinates inside the allowed range, cut into runs of
// consecutive coordinates, holding every coordinate within radius 1 of a window sample up to
// the base of the sample one past the window, and at most ten border entries either side.
TEST(LevelGeometry, TablesHoldEveryWindowCoordinateForRandomPlacements) {
  // The fixed seed makes the 400 trials repeat exactly.
  std::mt19937 random(7);
  for (int trial = 0; trial < 400; ++trial) {
    const int R = 1 + int(random() % 300);
    // Odd trials allow levels up to 900, finer than the reference. Even trials keep L at or below
    // R.
    const int L = 1 + int(random() % (trial % 2 ? 900 : R));
    const int window = int(random() % (R + 1));
    // window lies in [0, R] and origin in [0, R - window], so the window always ends inside the
    // reference.
    const int origin = int(random() % (R - window + 1));
    const bool wrap = random() % 2;
    LevelGeometry g;
    placeAxis(g, L, R, origin, window, wrap);
    const std::vector<int> index = toVector(g.xIndex);
    // This is the same border count that placeAxis passes. With wrap, coordinates may reach b past
    // either end of the level.
    const int b = std::min(L, 10);
    const int lo = wrap ? -b : 0, hi = wrap ? L + b : L;
    ASSERT_FALSE(index.empty()) << L << "/" << R;
    for (std::size_t i = 1; i < index.size(); ++i) ASSERT_LT(index[i - 1], index[i]);
    EXPECT_GE(index.front(), lo);
    EXPECT_LT(index.back(), hi);
    int length = 0;
    // The runs must tile the positions 0 .. size with no gap or overlap, and each run must hold
    // consecutive coordinates.
    for (const IndexRun& run : g.xRuns) {
      EXPECT_EQ(run.first, length);
      length = run.end;
      for (int i = run.first + 1; i < run.end; ++i) EXPECT_EQ(index[i], index[i - 1] + 1);
    }
    EXPECT_EQ(length, int(index.size()));
    // Coordinates at or past the base of sample origin + window are not required. For L = 400, R =
    // 100, origin 0 and window 3, end is 12, and the last sample (base 8) requires only 7, 8 and
    // 9.
    const int end = int(std::floor(double(origin + window) * L / R));
    for (int s = origin; s < origin + window; ++s) {
      const int base = int(std::floor(double(s) * L / R));
      for (int x = std::max(base - 1, lo); x <= std::min({base + 1, hi - 1, end - 1}); ++x)
        EXPECT_TRUE(std::binary_search(index.begin(), index.end(), x))
            << L << "/" << R << " origin " << origin << " window " << window << " x " << x;
    }
    // No more than ten border entries may lie on either side.
    EXPECT_GE(g.borderLo.x, -10);
    EXPECT_LE(g.borderHi.x, 10);
  }
}

// A 1 x 1 level with a border rect of one entry per side still has just coordinate 0 on each axis,
// in one run.
TEST(LevelGeometry, SinglePixelLevelKeepsItsOneEntry) {
  LevelGeometry g;
  g.buildIndexTables(Diff2D(1, 1), Diff2D(0, 0), Diff2D(1, 1), Diff2D(1, 1), IntRect{-1, -1, 1, 1},
                     IntRect{}, Diff2D(1, 1), pyramidPlain);
  EXPECT_EQ(toVector(g.xIndex), std::vector<int>{0});
  EXPECT_EQ(toVector(g.yIndex), std::vector<int>{0});
  EXPECT_EQ(toVector(g.xRuns), std::vector<IndexRun>({{0, 1}}));
}

// A level width of 0 marks the level as unplaced: buildIndexTables empties all four tables and
// zeroes both borders, even after an earlier placement.
TEST(LevelGeometry, UnplacedLevelAndCopyFromIt) {
  LevelGeometry g;
  placeAxis(g, 100, 100, 10, 50);
  g.buildIndexTables(Diff2D(100, 100), Diff2D(5, 5), Diff2D(50, 50), Diff2D(0, 100),
                     IntRect{-10, -10, 10, 10}, IntRect{-10, 0, 10, 0}, Diff2D(1, 1), 2);
  EXPECT_TRUE(g.xIndex.empty() && g.yIndex.empty() && g.xRuns.empty() && g.yRuns.empty());
  EXPECT_EQ(g.borderLo, Diff2D(0, 0));
  EXPECT_EQ(g.borderHi, Diff2D(0, 0));

  LevelGeometry placed;
  placeAxis(placed, 100, 100, 10, 50);
  // Copying from a default geometry clears the runs and the level size but, as checked below,
  // keeps the index tables.
  placed.copyGeometry(LevelGeometry());
  EXPECT_TRUE(placed.xRuns.empty());
  EXPECT_TRUE(placed.yRuns.empty());
  EXPECT_EQ(toVector(placed.xIndex), countingFrom(0, 70));  // tables stay
  EXPECT_EQ(placed.levelSize, Diff2D(0, 0));
}

// Each case breaks one bound: a negative size, a window past the reference, a negative origin, a
// zero reference or a level without rows.
TEST(LevelGeometry, PlacementsOutsideTheBoundsAreRejected) {
  const struct {
    const char* name;
    Diff2D ref, origin, window, level;
  } cases[] = {
      {"negative window", {100, 100}, {10, 0}, {-5, 100}, {100, 100}},
      {"window past the reference", {100, 100}, {60, 0}, {50, 100}, {100, 100}},
      {"negative origin", {100, 100}, {0, -1}, {100, 50}, {100, 100}},
      {"zero reference", {0, 100}, {0, 0}, {0, 100}, {100, 100}},
      {"level without rows", {100, 100}, {0, 0}, {100, 100}, {100, 0}},
  };
  for (const auto& c : cases) {
    LevelGeometry g;
    // The valid placement made first shows whether a rejected call changed any member before
    // throwing.
    placeAxis(g, 100, 100, 10, 50);
    EXPECT_THROW(g.buildIndexTables(c.ref, c.origin, c.window, c.level, IntRect{-10, -10, 10, 10},
                                    IntRect{}, Diff2D(1, 1), 2),
                 vigra::PreconditionViolation)
        << c.name;
    EXPECT_EQ(toVector(g.xIndex), countingFrom(0, 70)) << c.name;  // left as it was
    EXPECT_EQ(g.origin.x, 10) << c.name;
  }
}
