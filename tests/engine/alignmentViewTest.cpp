// The alignment view: shift scaling and the copy with its fallback to unshifted pixels.
#include "engine/render/alignmentView.h"
#include "tests/engine/engineFixture.h"

#include <gtest/gtest.h>

namespace orx {
namespace {

using test::Levels;

TEST(AlignmentViewTest, ShiftScalesPerLevelAndRoundsToNearest) {
  struct Case {
    int shift, level, finest, expected;
  };
  const Case cases[] = {
      {-27, 10, 100, -3},  // -2.7 rounds to -3, as 2.7 to 3
      {27, 10, 100, 3},
      {0, 10, 100, 0},
      {-5, 50, 100, -2},   // -2.5: halves round up
      {5, 50, 100, 3},     // 2.5
      {-5, 100, 100, -5},  // full size: every shift exact
      {-17, 100, 100, -17},
      {-1, 100, 100, -1},
  };
  for (const Case& c : cases) {
    const vigra::Diff2D s = scaledShift(c.shift, c.shift, vigra::Diff2D(c.level, c.level),
                                        vigra::Diff2D(c.finest, c.finest));
    EXPECT_EQ(s.x, c.expected) << c.shift << " at " << c.level;
    EXPECT_EQ(s.y, c.expected) << c.shift << " at " << c.level;
  }
}

struct AlignFixture : ::testing::Test {
  AlignFixture() {
    source = Levels<HalfRgb>(1 + pyramidLevelCount(size));
    configurePreviewPyramid(source, size, size, vigra::Diff2D(0, 0), size, true);
    for (auto& level : source)
      test::fillLevel(level, [&](int x, int y) {
        return HalfRgb(half(float(x)), half(float(y)), half(float(level.levelSize.x)));
      });
  }
  // The finest preview level of a window, after the alignment view with the given shift.
  PyramidPreviewImage<HalfRgb> render(int shiftX, int shiftY, bool shifted = true,
                                      vigra::Diff2D origin = vigra::Diff2D(4, 4),
                                      vigra::Diff2D window = vigra::Diff2D(8, 8)) {
    Levels<HalfRgb> preview;
    buildPreviewPyramid(preview, 3, PreviewGeometry{size, size, origin, window}, false);
    std::vector<AlignmentSource> sources(2);
    sources[1] = {&source, shiftX, shiftY};
    renderAlignmentView(sources, SourcePyramids<PyramidPreviewImage<HalfRgb>>{{1, &preview}},
                        shifted);
    EXPECT_EQ(float(test::at(preview.front(), 0, 0)[2]), float(preview.front().levelSize.x));
    return preview.back();
  }
  const vigra::Diff2D size{32, 24};
  Levels<HalfRgb> source;
};

// A position whose shifted source pixel is outside on either axis takes its own unshifted
// pixel, never one shifted on the other axis only.
TEST_F(AlignFixture, CopiesShiftedAndFallsBackOutsideTheSource) {
  // The loaders' pyramids keep wrap columns left and right: the shift may read into them.
  const IndexTable& xs = source.back().xIndex;
  const IndexTable& ys = source.back().yIndex;
  ASSERT_LT(xs.front(), 0);
  for (vigra::Diff2D shift : {vigra::Diff2D(3, -3), vigra::Diff2D(-5, 2)}) {
    PyramidPreviewImage<HalfRgb> level = render(shift.x, shift.y, true, vigra::Diff2D(0, 0), size);
    int fallbacks = 0;
    for (std::size_t r = 0; r < level.yIndex.size(); ++r)
      for (std::size_t c = 0; c < level.xIndex.size(); ++c) {
        const int x = level.xIndex[c], y = level.yIndex[r];
        const int mx = x - shift.x, my = y - shift.y;
        const bool inside = mx >= xs.front() && mx <= xs.back() && my >= ys.front() &&
                            my <= ys.back();
        fallbacks += !inside;
        ASSERT_EQ(float(level(int(c), int(r))[0]), float(inside ? mx : x)) << x << "," << y;
        ASSERT_EQ(float(level(int(c), int(r))[1]), float(inside ? my : y)) << x << "," << y;
      }
    EXPECT_GT(fallbacks, 0);
  }
}

TEST_F(AlignFixture, ZeroOrOversizedShiftCopiesUnshifted) {
  for (vigra::Diff2D shift : {vigra::Diff2D(0, 0), vigra::Diff2D(500, -500)}) {
    PyramidPreviewImage<HalfRgb> level = render(shift.x, shift.y);
    for (std::size_t c = 0; c < level.xIndex.size(); ++c)
      ASSERT_EQ(float(level(int(c), 0)[0]), float(level.xIndex[c]));
  }
  PyramidPreviewImage<HalfRgb> plain = render(3, 3, false);
  EXPECT_EQ(float(test::at(plain, 8, 8)[0]), 8.0f);
}

}  // namespace
}  // namespace orx
