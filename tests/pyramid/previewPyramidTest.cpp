/*
 * Tests the preview pyramid helpers: halving sizes, counting levels, estimating bytes, building
 * levels from a PreviewGeometry in three modes, placing borders, wrap rectangles and flags,
 * finding levels, and filling levels and views in parallel. The fixture keeps a wrap switch and a
 * flag word that setSwitches sets together through previewPyramidFlags. SetUp and TearDown both
 * clear them, so no test starts with another's switches. The helpers sizes and chain turn a
 * pyramid into its level sizes and build the expected chain, so most tests compare whole size
 * lists, coarsest first.
 */
#include "base/parallel.h"
#include "tests/scopedGlobals.h"
#include "pyramid/previewPyramid.h"

#include "tests/pyramid/levelFixture.h"

#include <gtest/gtest.h>

using namespace orx;
using namespace orx::test;
using vigra::Diff2D;

namespace {

class PreviewPyramid : public testing::Test {
 protected:
  void SetUp() override { setSwitches(false, false, false); }
  void TearDown() override { setSwitches(false, false, false); }
  // wrap follows the panorama switch alone, while flags combines all three switches, so callers
  // pass both to the placement calls.
  void setSwitches(bool pano, bool zenith, bool nadir) {
    wrap = pano;
    flags = previewPyramidFlags(pano, zenith, nadir);
  }
  bool wrap = false;  // the panorama switches the placements are given
  int flags = pyramidPlain;
  template <class Pyramid>
  static std::vector<Diff2D> sizes(const Pyramid& pyramid) {
    std::vector<Diff2D> s;
    for (const auto& level : pyramid) s.push_back(level.levelSize);
    return s;
  }
  // Builds the chain by halving the front entry and prepending the result until the front equals
  // `to`, which puts the coarsest size first. `to` must lie on the halving chain of `from` or the
  // loop never ends. For example, chain({1000, 750}, {4, 3}) yields 9 sizes: 4 x 3, 8 x 6, 16 x
  // 12, 32 x 24, 63 x 47, 125 x 94, 250 x 188, 500 x 375, 1000 x 750.
  static std::vector<Diff2D> chain(Diff2D from, Diff2D to) {
    std::vector<Diff2D> s{from};
    while (s.front() != to) s.insert(s.begin(), halveSize(s.front()));
    return s;
  }
};

}  // namespace

// halveSize rounds up, so 7 becomes 4 and a side of 1 stays 1.
TEST_F(PreviewPyramid, HalvingAndLevelCounts) {
  int w = 7, h = 1;
  halveSize(w, h);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 1);
  // The longest side an int holds halves without overflow.
  EXPECT_EQ(halveSize(Diff2D(2147483647, 2147483646)), Diff2D(1073741824, 1073741823));
  // The counts agree with halving until the shorter side is 4 or less. 5 x 5 halves once, to 3 x
  // 3. 4 x 4 never halves. 3000 takes 10 steps to reach 3, and 750 takes 8.
  const struct {
    Diff2D size;
    int count;
  } cases[] = {{{5, 5}, 1},        {{4, 4}, 0},      {{1, 1}, 0},
               {{4000, 3000}, 10}, {{1000, 750}, 8}, {{9, 100}, 2},
               {{2147483647, 2147483647}, 29}};
  for (const auto& c : cases)
    EXPECT_EQ(pyramidLevelCount(c.size), c.count) << c.size.x << "x" << c.size.y;
}

// The estimate the loaders compare with the memory budget: 3 x 2 has one level of
// (3 + 12) x (2 + 4) pixels; 46340 x 46340 half RGB needs about 17 GB; sizes whose bytes pass
// 64 bits give the largest figure.
TEST_F(PreviewPyramid, FullPyramidBytesCountEveryLevelWithItsMargins) {
  EXPECT_EQ(fullPyramidBytes(Diff2D(3, 2), 6), 15u * 6u * 6u);
  const std::uint64_t huge = fullPyramidBytes(Diff2D(46340, 46340), 6);
  // Every level after the finest holds a quarter of the one before it, so the sum tends to 4/3 of
  // the finest level's bytes. Margins add less than 1 % at this size.
  EXPECT_NEAR(double(huge) / (6.0 * 46340 * 46340 * 4 / 3), 1.0, 0.01);
  EXPECT_EQ(fullPyramidBytes(Diff2D(2147483647, 2147483647), 6), UINT64_MAX);  // saturates
}

