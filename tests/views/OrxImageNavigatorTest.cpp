// The navigator canvas: clicks and drags on the view rectangle, its setters, and the
// picture it keeps on the screen while a background task runs.
#include <gtest/gtest.h>

#include "views/OrxImageNavigator.h"

#include <FL/Fl.H>

#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/DisplayFixture.h"
#include "pyramid/previewPyramid.h"
#include "toolkit/Orx_Double_Window.h"
#include "toolkit/backgroundTask.h"

namespace {

using Level = orx::PyramidPreviewImage<orx::FloatRgb>;
using MaskLevel = orx::PyramidPreviewImage<orx::MaskValue>;

// One level of width x height placed at its reference size, as the Navigator draws them.
template <class L>
void place(L& level, int width, int height) {
  const vigra::Diff2D size(width, height);
  orx::configurePreviewLevel(level, size, size, vigra::Diff2D(0, 0), size, false);
}

// 0 .. 13 EV, below the white level of the tests, so that no pixel is white.
float valueAt(int x, int y, int c) { return x * 0.05f + y * 0.02f + c * 1.0f; }

void fill(Level& level, int width, int height, float offset) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      level(x - level.borderLo.x, y - level.borderLo.y) =
          orx::FloatRgb(valueAt(x, y, 0) + offset, valueAt(x, y, 1) + offset,
                        valueAt(x, y, 2) + offset);
}

class ImageNavigator : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb::initToolkit();
    window = std::make_unique<Orx_Double_Window>(240, 140);
    canvas = new OrxImageNavigator(20, 20, 200, 100);
    window->end();
    canvas->imageWidth = 200;
    canvas->imageHeight = 100;
    canvas->fitImage();
    canvas->signal_clicked.connect([this] { log.push_back("clicked"); });
    canvas->signal_moved.connect([this](double x, double y) {
      log.push_back("moved " + std::to_string(x) + " " + std::to_string(y));
    });
    canvas->signal_view_changed.connect([this](Fl_Widget*) { log.push_back("view_changed"); });
  }
  void TearDown() override { taskState = 0; }

  std::unique_ptr<Orx_Double_Window> window;
  OrxImageNavigator* canvas;
  std::vector<std::string> log;
};

}  // namespace

TEST_F(ImageNavigator, LeftClickCentresTheRectangleAndSignalsInOrder) {
  xvfb::showAndWait(window.get());
  canvas->setViewSize(0.5, 0.5);
  // The centre of the 200 x 100 draw rectangle: 100 / 200 - 0.25 = 0.25, 50 / 100 - 0.25.
  xvfb::mousePush(window.get(), 120, 70);
  xvfb::mouseRelease(window.get(), 120, 70);
  EXPECT_EQ(log, (std::vector<std::string>{"clicked", "moved 0.250000 0.250000",
                                           "view_changed"}));
  EXPECT_TRUE(canvas->showViewRect);

  // At the right edge the fraction goes out unclamped (199 / 200 - 0.25); drawing clamps it.
  log.clear();
  xvfb::mousePush(window.get(), 219, 70);
  xvfb::mouseRelease(window.get(), 219, 70);
  EXPECT_EQ(log[1], "moved 0.745000 0.250000");
  xvfb::pump();
  EXPECT_DOUBLE_EQ(canvas->viewX, 0.5);

  // A drag moves without a click.
  log.clear();
  xvfb::mousePush(window.get(), 120, 70);
  xvfb::mouseDrag(window.get(), 80, 70);
  EXPECT_EQ(log, (std::vector<std::string>{"moved 0.050000 0.250000", "view_changed"}));
}

TEST_F(ImageNavigator, OtherButtonsAndEventsOutsideTheImage) {
  xvfb::showAndWait(window.get());
  xvfb::mousePush(window.get(), 120, 70, 3);
  xvfb::mouseRelease(window.get(), 120, 70, 3);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(canvas->showViewRect);
  Fl::e_x = 5;
  Fl::e_y = 5;
  EXPECT_EQ(canvas->handle(FL_PUSH), 0);  // outside the draw rectangle
  EXPECT_EQ(canvas->handle(FL_ENTER), 1);
  Fl::e_x = 120;
  Fl::e_y = 70;
  EXPECT_EQ(canvas->handle(FL_MOVE), 1);
  EXPECT_TRUE(log.empty());
}

