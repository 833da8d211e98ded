// gtest comes first: fl_draw.H brings the X11 macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>
#include "tests/scopedGlobals.h"

#include "toolkit/drawWidgetImage.h"

#include "tests/toolkit/DisplayFixture.h"
#include "base/paths.h"
#include "base/parallel.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>

#include <cstdlib>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

namespace {

// Pixel (x, y) of the test picture: distinct in every channel over a 64 x 64 image.
unsigned char red(int x, int) { return (unsigned char)(x * 4); }
unsigned char green(int, int y) { return (unsigned char)(y * 4); }
unsigned char blue(int x, int y) { return (unsigned char)(255 - x - y); }

// Draws its picture through fl_draw_widget_image, optionally inside a clip rectangle, and
// records every line it was asked for.
class Canvas : public Fl_Widget, public orx::ImageLineSource {
public:
  Canvas(int X, int Y, int W, int H) : Fl_Widget(X, Y, W, H) {}
  void draw() override {
    if (clip[2] > 0 || clip[3] > 0) fl_push_clip(clip[0], clip[1], clip[2], clip[3]);
    fl_draw_widget_image(*this, x(), y(), w(), h(), depth);
    if (clip[2] > 0 || clip[3] > 0) fl_pop_clip();
  }
  void draw_image_line(int X, int Y, int W, unsigned char* buf) override {
    {
      std::lock_guard<std::mutex> lock(mutex);
      calls.insert(std::make_tuple(X, Y, W));
    }
    const int d = std::abs(depth) & ~FL_IMAGE_WITH_ALPHA;
    for (int i = 0; i < W; ++i, buf += d) {
      if (d <= 2) {
        buf[0] = red(X + i, Y);
        if (d == 2) buf[1] = 7;
        continue;
      }
      buf[0] = red(X + i, Y);
      buf[1] = green(X + i, Y);
      buf[2] = blue(X + i, Y);
      if (d == 4) buf[3] = 0;  // alpha is dropped, so a clear alpha still shows the colour
    }
  }
  int depth = 3;
  int clip[4] = {0, 0, 0, 0};
  std::mutex mutex;
  std::set<std::tuple<int, int, int>> calls;
};

class DrawWidgetImage : public ::testing::Test {
protected:
  void SetUp() override {
    xvfb::initToolkit();
    window = new Fl_Double_Window(100, 80);
    canvas = new Canvas(10, 5, 64, 64);
    window->end();
    xvfb::showAndWait(window);
  }
  void TearDown() override {
    delete window;
    orx::setWorkerThreadCount(0);
  }
  std::vector<unsigned char> redrawAndRead() {
    canvas->calls.clear();
    canvas->redraw();
    return xvfb::readPixels(window, 10, 5, 64, 64);
  }
  Fl_Double_Window* window;
  Canvas* canvas;
};

}  // namespace

TEST_F(DrawWidgetImage, LinesReachTheScreenAlikeForEveryWorkerCount) {
  std::vector<unsigned char> first;
  for (int workers : {1, 2, 8}) {
    SCOPED_TRACE(workers);
    const orxtest::ScopedWorkerCount pinned(workers);
    const auto shown = redrawAndRead();
    for (int y = 0; y < 64; y += 9)
      for (int x = 0; x < 64; x += 7) {
        const unsigned char* p = &shown[(y * 64 + x) * 3];
        ASSERT_EQ(p[0], red(x, y));
        ASSERT_EQ(p[1], green(x, y));
        ASSERT_EQ(p[2], blue(x, y));
      }
    if (first.empty()) first = shown;
    EXPECT_EQ(shown, first);
    EXPECT_EQ(canvas->calls.size(), 64u);  // each line once, the full width from column 0
    EXPECT_TRUE(canvas->calls.count(std::make_tuple(0, 63, 64)));
  }
}

TEST_F(DrawWidgetImage, DepthsGrayAndAlpha) {
  struct Case {
    int depth;
    bool gray;
  };
  // A negative depth counts by its size: -1 and -2 are gray, -3 and -4 colour.
  for (const Case& c : {Case{1, true}, Case{2, true}, Case{4, false},
                        Case{3 | FL_IMAGE_WITH_ALPHA, false}, Case{-1, true}, Case{-2, true},
                        Case{-3, false}, Case{-4, false}}) {
    SCOPED_TRACE(c.depth);
    canvas->depth = c.depth;
    const auto shown = redrawAndRead();
    const unsigned char* p = &shown[(20 * 64 + 30) * 3];
    if (c.gray) {
      EXPECT_EQ(p[0], red(30, 20));
      EXPECT_EQ(p[1], red(30, 20));
      EXPECT_EQ(p[2], red(30, 20));
    } else {
      EXPECT_EQ(p[0], red(30, 20));
      EXPECT_EQ(p[1], green(30, 20));
      EXPECT_EQ(p[2], blue(30, 20));
    }
  }
}

TEST_F(DrawWidgetImage, AsksOnlyForTheVisiblePart) {
  // Clip to window rectangle (30, 25)-(50, 35): image columns 20..39, lines 20..29.
  canvas->clip[0] = 30;
  canvas->clip[1] = 25;
  canvas->clip[2] = 20;
  canvas->clip[3] = 10;
  redrawAndRead();
  std::set<std::tuple<int, int, int>> expected;
  for (int y = 20; y < 30; ++y) expected.insert(std::make_tuple(20, y, 20));
  EXPECT_EQ(canvas->calls, expected);

  // A clip rectangle beside the image: nothing is asked for.
  canvas->clip[0] = 80;
  canvas->clip[1] = 0;
  redrawAndRead();
  EXPECT_TRUE(canvas->calls.empty());
}

// The picture goes to the drawable the draw is aimed at, the window or an offscreen bitmap,
// and only inside the clip: the pixels around it keep what was there.
TEST_F(DrawWidgetImage, ClippedPictureLeavesTheRestOnWindowAndOffscreen) {
  canvas->clip[0] = 30;
  canvas->clip[1] = 25;
  canvas->clip[2] = 20;
  canvas->clip[3] = 10;
  const auto check = [](const std::vector<unsigned char>& shown, unsigned char around) {
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const unsigned char* p = &shown[std::size_t(y * 64 + x) * 3];
        const bool inside = x >= 20 && x < 40 && y >= 20 && y < 30;
        ASSERT_EQ(p[0], inside ? red(x, y) : around) << x << "," << y;
        ASSERT_EQ(p[1], inside ? green(x, y) : around) << x << "," << y;
        ASSERT_EQ(p[2], inside ? blue(x, y) : around) << x << "," << y;
      }
  };
  {
    SCOPED_TRACE("window");
    window->color(FL_BLACK);
    window->redraw();
    check(redrawAndRead(), 0);
  }
  {
    SCOPED_TRACE("offscreen");
    window->make_current();
    const Fl_Offscreen bitmap = fl_create_offscreen(100, 80);
    fl_begin_offscreen(bitmap);
    fl_color(FL_WHITE);
    fl_rectf(0, 0, 100, 80);
    canvas->draw();
    std::vector<unsigned char> shown(64 * 64 * 3);
    fl_read_image(shown.data(), 10, 5, 64, 64);
    fl_end_offscreen();
    fl_delete_offscreen(bitmap);
    check(shown, 255);
  }
}