// The geometry fields are full size, reference size, origin and window, in that order. Mode 3
// builds from the full size, mode 2 from the reference size, and mode 1 builds the reference level
// alone.
TEST_F(PreviewPyramid, ModesGiveTheirLevels) {
  const PreviewGeometry g{{4000, 3000}, {1000, 750}, {100, 50}, {300, 200}};
  std::vector<PyramidPreviewImage<float>> pyramid;
  ASSERT_TRUE(buildPreviewPyramid(pyramid, 3, g, wrap));
  EXPECT_EQ(sizes(pyramid), chain({4000, 3000}, {4, 3}));  // 11 levels
  // The base level is the one whose size equals the reference size: 1000 x 750 sits at index 8 of
  // the 11-level chain.
  EXPECT_EQ(findBaseLevel(pyramid) - pyramid.begin(), 8);  // 1000 x 750
  for (const auto& level : pyramid) {
    EXPECT_EQ(level.refSize, Diff2D(1000, 750));
    EXPECT_EQ(level.origin, Diff2D(100, 50));
    EXPECT_EQ(level.window, Diff2D(300, 200));
  }
  pyramid.clear();
  ASSERT_TRUE(buildPreviewPyramid(pyramid, 2, g, wrap));
  EXPECT_EQ(sizes(pyramid), chain({1000, 750}, {4, 3}));  // 9 levels
  pyramid.clear();
  ASSERT_TRUE(buildPreviewPyramid(pyramid, 1, g, wrap));
  EXPECT_EQ(sizes(pyramid), std::vector<Diff2D>{Diff2D(1000, 750)});

  // 5 x 5 halves once (see the level counts), so even mode 3 gives only two levels.
  std::vector<PyramidPreviewImage<MaskValue>> small;
  ASSERT_TRUE(buildPreviewPyramid(small, 3, PreviewGeometry{{5, 5}, {5, 5}, {0, 0}, {5, 5}}, wrap));
  EXPECT_EQ(sizes(small), std::vector<Diff2D>({{3, 3}, {5, 5}}));
}

// A border is as wide as the level side up to 10 pixels on each side. Levels of 20 and 10
// therefore get 10, and a level of 5 gets 5.
TEST_F(PreviewPyramid, BordersWrapAndFlags) {
  std::vector<PyramidPreviewImage<float>> pyramid(3);
  ASSERT_TRUE(configurePreviewPyramid(pyramid, {20, 20}, {20, 20}, {0, 0}, {20, 20}, false));
  EXPECT_EQ(pyramid[2].borderRect, (IntRect{-10, -10, 10, 10}));
  EXPECT_EQ(pyramid[1].borderRect, (IntRect{-10, -10, 10, 10}));
  EXPECT_EQ(pyramid[0].levelSize, Diff2D(5, 5));
  EXPECT_EQ(pyramid[0].borderRect, (IntRect{-5, -5, 5, 5}));
  EXPECT_EQ(pyramid[2].wrapRect, IntRect{});
  EXPECT_EQ(pyramid[2].flags, pyramidPlain);
  std::vector<PyramidPreviewImage<float>> seven(1);
  ASSERT_TRUE(configurePreviewPyramid(seven, {7, 3}, {7, 3}, {0, 0}, {7, 3}, true));
  EXPECT_EQ(seven[0].borderRect, (IntRect{-7, -3, 7, 3}));
  // A wrapped level only wraps horizontally; its wrap rectangle has zero height.
  EXPECT_EQ(seven[0].wrapRect, (IntRect{-7, 0, 7, 0}));

  // Flags follow the switches, not the wrap argument; the whole-image window keeps poles.
  const struct {
    bool pano, zenith, nadir;
    int flags;
  } cases[] = {{false, true, true, 2}, {true, true, true, 28}, {true, false, true, 20}};
  for (const auto& c : cases) {
    setSwitches(c.pano, c.zenith, c.nadir);
    ASSERT_TRUE(
        configurePreviewPyramid(pyramid, {20, 20}, {20, 20}, {0, 0}, {20, 20}, false, flags));
    EXPECT_EQ(pyramid[2].flags, c.flags);
    ASSERT_TRUE(configurePreviewPyramid(
        pyramid, PreviewGeometry{{20, 20}, {20, 20}, {0, 0}, {20, 20}}, wrap, flags));
    EXPECT_EQ(pyramid[2].wrapRect, c.pano ? (IntRect{-10, 0, 10, 0}) : IntRect{});
  }
}

