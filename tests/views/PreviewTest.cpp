// The zoomable preview: scale steps to level, zoom and percent, the visible region in stored
// orientation, the wheel, the pixel read-out and the right-click thumbnail toggle.
#include <gtest/gtest.h>

#include "views/Preview.h"

#include <FL/Fl.H>

#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "pyramid/previewPyramid.h"
#include "tests/toolkit/DisplayFixture.h"
#include "toolkit/Orx_Double_Window.h"
#include "toolkit/Orx_Output.h"
#include "toolkit/Orx_Slider.h"
#include "toolkit/Orx_Value_Output.h"
#include "views/OrxImageNavigator.h"
#include "views/OrxImageScroll.h"

namespace {

// Builds a 600 x 420 window filled by one Preview with its canvases connected; the window is shown
// only by tests that call showAndWait.
class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb::initToolkit();
    window = std::make_unique<Orx_Double_Window>(600, 420);
    preview = new Preview(0, 0, 600, 420);
    window->end();
    preview->connectCanvases();
  }
  // Calls onScaleChanged by hand after setting the slider, so that level, zoom and percent follow
  // the new step without a UI event.
  void setStep(int v) {
    preview->scaleSlider->value(v);
    preview->onScaleChanged();
  }
  // A 400 x 300 image whose output level holds `value` everywhere.
  void showFilledLevel(orx::FloatRgb value) {
    // Full, reference and window sizes are all 400 x 300 at origin 0, so a level pixel is an image
    // pixel. The scroll keeps a raw pointer into `level`, which lives as long as the fixture.
    preview->setImageSize(vigra::Diff2D(400, 300));
    const vigra::Diff2D size(400, 300);
    level.resize(1);
    orx::configurePreviewPyramid(level,
                                 orx::PreviewGeometry{size, size, vigra::Diff2D(0, 0), size}, false);
    orx::fillPyramid(level, value);
    preview->scroll->level = &level[0];
  }

  std::unique_ptr<Orx_Double_Window> window;
  Preview* preview;
  std::vector<orx::PyramidPreviewImage<orx::FloatRgb>> level;
};

}  // namespace

// The step for 100 % is 3, and each halving of the reference adds one, so 3 + 3 = 6. The percent
// is the reference width times the zoom over 4000: at step 5, 2000 * 2/3 / 4000 = 1/3, shown as
// "33".
TEST_F(PreviewTest, StepsOfALargeImageGiveLevelZoomAndPercent) {
  preview->setImageSize(vigra::Diff2D(4000, 3000));
  // 3000 halves to 1500, 750, 375 before it fits the box's larger side (600).
  EXPECT_EQ(preview->scaleSlider->minimum(), 6);
  const struct {
    int step, refWidth, refHeight;
    double zoom;
    const char* percent;
  } rows[] = {
      {6, 1000, 750, 1.0, "25"},
      {5, 2000, 1500, 2.0 / 3.0, "33"},
      {3, 4000, 3000, 1.0, "100"},
      {2, 4000, 3000, 2.0, "200"},
      {1, 4000, 3000, 4.0, "400"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.step);
    setStep(r.step);
    EXPECT_EQ(preview->referenceSize, vigra::Diff2D(r.refWidth, r.refHeight));
    EXPECT_NEAR(preview->scroll->zoom, r.zoom, 1e-12);
    char shown[32];
    preview->percentOutput->format(shown);
    EXPECT_STREQ(shown, r.percent);
    EXPECT_EQ(preview->scroll->imageWidth, r.refWidth);
  }
}

// With 3 as the 100 % step, twelve halvings give 3 + 12 = 15.
TEST_F(PreviewTest, AnEmptyBoxStillEndsTheZoomOutLimit) {
  preview->size(0, 0);
  preview->setImageSize(vigra::Diff2D(4000, 3000));
  // 3000 halves twelve times to 1.
  EXPECT_EQ(preview->scaleSlider->minimum(), 15);
}

// The step is set before setImageSize, which then works at step 6 and gives the 1000 x 750
// reference that the mirrored origins below are measured against.
TEST_F(PreviewTest, RegionIsTheVisiblePartInStoredOrientation) {
  for (int orientation : {1, 3, 6}) {
    SCOPED_TRACE(orientation);
    preview->scroll->orientation = orientation;
    preview->scaleSlider->value(6);
    preview->setImageSize(vigra::Diff2D(4000, 3000));
    preview->scroll->setViewX(0.1);
    preview->scroll->setViewY(0.2);
    const OrxImageScroll& s = *preview->scroll;
    // Scrolling away from the corner makes both offsets enter each expected origin with a nonzero
    // value.
    ASSERT_GT(s.offsetX, 0);
    ASSERT_GT(s.offsetY, 0);
    vigra::Diff2D origin, size;
    if (orientation == 1) {
      origin = vigra::Diff2D(s.offsetX, s.offsetY);
      size = vigra::Diff2D(s.viewWidth, s.viewHeight);
    } else if (orientation == 3) {
      origin = vigra::Diff2D(1000 - s.offsetX - s.viewWidth, 750 - s.offsetY - s.viewHeight);
      size = vigra::Diff2D(s.viewWidth, s.viewHeight);
    } else {
      // Turned 90 degrees clockwise: display columns walk stored rows upward from the
      // bottom, display rows walk stored columns.
      origin = vigra::Diff2D(s.offsetY, 750 - s.offsetX - s.viewWidth);
      size = vigra::Diff2D(s.viewHeight, s.viewWidth);
    }
    EXPECT_EQ(preview->regionOrigin, origin);
    EXPECT_EQ(preview->regionSize, size);
  }
}

