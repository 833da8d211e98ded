/*
 * Tests reducePyramid, which fills each coarser level from the next finer one, in tiles spread
 * over the worker threads, and fills the side columns of every level. reducedWithoutTiles is the
 * serial reference: it calls fillSideColumns and reduceHalfLevel level by level, and results must
 * match it bit for bit. Other tests check tile sizes, constant images, and side columns that wrap
 * for a panorama or repeat the edge otherwise. They also check that the panorama switch only
 * reaches columns near the edges, and how one level, empty levels and a missing coarser buffer are
 * handled. TearDown puts the worker count back to the processor count.
 */
#include "pyramid/pyramidReduction.h"
#include "tests/scopedGlobals.h"

#include "tests/pyramid/levelFixture.h"
#include "base/paths.h"
#include "base/parallel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace orx;
using namespace orx::test;
using testing::HasSubstr;
using vigra::Diff2D;

namespace {

class PyramidReduction : public testing::Test {
 protected:
  void TearDown() override { setWorkerThreadCount(0); }
};

bool sameHalf(const HalfRgb& a, const HalfRgb& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The reduction without tiles or threads: each level from the whole next finer one.
HalfPyramid reducedWithoutTiles(HalfPyramid pyramid, bool wrap) {
  // The walk runs from the finest level at the back to the coarsest. Each level's side columns are
  // filled before the level is reduced, because the reduction reads across its edges. With a
  // single level the loop does not run.
  for (std::size_t i = pyramid.size() - 1; i > 0; --i) {
    fillSideColumns(pyramid[i], wrap);
    reduceHalfLevel(pyramid[i - 1], pyramid[i]);
  }
  fillSideColumns(pyramid[0], wrap);
  return pyramid;
}

}  // namespace

// Every case agrees with each side being the window side divided by the workers, rounded up and
// capped at 300. For example, 10 / 4 gives 3, 1000 / 3 gives 334 and is capped to 300, and 7 / 8
// gives 1.
TEST_F(PyramidReduction, TileSizes) {
  const struct {
    Diff2D window;
    int workers;
    Diff2D tile;
  } cases[] = {{{600, 400}, 4, {150, 100}},
               {{2000, 1000}, 2, {300, 300}},
               {{7, 5}, 8, {1, 1}},
               {{1000, 999}, 3, {300, 300}},
               {{10, 9}, 4, {3, 3}}};
  for (const auto& c : cases) EXPECT_EQ(reductionTileSize(c.window, c.workers), c.tile);
}

TEST_F(PyramidReduction, SameBitsForAnyWorkerCountAndAsWithoutTiles) {
  for (bool wrap : {false, true}) {
    // The sizes range from a single pixel to 700 x 650, which needs several tiles per level. The
    // seed follows the width, so each size gets its own random image.
    for (Diff2D size : {Diff2D(1, 1), Diff2D(7, 5), Diff2D(37, 23), Diff2D(700, 650)}) {
      const HalfPyramid image = randomImagePyramid(size, unsigned(size.x));
      const HalfPyramid expected = reducedWithoutTiles(image, wrap);
      for (int workers : {1, 2, 8}) {
        const orxtest::ScopedWorkerCount pinned(workers);
        HalfPyramid pyramid = image;
        reducePyramid(pyramid, wrap);
        for (std::size_t i = 0; i < pyramid.size(); ++i)
          EXPECT_TRUE(sameBits(pyramid[i], expected[i]))
              << size.x << "x" << size.y << " level " << i << " workers " << workers;
      }
    }
  }
}

// Every level, side columns included, must come out holding exactly the constant written into the
// finest level.
TEST_F(PyramidReduction, ConstantImageStaysConstant) {
  HalfPyramid pyramid = randomImagePyramid(Diff2D(53, 29), 3);
  HalfLevel& finest = pyramid.back();
  for (int y = 0; y < finest.height(); ++y)
    std::fill(finest.rowBegin(y), finest.rowEnd(y), HalfRgb(2.5f, -1.0f, 0.125f));
  reducePyramid(pyramid, false);
  for (const HalfLevel& level : pyramid)
    for (int y = 0; y < level.height(); ++y)
      for (int x = 0; x < level.width(); ++x)
        ASSERT_EQ(level(x, y), HalfRgb(2.5f, -1.0f, 0.125f)) << level.levelSize.x << " " << x;
}

TEST_F(PyramidReduction, SideColumnsWrapOrRepeatTheEdge) {
  for (bool pano : {false, true}) {
    HalfPyramid pyramid = randomImagePyramid(Diff2D(37, 23), 5);
    reducePyramid(pyramid, pano);
    for (const HalfLevel& level : pyramid) {
      const int w = level.levelSize.x;
      // Side columns are as wide as the level up to 10, matching the border width of the preview
      // levels.
      const int bx = std::min(w, 10);
      ASSERT_EQ(level.xIndex[0], -bx);
      for (int r = 0; r < level.height(); ++r)
        for (int i = 1; i <= bx; ++i) {
          // Left of the image, column -i copies column w - i when wrapping and column 0 otherwise.
          // Right of it, column w - 1 + i copies column i - 1 or column w - 1.
          EXPECT_TRUE(sameHalf(atColumn(level, -i, r), atColumn(level, pano ? w - i : 0, r)));
          EXPECT_TRUE(
              sameHalf(atColumn(level, w - 1 + i, r), atColumn(level, pano ? i - 1 : w - 1, r)));
        }
    }
  }
}

TEST_F(PyramidReduction, SwitchingPanoramaChangesOnlyColumnsNearTheEdges) {
  HalfPyramid plain = randomImagePyramid(Diff2D(90, 40), 9);
  HalfPyramid panorama = plain;
  reducePyramid(plain, false);
  reducePyramid(panorama, true);
  for (std::size_t i = 0; i + 1 < plain.size(); ++i) {
    const HalfLevel& a = plain[i];
    const int w = a.levelSize.x;
    int changedInside = 0, changedNearEdge = 0;
    for (int r = 0; r < a.height(); ++r)
      for (int x = 0; x < w; ++x) {
        // Each coarser step reaches one more column in from the edge (taps 2k-1 .. 2k+2).
        const bool nearEdge = x < 2 || x >= w - 2;
        const bool changed = !sameHalf(atColumn(a, x, r), atColumn(panorama[i], x, r));
        (nearEdge ? changedNearEdge : changedInside) += changed;
      }
    EXPECT_EQ(changedInside, 0) << "level " << i;
    EXPECT_GT(changedNearEdge, 0) << "level " << i;
  }
  EXPECT_FALSE(sameBits(plain.back(), panorama.back()));  // side columns differ
}

TEST_F(PyramidReduction, OneLevelEmptyFinestAndMissingBuffers) {
  HalfPyramid one = randomImagePyramid(Diff2D(4, 3), 1);
  ASSERT_EQ(one.size(), 1u);
  reducePyramid(one, true);
  // With width 4 and wrapping, column -1 must copy column 3 even on a pyramid of one level.
  EXPECT_TRUE(sameHalf(atColumn(one[0], -1, 2), atColumn(one[0], 3, 2)));

  HalfPyramid empty(3);
  EXPECT_NO_THROW(reducePyramid(empty, true));

  // A coarser level whose buffer is emptied must raise a precondition violation that names the
  // problem, rather than being written.
  HalfPyramid holes = randomImagePyramid(Diff2D(40, 40), 2);
  holes[1].resizeBuffer(Diff2D(0, 0));
  try {
    reducePyramid(holes, true);
    ADD_FAILURE() << "no exception";
  } catch (const vigra::PreconditionViolation& e) {
    EXPECT_THAT(e.what(), HasSubstr("reducePyramid(): a coarser level holds no pixels"));
  }
}