// Rebuilding in mode 3 after mode 2 lengthens the chain from 9 to 11 levels. Levels whose size is
// already on the new chain keep their buffers.
TEST_F(PreviewPyramid, PlacedLevelsKeepTheirSizesOnTheNewChain) {
  const PreviewGeometry g{{4000, 3000}, {1000, 750}, {0, 0}, {1000, 750}};
  std::vector<PyramidPreviewImage<float>> pyramid;
  ASSERT_TRUE(buildPreviewPyramid(pyramid, 2, g, wrap));
  const float* coarsest = pyramid[0].data();
  ASSERT_TRUE(buildPreviewPyramid(pyramid, 3, g, wrap));  // 9 -> 11 levels
  EXPECT_EQ(sizes(pyramid), chain({4000, 3000}, {4, 3}));
  EXPECT_EQ(pyramid[0].data(), coarsest);  // kept, buffer and all

  // An all-zero geometry empties every level; the next placement starts from scratch.
  ASSERT_TRUE(configurePreviewPyramid(pyramid, PreviewGeometry{}, wrap));
  for (const auto& level : pyramid) {
    EXPECT_EQ(level.levelSize, Diff2D(0, 0));
    EXPECT_EQ(level.data(), nullptr);
  }
  // Placing 40 x 40 on the 11 emptied levels halves 40, 20, 10, 5, 3, 2, 1. The four coarser
  // levels then stay at 1 x 1.
  ASSERT_TRUE(configurePreviewPyramid(pyramid, {40, 40}, {40, 40}, {0, 0}, {40, 40}, false));
  EXPECT_EQ(pyramid.back().levelSize, Diff2D(40, 40));
  EXPECT_EQ(pyramid.front().levelSize, Diff2D(1, 1));
}

TEST_F(PreviewPyramid, PlacementsTheWalkCannotMeetAreRejected) {
  std::vector<PyramidPreviewImage<float>> pyramid(2);
  // Two levels placed at 100 give 50 x 50 and 100 x 100.
  ASSERT_TRUE(configurePreviewPyramid(pyramid, {100, 100}, {100, 100}, {0, 0}, {100, 100}, false));
  // The finest level takes the reference size 77, but 50 x 50 lies on no chain from 77.
  EXPECT_FALSE(configurePreviewPyramid(pyramid, {77, 77}, {77, 77}, {0, 0}, {77, 77}, false));
  EXPECT_EQ(pyramid[1].levelSize, Diff2D(100, 100));  // nothing placed
  // A negative window width fails; so does an origin of 60 with a width of 50, which ends past the
  // 100 pixel side. The origin stays at 0 either way.
  EXPECT_FALSE(configurePreviewPyramid(pyramid, {100, 100}, {100, 100}, {10, 0}, {-5, 10}, false));
  EXPECT_FALSE(configurePreviewPyramid(pyramid, {100, 100}, {100, 100}, {60, 0}, {50, 10}, false));
  EXPECT_EQ(pyramid[1].origin, Diff2D(0, 0));
}