TEST_F(ImageNavigator, SetViewRectClampsThePositionAgainstTheOldSize) {
  canvas->setViewRect(0.0, 0.0, 0.2, 0.2);
  canvas->setViewRect(0.9, 0.0, 0.5, 0.5);
  EXPECT_DOUBLE_EQ(canvas->viewX, 0.8);  // 1 - 0.2, the width before the call
  EXPECT_DOUBLE_EQ(canvas->viewWidth, 0.5);
  canvas->setViewX(0.9);
  EXPECT_DOUBLE_EQ(canvas->viewX, 0.5);
  canvas->setViewY(-1);
  EXPECT_DOUBLE_EQ(canvas->viewY, 0.0);
  canvas->setViewSize(2.0, -1.0);
  EXPECT_DOUBLE_EQ(canvas->viewWidth, 1.0);
  EXPECT_DOUBLE_EQ(canvas->viewHeight, 0.0);
}

// Drawn 1:1, the screen holds the lookup's bytes, tinted where the mask is not 1; during a
// task a redraw copies the cached picture and draws the current rectangle over it.
TEST_F(ImageNavigator, ScreenShowsLookupBytesTintsMaskedPixelsAndKeepsThePictureDuringATask) {
  Level level;
  MaskLevel mask;
  place(level, 200, 100);
  place(mask, 200, 100);
  fill(level, 200, 100, 0.0f);
  for (int y = 0; y < mask.height(); ++y)
    for (int x = 0; x < mask.width(); ++x) mask(x, y) = x < 100 - mask.borderLo.x ? 1 : 0;
  canvas->level = &level;
  canvas->mask = &mask;
  canvas->lut.blackLevel = 1.0;
  canvas->lut.whiteLevel = 65536.0;
  canvas->lut.rebuild();
  xvfb::showAndWait(window.get());

  auto expected = [&](int x, int y) {
    const float rgb[3] = {valueAt(x, y, 0), valueAt(x, y, 1), valueAt(x, y, 2)};
    unsigned char out[3];
    canvas->lut.toRgb8(rgb, out);
    if (x >= 100) {
      out[0] = (unsigned char)((out[0] + 255) >> 1);
      out[1] >>= 1;
      out[2] >>= 1;
    }
    return std::vector<unsigned char>(out, out + 3);
  };
  const std::vector<unsigned char> shown = xvfb::readPixels(window.get(), 20, 20, 200, 100);
  for (int y = 0; y < 100; y += 7)
    for (int x = 0; x < 200; x += 3)
      ASSERT_EQ(std::vector<unsigned char>(&shown[(y * 200 + x) * 3], &shown[(y * 200 + x) * 3 + 3]),
                expected(x, y))
          << x << "," << y;

  // A task writes new pixels; the redraw keeps the old ones but shows the new rectangle.
  taskState = 1;
  fill(level, 200, 100, 3.0f);
  canvas->showViewRect = true;
  canvas->setViewRect(0.0, 0.0, 0.5, 0.5);
  canvas->redraw();
  const std::vector<unsigned char> during = xvfb::readPixels(window.get(), 20, 20, 200, 100);
  EXPECT_EQ(std::vector<unsigned char>(&during[(60 * 200 + 150) * 3], &during[(60 * 200 + 150) * 3 + 3]),
            expected(150, 60));
  // The dotted outline runs along the top edge of the rectangle: some of its first row
  // is white.
  int white = 0;
  for (int x = 0; x < 100; ++x)
    white += during[x * 3] == 255 && during[x * 3 + 1] == 255 && during[x * 3 + 2] == 255;
  EXPECT_GT(white, 20);
  taskState = 0;
}
