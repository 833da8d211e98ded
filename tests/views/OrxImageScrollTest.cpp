// The scroll canvas: which scrollbars a zoomed size needs, the view it leaves, and the drag,
// click and wheel it reports.
#include <gtest/gtest.h>

#include "views/OrxImageScroll.h"

#include <FL/Fl.H>

#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/DisplayFixture.h"
#include "pyramid/previewPyramid.h"
#include "toolkit/Orx_Double_Window.h"
#include "toolkit/Orx_Scrollbar.h"

namespace {

class Scroll : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb::initToolkit();
    window = std::make_unique<Orx_Double_Window>(640, 440);
    canvas = new OrxImageScroll(20, 20, 600, 400);
    window->end();
    canvas->signal_scrolled.connect([this](Fl_Widget*) { log.push_back("scrolled"); });
    canvas->signal_clicked.connect([this] { log.push_back("clicked"); });
    canvas->signal_wheel.connect([this](Fl_Widget*) { log.push_back("wheel"); });
  }
  void zoomTo(int width, int height) {
    canvas->imageWidth = width;
    canvas->imageHeight = height;
    canvas->setZoom(1.0);
  }

  std::unique_ptr<Orx_Double_Window> window;
  OrxImageScroll* canvas;
  std::vector<std::string> log;
};

}  // namespace

// The inner box is 600 x 400; a scrollbar takes 16 pixels from the other axis.
TEST_F(Scroll, ScrollbarsFollowTheZoomedSize) {
  const struct {
    int width, height;
    bool horizontal, vertical;
    int viewWidth, viewHeight, drawX, drawY;
  } rows[] = {
      {1000, 800, true, true, 584, 384, 20, 20},
      {1000, 380, true, false, 600, 380, 20, 22},  // 400 >= 380 + 16: no vertical
      {590, 390, false, false, 590, 390, 25, 25},  // centred: (600 - 590) / 2
      {590, 500, true, true, 584, 384, 20, 20},    // the vertical one leaves 584 < 590
      {700, 395, true, true, 584, 384, 20, 20},    // the horizontal one leaves 384 < 395
      {500, 800, false, true, 500, 400, 62, 20},   // (584 - 500) / 2 = 42 in
      {500, 300, false, false, 500, 300, 70, 70},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.width << " x " << r.height);
    zoomTo(r.width, r.height);
    EXPECT_EQ(canvas->hScrollbar->visible() != 0, r.horizontal);
    EXPECT_EQ(canvas->vScrollbar->visible() != 0, r.vertical);
    EXPECT_EQ(canvas->viewWidth, r.viewWidth);
    EXPECT_EQ(canvas->viewHeight, r.viewHeight);
    EXPECT_EQ(canvas->drawX, r.drawX);
    EXPECT_EQ(canvas->drawY, r.drawY);
  }
}

TEST_F(Scroll, AZoomBelowTwoPixelsChangesNothingButTheFactor) {
  zoomTo(1000, 800);
  canvas->imageWidth = 4;
  canvas->setZoom(0.25);  // 4 * 0.25 = 1 pixel wide
  EXPECT_EQ(canvas->zoom, 0.25);
  EXPECT_EQ(canvas->zoomWidth, 1000);
  EXPECT_EQ(canvas->viewWidth, 584);
}

TEST_F(Scroll, DragPansAgainstThePointerAndAClickWithoutDragIsReported) {
  zoomTo(1000, 800);
  xvfb::showAndWait(window.get());
  canvas->setViewX(0.1);
  ASSERT_EQ(canvas->offsetX, 100);

  // Dragging 10 pixels right moves the view 10 pixels left.
  xvfb::mousePush(window.get(), 300, 200);
  xvfb::mouseDrag(window.get(), 310, 200);
  xvfb::mouseRelease(window.get(), 310, 200);
  EXPECT_EQ(canvas->offsetX, 90);
  EXPECT_EQ(log, std::vector<std::string>{"scrolled"});

  // Towards the left edge the offset stops at 0.
  xvfb::mousePush(window.get(), 100, 200);
  xvfb::mouseDrag(window.get(), 300, 200);
  xvfb::mouseRelease(window.get(), 300, 200);
  EXPECT_EQ(canvas->offsetX, 0);

  log.clear();
  xvfb::mousePush(window.get(), 300, 200);
  xvfb::mouseRelease(window.get(), 300, 200);
  EXPECT_EQ(log, std::vector<std::string>{"clicked"});

  log.clear();
  Fl::e_x = 300;
  Fl::e_y = 200;
  Fl::e_dy = -1;
  EXPECT_EQ(canvas->handle(FL_MOUSEWHEEL), 1);
  EXPECT_EQ(log, std::vector<std::string>{"wheel"});
}

