#include "pyramid/PyramidPreviewImage.h"

#include "tests/pyramid/levelFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

using namespace orx;
using namespace orx::test;
using testing::HasSubstr;
using vigra::Diff2D;

namespace {

// Level and reference 100 x 100, the window (origin, 50) on both axes.
template <class T>
void placeSquare(PyramidPreviewImage<T>& level, int origin, int L = 100) {
  level.configure(Diff2D(100, 100), Diff2D(origin, origin), Diff2D(50, 50), Diff2D(L, L),
                  IntRect{-10, -10, 10, 10}, IntRect{}, Diff2D(1, 1), pyramidPlain);
}

void placePanorama(PyramidPreviewImage<float>& level, bool wrap) {
  level.configure(Diff2D(100, 50), Diff2D(0, 0), Diff2D(100, 50), Diff2D(100, 50),
                  IntRect{-10, -10, 10, 10}, wrap ? IntRect{-10, 0, 10, 0} : IntRect{},
                  Diff2D(1, 1), wrap ? pyramidWrap : pyramidPlain);
}

std::string preconditionText(const std::function<void()>& f) {
  try {
    f();
  } catch (const vigra::PreconditionViolation& e) {
    return e.what();
  }
  return "no exception";
}

}  // namespace

// The texts name our own function and what the caller got wrong, never vigra's class.
TEST(PyramidPreviewImage, EmptyLevelRaisesPreconditionsNamingTheFunction) {
  PyramidPreviewImage<HalfRgb> level;
  EXPECT_THAT(preconditionText([&] { level.begin(); }),
              HasSubstr("PyramidPreviewImage::begin(): the level holds no pixels; the caller must "
                        "place it first."));
  EXPECT_THAT(preconditionText([&] { level.end(); }),
              HasSubstr("PyramidPreviewImage::end(): the level holds no pixels"));
  PyramidPreviewImage<HalfRgb> other;
  placeAxis(other, 10, 10, 0, 10);
  EXPECT_THAT(preconditionText([&] { level.upperLeftOf(other); }),
              HasSubstr("LevelBuffer::upperLeft(): the level holds no pixels; the caller must "
                        "place it first."));
  EXPECT_EQ(level.flags, 0);
  EXPECT_EQ(level.width(), 0);
}

TEST(PyramidPreviewImage, BufferHoldsTheWindowAtEveryOrigin) {
  // Level 100 under reference 100, window 50: 70 entries at origin 10 with borders -10 and
  // 10 give 70 + 1 + 20 - 10 - 10 = 71; a level of 50 gets 46 (worked out alike).
  for (int L : {100, 50}) {
    PyramidPreviewImage<float> level;
    placeSquare(level, 0, L);
    const int width = level.width();
    EXPECT_EQ(width, L == 100 ? 71 : 46);
    EXPECT_EQ(level.height(), width);
    const float* pixels = level.data();
    for (int origin = 0; origin <= 50; ++origin) {
      placeSquare(level, origin, L);
      EXPECT_EQ(level.data(), pixels) << "reallocated at origin " << origin;
      EXPECT_LE(int(level.xIndex.size()), width) << origin;
      EXPECT_EQ(level.requiredBufferSize().x, width) << origin;
    }
  }
}

TEST(PyramidPreviewImage, ConfigureKeepsPixelsUnlessSizesChange) {
  PyramidPreviewImage<float> level;
  placeSquare(level, 10);
  level(3, 4) = 7.0f;
  placeSquare(level, 10);
  placeSquare(level, 30);  // scrolling: stale pixels stay
  EXPECT_EQ(level(3, 4), 7.0f);
  EXPECT_EQ(level.origin, Diff2D(30, 30));
  placeSquare(level, 30, 50);  // a new level size: a fresh zeroed buffer
  EXPECT_EQ(level.width(), 46);
  EXPECT_EQ(level(3, 4), 0.0f);
}