TEST_F(PreviewPyramid, BaseLevelAndLevelsOfEqualSize) {
  std::vector<PyramidPreviewImage<float>> pyramid;
  ASSERT_TRUE(buildPreviewPyramid(pyramid, 3,
                                  PreviewGeometry{{4000, 3000}, {1200, 900}, {0, 0}, {10, 10}},
                                  wrap));
  // The chain from 4000 x 3000 runs through 2000 x 1500 and 1000 x 750, never through 1200 x 900,
  // so no base level is found.
  EXPECT_EQ(findBaseLevel(pyramid), pyramid.end());  // 1200 x 900 is not on the chain

  std::vector<PyramidPreviewImage<MaskValue>> mask;
  ASSERT_TRUE(
      buildPreviewPyramid(mask, 2, PreviewGeometry{{4000, 3000}, {1000, 750}, {0, 0}, {10, 10}},
                          wrap));
  std::vector<PyramidPreviewImage<float>> full;
  ASSERT_TRUE(
      buildPreviewPyramid(full, 3, PreviewGeometry{{4000, 3000}, {1000, 750}, {0, 0}, {10, 10}},
                          wrap));
  // Both pyramids end in the same coarse levels, so mask[3] and full[3] are both 32 x 24. full[10]
  // is 4000 x 3000, which the mode 2 mask never reaches.
  EXPECT_EQ(findLevelOfSize(full, mask[3]) - full.begin(), 3);
  EXPECT_EQ(findLevelOfSize(mask, full[10]), mask.end());
}

// Rows are filled in parallel: with 1, 2 or 8 workers every pixel of every level, borders
// and spare room included, takes the value.
TEST_F(PreviewPyramid, FillReachesEveryPixelWithAnyWorkerCount) {
  // Each worker count writes a new value, so a pixel missed in one round would still hold the
  // previous round's value and fail the check.
  std::vector<PyramidPreviewImage<float>> pyramid(4);
  ASSERT_TRUE(configurePreviewPyramid(pyramid, {53, 37}, {53, 37}, {0, 0}, {53, 37}, true));
  float value = 1.0f;
  for (int threads : {1, 2, 8}) {
    const orxtest::ScopedWorkerCount pinned(threads);
    fillPyramid(pyramid, value);
    for (const PyramidPreviewImage<float>& level : pyramid)
      for (int y = 0; y < level.height(); ++y)
        for (const float* p = level.rowBegin(y); p != level.rowEnd(y); ++p)
          ASSERT_EQ(*p, value) << threads << " workers, row " << y;
    value += 1.0f;
  }
  setWorkerThreadCount(0);
}

TEST_F(PreviewPyramid, ViewsShareTheLevelsAndFillReachesEveryPixel) {
  std::vector<PyramidPreviewImage<float>> pyramid(3);
  ASSERT_TRUE(configurePreviewPyramid(pyramid, {40, 30}, {40, 30}, {0, 0}, {40, 30}, true));
  // A view points at its level's buffer and shares the level's column index table; an unplaced
  // level gives a view with null data.
  std::vector<PyramidPreviewImageView<float>> views = makePyramidViews(pyramid);
  ASSERT_EQ(views.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(views[i].data(), pyramid[i].data());
    EXPECT_EQ(views[i].source(), &pyramid[i]);
    EXPECT_EQ(toVector(views[i].xIndex), toVector(pyramid[i].xIndex));
  }
  std::vector<PyramidPreviewImage<float>> unplaced(1);
  EXPECT_EQ(makePyramidViews(unplaced)[0].data(), nullptr);

  fillPyramid(pyramid, 2.0f);
  // Placing the views on a 5 x 5 window at 10, 10 shrinks what each view covers. Filling the views
  // then writes only inside each view's own area, and leaves the 2.0 filled earlier everywhere
  // else.
  ASSERT_TRUE(configurePreviewViewPyramid(views, {40, 30}, {40, 30}, {10, 10}, {5, 5}, true));
  fillPyramid(views, -1.0f);
  for (int i = 0; i < 3; ++i) {
    const PyramidPreviewImage<float>& level = pyramid[i];
    int changed = 0;
    for (int y = 0; y < level.height(); ++y)
      for (int x = 0; x < level.width(); ++x) {
        ASSERT_TRUE(level(x, y) == 2.0f || level(x, y) == -1.0f);
        changed += level(x, y) == -1.0f;
      }
    const IntRect own = views[i].ownArea();  // a view leaves its borders to its neighbours
    EXPECT_EQ(changed, (own.x1 - own.x0) * (own.y1 - own.y0)) << i;
    EXPECT_LT(changed, views[i].width() * views[i].height()) << i;
  }
}
