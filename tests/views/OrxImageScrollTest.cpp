// The scroll canvas: which scrollbars a zoomed size needs, the view it leaves, and the drag,
// click and wheel it reports.
#include <gtest/gtest.h>

#include "views/OrxImageScroll.h"

#include <FL/Fl.H>

#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/DisplayFixture.h"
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
