// The scrolling copy: overlapping moves in one buffer, side flags, and a destination smaller
// than the source.
#include "engine/render/copyPreviewRegions.h"
#include "tests/engine/engineFixture.h"

#include <gtest/gtest.h>

namespace orx {
namespace {

using test::Levels;

// A pipeline of one-level pyramids over a 40 x 1 image, window of 10 at `origin`.
struct Pipeline {
  // Gives each pyramid one level, so place() and viewsOf() set up a single level each; `images`
  // sets how many source image pyramids there are, and it may be zero.
  explicit Pipeline(int images) {
    set.images.resize(std::size_t(images));
    for (auto& p : set.images) p.resize(1);
    set.hdr.resize(1);
    set.mask.resize(1);
    set.luminance.resize(1);
    set.toneMapped.resize(1);
    set.output.resize(1);
  }
  // Sets up every pyramid, the source images included, for a 40 x 1 full image with the window
  // starting at column `origin`; place(13, 14) gives a window over columns 13 to 26.
  void place(int origin, int window = 10) {
    const vigra::Diff2D size(40, 1);
    auto put = [&](auto& pyramid) {
      configurePreviewPyramid(pyramid, size, size, vigra::Diff2D(origin, 0),
                              vigra::Diff2D(window, 1), false);
    };
    for (auto& p : set.images) put(p);
    put(set.hdr);
    put(set.mask);
    put(set.luminance);
    put(set.toneMapped);
    put(set.output);
  }
  PipelinePyramids set;
};

// Views over one pyramid, set up like place() but with their own origin and window, so two views
// can point into the same buffer at different offsets.
template <class T>
std::vector<PyramidPreviewImageView<T>> viewsAt(std::vector<PyramidPreviewImage<T>>& source,
                                                int origin, int window = 10) {
  std::vector<PyramidPreviewImageView<T>> v = makePyramidViews(source);
  configurePreviewViewPyramid(v, vigra::Diff2D(40, 1), vigra::Diff2D(40, 1),
                              vigra::Diff2D(origin, 0), vigra::Diff2D(window, 1), false);
  return v;
}

// Builds views for every pyramid in the set, so a copy between two such results covers each
// pyramid kind.
PipelineViews viewsOf(PipelinePyramids& p, int origin, int window = 10) {
  PipelineViews v;
  for (auto& image : p.images) v.images.push_back(viewsAt(image, origin, window));
  v.hdr = viewsAt(p.hdr, origin, window);
  v.mask = viewsAt(p.mask, origin, window);
  v.luminance = viewsAt(p.luminance, origin, window);
  v.toneMapped = viewsAt(p.toneMapped, origin, window);
  v.output = viewsAt(p.output, origin, window);
  return v;
}

TEST(CopyPreviewRegionsTest, OverlappingMoveNeedsTheRightColumnOrder) {
  // Each copy order gets a fresh buffer, because the left-to-right pass overwrites its own source.
  for (bool leftToRight : {false, true}) {
    Pipeline p(1);
    p.place(13, 14);  // a buffer wide enough for both views
    for (int c = 0; c < p.set.luminance[0].width(); ++c) p.set.luminance[0](c, 0) = float(c);
    // Both views share one buffer; the destination starts 3 columns right of the source.
    PipelineViews from = viewsOf(p.set, 13, 10);
    PipelineViews to = viewsOf(p.set, 16, 10);
    // The offset in elements between the two views' first columns is 16 - 13 = 3.
    const int first = int(to.luminance[0].data() - from.luminance[0].data());
    ASSERT_EQ(first, 3);
    copyPreviewRegions(from, to, true, leftToRight, CopySides{});
    const int n = int(from.luminance[0].xIndex.size());
    bool intact = true;
    // Left to right, writing destination column 0 overwrites source column 3 before it is read, so
    // to(3) later gets the old value of column 0; only right to left reproduces the source.
    for (int c = 0; c < n; ++c) intact = intact && to.luminance[0](c, 0) == float(c);
    EXPECT_EQ(intact, !leftToRight) << "left to right " << leftToRight;
  }
}

TEST(CopyPreviewRegionsTest, SidesLimitTheRegionAndEveryPyramidIsCopied) {
  // Each side has two source images, so the check on images[1] shows the copy goes past the first
  // image.
  Pipeline a(2), b(2);
  a.place(15);
  b.place(15);
  PipelineViews from = viewsOf(a.set, 15), to = viewsOf(b.set, 15);
  for (auto& image : from.images) test::fillLevel(image[0], [](int, int) { return HalfRgb(half(1.f), half(1.f), half(1.f)); });
  test::fillLevel(from.hdr[0], [](int, int) { return FloatRgb(2, 2, 2); });
  test::fillLevel(from.mask[0], [](int, int) { return MaskValue(3); });
  test::fillLevel(from.luminance[0], [](int x, int) { return float(x); });
  test::fillLevel(from.toneMapped[0], [](int, int) { return 5.0f; });
  test::fillLevel(from.output[0], [](int, int) { return FloatRgb(6, 6, 6); });
  // Only the first side flag is set; the loop below expects the destination's left border columns
  // to stay 0 and every other column to get the source value.
  copyPreviewRegions(from, to, true, true, CopySides{true, false, false, false});
  const PyramidPreviewImageView<float>& lum = to.luminance[0];
  // Makes sure a left border exists, so the border check below is not empty.
  ASSERT_LT(lum.borderLo.x, 0);
  for (std::size_t c = 0; c < lum.xIndex.size(); ++c) {
    const bool inLeftBorder = int(c) < -lum.borderLo.x;
    EXPECT_EQ(lum(int(c), 0), inLeftBorder ? 0.0f : float(lum.xIndex[c])) << c;
  }
  // The last column lies outside the left border, so each other pyramid kind must hold its source
  // constant there.
  const int last = int(lum.xIndex.size()) - 1;
  EXPECT_EQ(float(to.images[1][0](last, 0)[0]), 1.0f);
  EXPECT_EQ(to.hdr[0](last, 0), FloatRgb(2, 2, 2));
  EXPECT_EQ(to.mask[0](last, 0), MaskValue(3));
  EXPECT_EQ(to.toneMapped[0](last, 0), 5.0f);
  EXPECT_EQ(to.output[0](last, 0), FloatRgb(6, 6, 6));
}

TEST(CopyPreviewRegionsTest, ClipsToASmallerDestination) {
  // There are no source images here; only the shared pyramids take part in the copy.
  Pipeline a(0), b(0);
  a.place(10, 20);
  // The destination window is 6 columns wide against the source's 20.
  b.place(10, 6);
  PipelineViews from = viewsOf(a.set, 10, 20), to = viewsOf(b.set, 10, 6);
  test::fillLevel(from.luminance[0], [](int x, int) { return float(x); });
  ASSERT_GT(from.luminance[0].width(), to.luminance[0].width());
  copyPreviewRegions(from, to, true, true, CopySides{});  // would write past `to` unclipped
  // Only the destination's own columns are compared, since the copy must stop at its width.
  for (int c = 0; c < to.luminance[0].width(); ++c)
    EXPECT_EQ(to.luminance[0](c, 0), from.luminance[0](c, 0));
}

}  // namespace
}  // namespace orx
