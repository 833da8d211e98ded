// The thumbnail canvas: its nearest sampling of the stored image, its fit, and the bytes it
// puts on the screen.
#include <gtest/gtest.h>

#include "views/OrxImageDisplay.h"

#include <FL/Fl_Double_Window.H>

#include <memory>
#include <vector>

#include "tests/toolkit/DisplayFixture.h"
#include "image/model/ImageData.h"
#include "views/canvasLines.h"

namespace {

using Rgb = orx::FloatRgb;

// Stored columns (or rows, for a turned view) that the first display row of a region reads.
std::vector<int> sampledColumns(const orx::OrientedImageView<Rgb>& view, int target) {
  const orx::OrientedImageRange<Rgb> range = view.region(target, 2, 0, 0, target, 2);
  std::vector<int> columns;
  orx::OrientedImageIterator<Rgb> at = range.begin();
  for (int i = 0; i < range.width(); ++i, at.x->increment()) columns.push_back(*at.column());
  return columns;
}

// An image whose base level is width x height with channel values set by `value`.
template <class Value>
orx::Image makeImage(int width, int height, Value value, int orientation = 1) {
  orx::Image image;
  image.data->placeFullPyramid(width, height);
  image.data->orientation = orientation;
  const orx::RgbHalfRows rows = image.data->baseWindow();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) rows.row(y)[3 * x + c] = half(value(x, y, c));
  return image;
}

}  // namespace

// Sample k of an axis of S stored pixels drawn T wide reads k q + ceil((k + 1) r / n) - 1,
// n = T - 1, q = (S - 1) div n, r = (S - 1) mod n; the mirrored walk reads the same in the
// opposite order.
TEST(SampledRange, NearestIndicesForEachTargetSize) {
  const struct {
    int stored, target, orientation;
    std::vector<int> columns;
  } rows[] = {
      {5, 3, 1, {0, 2, 4}},                       // q 2, r 0
      {4, 3, 1, {0, 1, 3}},                       // q 1, r 1
      {2, 4, 1, {0, 0, 0, 1}},                    // q 0, r 1 over n 3
      {4, 10, 1, {0, 0, 0, 1, 1, 1, 2, 2, 2, 3}},  // q 0, r 3 over n 9
      {4, 3, 2, {3, 1, 0}},                       // mirrored 4 -> 3
      {4, 1, 1, {0}},                             // one sample reads the first
      {4, 0, 1, {}},                              // none draws nothing
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.stored << " -> " << r.target << " code "
                                      << r.orientation);
    std::vector<Rgb> pixels(std::size_t(r.stored) * 2);
    const orx::OrientedImageView<Rgb> view{pixels.data(), r.stored, r.stored, 2, r.orientation};
    EXPECT_EQ(sampledColumns(view, r.target), r.columns);
  }
}

// Code 6 shows a 300 x 200 buffer as 200 x 300; display (0, 0) is stored column 0, row 199.
TEST(SampledRange, TurnedImageStartsAtTheBottomLeftOfTheBuffer) {
  std::vector<Rgb> pixels(300 * 200);
  const orx::OrientedImageView<Rgb> view{pixels.data(), 300, 300, 200, 6};
  int shownWidth = 0, shownHeight = 0;
  orx::orientedSize(300, 200, 6, shownWidth, shownHeight);
  EXPECT_EQ(shownWidth, 200);
  EXPECT_EQ(shownHeight, 300);
  const orx::OrientedImageRange<Rgb> range = view.region(200, 300, 0, 0, 200, 300);
  EXPECT_EQ(*range.begin().column(), 0);
  EXPECT_EQ(*range.begin().row(), 199);
}

class ImageDisplay : public ::testing::Test {
 protected:
  void SetUp() override { xvfb::initToolkit(); }
};

// 400 x 100 in 110 x 75: 100 * 110 / 400 = 27 rows, (75 - 27) / 2 = 24 down. A turned
// 300 x 200 image is fitted as 200 x 300: 75 high, 200 * 75 / 300 = 50 wide, 30 in.
TEST_F(ImageDisplay, FitKeepsTheDisplayedProportionsInIntegerArithmetic) {
  const struct {
    int width, height, orientation;
    int imageWidth, imageHeight, drawX, drawY, drawWidth, drawHeight;
  } rows[] = {
      {400, 100, 1, 400, 100, 80, 29, 110, 27},
      {300, 200, 6, 200, 300, 110, 5, 50, 75},
  };
  for (const auto& r : rows) {
    OrxImageDisplay display(80, 5, 110, 75);
    display.image = makeImage(r.width, r.height, [](int, int, int) { return 0.0f; },
                              r.orientation);
    display.fit();
    EXPECT_EQ(display.imageWidth, r.imageWidth);
    EXPECT_EQ(display.imageHeight, r.imageHeight);
    EXPECT_EQ(display.drawX, r.drawX);
    EXPECT_EQ(display.drawY, r.drawY);
    EXPECT_EQ(display.drawWidth, r.drawWidth);
    EXPECT_EQ(display.drawHeight, r.drawHeight);

    // A resize only moves the drawn rectangle to the new centre.
    display.resize(0, 0, 200, 100);
    EXPECT_EQ(display.drawWidth, r.drawWidth);
    EXPECT_EQ(display.drawX, (200 - r.drawWidth) / 2);
    EXPECT_EQ(display.drawY, (100 - r.drawHeight) / 2);
  }
}

TEST_F(ImageDisplay, AnEmptyImageIsNotFitted) {
  OrxImageDisplay display(0, 0, 50, 50);
  display.fit();
  EXPECT_EQ(display.drawWidth, 0);
  EXPECT_EQ(display.imageWidth, 0);
}

// Drawn 1:1 into a window, every pixel must show exactly the lookup's bytes of its value.
TEST_F(ImageDisplay, ScreenShowsTheLookupBytesOfEveryPixel) {
  auto value = [](int x, int y, int c) { return float(x) * 0.75f + float(y) * 0.5f + c * 1.5f; };
  auto window = std::make_unique<Fl_Double_Window>(60, 40);
  auto* display = new OrxImageDisplay(10, 10, 12, 8);
  window->end();
  display->image = makeImage(12, 8, value);
  display->lut.blackLevel = 2.0;
  display->lut.whiteLevel = 2048.0;
  display->lut.rebuild();
  xvfb::showAndWait(window.get());
  const std::vector<unsigned char> shown = xvfb::readPixels(window.get(), 10, 10, 12, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) {
      const float rgb[3] = {float(half(value(x, y, 0))), float(half(value(x, y, 1))),
                            float(half(value(x, y, 2)))};
      unsigned char expected[3];
      display->lut.toRgb8(rgb, expected);
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(shown[(y * 12 + x) * 3 + c], expected[c]) << x << "," << y << " channel " << c;
    }
}
