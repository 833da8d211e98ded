/*
 * Tests PyramidPreviewImageView, which is placed like a level but writes into a source
 * PyramidPreviewImage. When its tables fit the source buffer, its data points at the source pixel
 * of its first table entry and it uses the source's row stride. When they do not fit, it either
 * stays unbound with null pixels or, in the wrap case shown, resizes and zeroes the source. A
 * final test checks that tile views whose windows split the source window together cover each
 * source position exactly once.
 */
#include "pyramid/PyramidPreviewImageView.h"

#include "tests/pyramid/levelFixture.h"

#include <gtest/gtest.h>

using namespace orx;
using namespace orx::test;
using vigra::Diff2D;

namespace {

// Level and reference 100 x 100, window (origin, size) on both axes, no wrap.
template <class Level>
void place(Level& level, int origin, int size, bool wrap = false) {
  // wrap adds only the wrap rect; the flags stay pyramidPlain.
  level.configure(Diff2D(100, 100), Diff2D(origin, origin), Diff2D(size, size), Diff2D(100, 100),
                  IntRect{-10, -10, 10, 10}, wrap ? IntRect{-10, 0, 10, 0} : IntRect{},
                  Diff2D(1, 1), pyramidPlain);
}

}  // namespace

TEST(PyramidPreviewImageView, WindowOnAnInteriorTileWritesIntoTheSource) {
  PyramidPreviewImage<float> level;
  place(level, 0, 100);
  ASSERT_EQ(level.size(), vigra::Size2D(100, 100));
  // A newly built view binds to the whole used part of its source, at (0, 0).
  PyramidPreviewImageView<float> view(level);
  EXPECT_EQ(view.data(), level.data());  // bound at (0, 0), covering the used part
  EXPECT_EQ(view.size(), vigra::Size2D(100, 100));

  // The window 40 .. 59 with a border of 10 on each side gives tables 30 .. 69: 40 entries
  // starting at source pixel (30, 30).
  place(view, 40, 20);  // tables 30 .. 69
  ASSERT_NE(view.data(), nullptr);
  EXPECT_EQ(view.data(), &level(30, 30));
  EXPECT_EQ(view.size(), vigra::Size2D(40, 40));
  const PreviewRunIterator<float> b = view.begin();
  // The row stride is the source width, so an iterator write two rows and five columns in lands at
  // level(35, 32).
  EXPECT_EQ(b.rowStride, 100);
  b.pixels[2 * b.rowStride + 5] = 4.0f;
  view(7, 1) = 6.0f;
  EXPECT_EQ(level(35, 32), 4.0f);
  EXPECT_EQ(level(37, 31), 6.0f);
}

TEST(PyramidPreviewImageView, SourceTooSmallForTheTablesIsResizedToThem) {
  PyramidPreviewImage<float> level;
  place(level, 0, 100);
  level(0, 0) = 1.0f;
  PyramidPreviewImageView<float> view(level);
  // Here the source is resized to the view's 120 columns, and its old pixels are lost: (0, 0)
  // reads 0 afterwards.
  place(view, 0, 100, true);  // 120 columns with the wrap margin
  EXPECT_EQ(level.size(), vigra::Size2D(120, 100));
  EXPECT_EQ(level(0, 0), 0.0f);
  EXPECT_EQ(view.data(), level.data());
  EXPECT_EQ(view.width(), 120);
}

TEST(PyramidPreviewImageView, WindowOutsideTheSourceBufferStaysUnbound) {
  PyramidPreviewImage<float> level;
  place(level, 0, 50);  // tables 0 .. 59 in a buffer 71 wide
  PyramidPreviewImageView<float> view(level);
  place(view, 40, 50);  // tables 30 .. 99: 70 entries from column 30 would end at 100 > 71
  EXPECT_EQ(view.data(), nullptr);
  EXPECT_EQ(view.begin().pixels, nullptr);
  EXPECT_EQ(level.size(), vigra::Size2D(71, 71));  // untouched
  // Window 5 .. 54 clips its low border at 0, so tables 0 .. 64 fit in the 71 columns and the view
  // binds at (0, 0).
  place(view, 5, 50);                              // back inside: bound again
  EXPECT_EQ(view.data(), &level(0, 0));
}

TEST(PyramidPreviewImageView, UnboundViewsAndCopies) {
  PyramidPreviewImage<float> empty;
  // A view of an empty source does not throw from begin(), unlike the image itself; it just yields
  // null pixels.
  PyramidPreviewImageView<float> unbound(empty);
  EXPECT_NO_THROW(unbound.begin());
  EXPECT_EQ(unbound.begin().pixels, nullptr);
  EXPECT_EQ(unbound.end().pixels, nullptr);

  PyramidPreviewImage<float> a, b;
  place(a, 0, 100);
  place(b, 0, 100);
  PyramidPreviewImageView<float> va(a), vb(b);
  place(va, 20, 10);
  // Assignment rebinds vb to va's source a and finds the same window there.
  vb = va;
  EXPECT_EQ(vb.source(), &a);
  EXPECT_EQ(vb.data(), va.data());  // the same window, found again
  PyramidPreviewImageView<float> copy(va);
  EXPECT_EQ(copy.source(), &a);
  // va's window 20 .. 29 has tables starting at 10, so the copy points at a(10, 10).
  EXPECT_EQ(copy.data(), &a(10, 10));
}

// The own areas of tile views whose windows partition the source's window cover the source's
// bordered area exactly once, at any zoom (gaps in the index tables included) and with the
// panorama's wrap margins.
TEST(PyramidPreviewImageView, OwnAreasOfTilesCoverTheSourceOnce) {
  struct Case {
    int level, ref, origin, window, tile;
    bool wrap;
  };
  const Case cases[] = {
      {100, 100, 0, 100, 30, false},  {100, 100, 10, 50, 7, false}, {50, 100, 0, 100, 16, false},
      {400, 100, 0, 100, 13, false},  {400, 100, 20, 77, 9, false}, {1000, 100, 5, 90, 3, false},
      {37, 100, 11, 80, 9, false},    {333, 100, 0, 100, 11, false}, {100, 100, 0, 100, 25, true},
      {250, 100, 0, 100, 12, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "level " << c.level << " ref " << c.ref << " window "
                                      << c.origin << "+" << c.window << " tile " << c.tile
                                      << (c.wrap ? " wrap" : ""));
    PyramidPreviewImage<float> source;
    placeAxis(source, c.level, c.ref, c.origin, c.window, c.wrap);
    // The source's own area spans every table entry, so x1 equals the table size.
    const IntRect all = source.ownArea();
    EXPECT_EQ(all.x1, int(source.xIndex.size()));
    // Counts, for each source table position, how many tile own areas include it.
    std::vector<int> writes(source.xIndex.size(), 0);
    // Tiles of width `tile` step across the window; the last one is cut at the window's end.
    for (int x = c.origin; x < c.origin + c.window; x += c.tile) {
      PyramidPreviewImageView<float> view(source);
      placeAxis(view, c.level, c.ref, x, std::min(c.tile, c.origin + c.window - x), c.wrap);
      ASSERT_NE(view.data(), nullptr) << x;
      const IntRect own = view.ownArea();
      // This is the view's first column in the source buffer. The y axis is one row, so the
      // pointer difference is a column offset, and the own area is relative to it.
      const int first = int(view.data() - source.data());
      for (int p = own.x0; p < own.x1; ++p) ++writes[std::size_t(first + p)];
    }
    for (std::size_t p = 0; p < writes.size(); ++p) EXPECT_EQ(writes[p], 1) << "position " << p;
  }
}