TEST_F(Scroll, ResizeKeepsTheCentreAndReportsTheViewFractions) {
  zoomTo(1000, 800);
  canvas->setViewX(0.2);
  std::vector<double> rect;
  canvas->signal_view_rect_changed.connect(
      [&](double x, double y, double w, double h) { rect = {x, y, w, h}; });
  // 200 + 584 / 2 = 492 stays the centre of a 384-wide view: offset 300.
  canvas->resize(20, 20, 400, 400);
  EXPECT_EQ(canvas->viewWidth, 384);
  EXPECT_EQ(canvas->offsetX, 300);
  ASSERT_EQ(rect.size(), 4u);
  EXPECT_DOUBLE_EQ(rect[0], 0.3);
  EXPECT_DOUBLE_EQ(rect[2], 0.384);
}

// A 20 x 10 level at zoom 2 is drawn 40 x 20, centred in the 80 x 40 box at (30, 20). Display
// column k of S stored columns drawn T wide reads k q + ceil((k + 1) r / n) - 1 with n = T - 1,
// q = (S - 1) div n, r = (S - 1) mod n; masked pixels (mask 0) are tinted red.
TEST(ScrollPicture, ZoomedLevelShowsTheLookupBytesOfTheSampledPixels) {
  xvfb::initToolkit();
  auto window = std::make_unique<Orx_Double_Window>(100, 60);
  auto* canvas = new OrxImageScroll(10, 10, 80, 40);
  window->end();
  const vigra::Diff2D size(20, 10);
  orx::PyramidPreviewImage<orx::FloatRgb> level;
  orx::PyramidPreviewImage<orx::MaskValue> mask;
  orx::configurePreviewLevel(level, size, size, vigra::Diff2D(0, 0), size, false);
  orx::configurePreviewLevel(mask, size, size, vigra::Diff2D(0, 0), size, false);
  auto value = [](int x, int y, int c) { return 2.0f + x * 0.4f + y * 0.3f + c; };
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) {
      level(x - level.borderLo.x, y - level.borderLo.y) =
          orx::FloatRgb(value(x, y, 0), value(x, y, 1), value(x, y, 2));
      mask(x - mask.borderLo.x, y - mask.borderLo.y) = y < 5 ? 1 : 0;
    }
  canvas->level = &level;
  canvas->mask = &mask;
  canvas->imageWidth = 20;
  canvas->imageHeight = 10;
  canvas->setZoom(2.0);
  ASSERT_EQ(canvas->drawX, 30);
  ASSERT_EQ(canvas->drawY, 20);
  xvfb::showAndWait(window.get());

  auto sampled = [](int k, int stored, int target) {
    const int n = target - 1, q = (stored - 1) / n, r = (stored - 1) % n;
    return k * q + (r == 0 ? 0 : ((k + 1) * r + n - 1) / n - 1);
  };
  const std::vector<unsigned char> shown = xvfb::readPixels(window.get(), 30, 20, 40, 20);
  for (int j = 0; j < 20; ++j)
    for (int k = 0; k < 40; ++k) {
      const int x = sampled(k, 20, 40), y = sampled(j, 10, 20);
      const float rgb[3] = {value(x, y, 0), value(x, y, 1), value(x, y, 2)};
      unsigned char expected[3];
      canvas->lut.toRgb8(rgb, expected);
      if (y >= 5) {
        expected[0] = (unsigned char)((expected[0] + 255) >> 1);
        expected[1] >>= 1;
        expected[2] >>= 1;
      }
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(shown[(j * 40 + k) * 3 + c], expected[c]) << k << "," << j << " channel " << c;
    }
}