TEST_F(PreviewTest, WheelStepsOneScaleAndStopsAtBothEnds) {
  preview->setImageSize(vigra::Diff2D(4000, 3000));
  xvfb::showAndWait(window.get());
  // Fills FLTK's event globals directly and calls the scroll's handler, bypassing event dispatch.
  auto wheel = [&](int dy) {
    Fl::e_x = 300;
    Fl::e_y = 200;
    Fl::e_x_root = window->x() + 300;
    Fl::e_y_root = window->y() + 200;
    Fl::e_dx = 0;
    Fl::e_dy = dy;
    Fl::e_number = FL_MOUSEWHEEL;
    preview->scroll->handle(FL_MOUSEWHEEL);
  };
  const struct {
    int from, dy, to;
  } rows[] = {{4, -1, 3}, {4, 1, 5}, {1, -1, 1}, {6, 1, 6}};
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.from << " " << r.dy);
    setStep(r.from);
    wheel(r.dy);
    EXPECT_EQ(preview->scaleSlider->value(), r.to);
  }
}

// The level holds log2 values: 2^1, 2^0 and 2^-1 give the shown 2.00, 1.00 and 0.50. The position
// is the zoomed one divided by the zoom, for example 100 / 4 = 25 at step 1.
TEST_F(PreviewTest, ReadoutShowsFullImagePositionAndLinearValues) {
  showFilledLevel(orx::FloatRgb(1.0f, 0.0f, -1.0f));
  // The pointer at zoomed pixel (100, 60): a quarter at 400 %, a half at 200 %, itself at
  // 100 %.
  const struct {
    int step;
    const char *x, *y;
  } rows[] = {{1, "25", "15"}, {2, "50", "30"}, {3, "100", "60"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.step);
    preview->scaleSlider->value(r.step);
    preview->onScaleChanged();
    const OrxImageScroll& s = *preview->scroll;
    // The event position is put inside the drawn image's corner before each read-out.
    Fl::e_x = s.drawX + 10;
    Fl::e_y = s.drawY + 10;
    preview->showPixel(100, 60);
    EXPECT_STREQ(preview->xOutput->value(), r.x);
    EXPECT_STREQ(preview->yOutput->value(), r.y);
    EXPECT_STREQ(preview->redOutput->value(), " 2.00");
    EXPECT_STREQ(preview->greenOutput->value(), " 1.00");
    EXPECT_STREQ(preview->blueOutput->value(), " 0.50");
  }
}

// A render holds the output level for its whole pass: the read-out then shows the position
// without values, and never waits for the pass.
TEST_F(PreviewTest, ReadoutShowsNoValuesWhileARenderHoldsTheLevel) {
  showFilledLevel(orx::FloatRgb(0.0f, 0.0f, 0.0f));
  Fl::e_x = preview->scroll->drawX + 10;
  Fl::e_y = preview->scroll->drawY + 10;
  preview->showPixel(10, 10);
  ASSERT_STREQ(preview->redOutput->value(), " 1.00");

  // The `held` promise makes sure showPixel runs only once the other thread owns the lock. Setting
  // `done` before join lets that thread end at once instead of after the five-second bound.
  std::promise<void> held, done;
  std::thread render([&] {
    std::lock_guard<std::mutex> hold(orx::previewOutputLock);
    held.set_value();
    // Bounded, so that a read-out that waits for the lock fails instead of hanging.
    done.get_future().wait_for(std::chrono::seconds(5));
  });
  held.get_future().wait();
  preview->showPixel(20, 30);
  done.set_value();
  render.join();
  EXPECT_STREQ(preview->xOutput->value(), "20");
  EXPECT_STREQ(preview->yOutput->value(), "30");
  for (Orx_Output* output : {preview->redOutput, preview->greenOutput, preview->blueOutput})
    EXPECT_STREQ(output->value(), "");

  // With the lock free again the values return; the level holds 0, which reads as 1.00.
  preview->showPixel(20, 30);
  EXPECT_STREQ(preview->greenOutput->value(), " 1.00");
}

// Mouse button 3 near the window's bottom edge toggles the thumbnail on each press and release,
// while button 1 at the same place leaves it shown.
TEST_F(PreviewTest, RightClickTogglesTheThumbnailAndALeftClickPassesThrough) {
  preview->setImageSize(vigra::Diff2D(400, 300));
  xvfb::showAndWait(window.get());
  ASSERT_TRUE(preview->thumbnail->visible());
  xvfb::mousePush(window.get(), 300, 410, 3);
  xvfb::mouseRelease(window.get(), 300, 410, 3);
  EXPECT_FALSE(preview->thumbnail->visible());
  xvfb::mousePush(window.get(), 300, 410, 3);
  xvfb::mouseRelease(window.get(), 300, 410, 3);
  EXPECT_TRUE(preview->thumbnail->visible());
  xvfb::mousePush(window.get(), 300, 410, 1);
  xvfb::mouseRelease(window.get(), 300, 410, 1);
  EXPECT_TRUE(preview->thumbnail->visible());
}