TEST(PyramidPreviewImage, UnplacedLevelKeepsTheBorderHeight) {
  PyramidPreviewImage<float> level;
  level.configure(Diff2D(100, 100), Diff2D(0, 0), Diff2D(100, 100), Diff2D(0, 100),
                  IntRect{0, -10, 0, 10}, IntRect{}, Diff2D(1, 1), pyramidPlain);
  EXPECT_EQ(level.width(), 0);
  EXPECT_EQ(level.height(), 21);  // 0 entries + 1 + 20
  EXPECT_TRUE(level.xIndex.empty() && level.yIndex.empty());
}

TEST(PyramidPreviewImage, PanoramaBufferAndWrapSwitch) {
  PyramidPreviewImage<float> level;
  placePanorama(level, true);
  EXPECT_EQ(level.size(), vigra::Size2D(120, 50));
  EXPECT_EQ(toVector(level.xIndex), countingFrom(-10, 110));
  // Switching the wrap alone keeps all three sizes but needs 120 columns: the buffer must
  // grow with the tables, or views of the level would run past it.
  placePanorama(level, false);
  EXPECT_EQ(level.width(), 120);  // a larger buffer is kept
  PyramidPreviewImage<float> plain;
  placePanorama(plain, false);
  EXPECT_EQ(plain.width(), 100);
  placePanorama(plain, true);
  EXPECT_EQ(plain.width(), 120);
}

TEST(PyramidPreviewImage, AssignmentCopiesGeometryButNoPixels) {
  PyramidPreviewImage<float> a, b;
  placeSquare(a, 10);
  placeSquare(b, 20, 50);
  a(0, 0) = 5.0f;
  b(0, 0) = 9.0f;
  a = b;
  EXPECT_EQ(a.levelSize, Diff2D(50, 50));
  EXPECT_EQ(toVector(a.xIndex), toVector(b.xIndex));
  EXPECT_EQ(a.size(), b.size());
  EXPECT_EQ(a(0, 0), 0.0f);  // reallocated, zeroed; b's pixels not copied

  // Same sizes: assignGeometry takes origin and tables but keeps buffer and pixels.
  PyramidPreviewImage<float> c, d;
  placeSquare(c, 0);
  placeSquare(d, 40);
  c(1, 1) = 3.0f;
  const float* pixels = c.data();
  c.assignGeometry(d);
  EXPECT_EQ(c.origin, Diff2D(40, 40));
  EXPECT_EQ(toVector(c.xIndex), toVector(d.xIndex));
  EXPECT_EQ(c.data(), pixels);
  EXPECT_EQ(c(1, 1), 3.0f);

  PyramidPreviewImage<float> copy(c);  // the copy constructor takes the pixels too
  EXPECT_EQ(copy(1, 1), 3.0f);
  EXPECT_NE(copy.data(), c.data());
}

TEST(PyramidPreviewImage, GeometryConstructorGivesAZeroLevelPlacedAlike) {
  PyramidPreviewImage<HalfRgb> image;
  placeSquare(image, 0);
  PyramidPreviewImage<double> work(image);
  EXPECT_EQ(toVector(work.xIndex), toVector(image.xIndex));
  EXPECT_EQ(work.size(), vigra::Size2D(71, 71));
  EXPECT_EQ(work(70, 70), 0.0);
}

TEST(PyramidPreviewImage, PositionsOfAnotherLevelsSamples) {
  PyramidPreviewImage<float> whole, inner;
  whole.configure(Diff2D(100, 100), Diff2D(0, 0), Diff2D(100, 100), Diff2D(100, 100),
                  IntRect{-10, -10, 10, 10}, IntRect{}, Diff2D(1, 1), pyramidPlain);
  placeSquare(inner, 30);  // tables 20 .. 89
  EXPECT_EQ(whole.upperLeftOf(inner) - whole.upperLeft(), Diff2D(20, 20));
  EXPECT_EQ(whole.lowerRightOf(inner) - whole.upperLeft(), Diff2D(89, 89));
  // Against itself: the last used pixel, not one past it.
  EXPECT_EQ(inner.lowerRightOf(inner) - inner.upperLeft(), Diff2D(69, 69));
  const PreviewRunIterator<float> b = inner.begin(), e = inner.end();
  EXPECT_EQ(e.xRun - b.xRun, 1);
  EXPECT_EQ(b.rowStride, 71);
  EXPECT_EQ(b.pixels, inner.data());
}
