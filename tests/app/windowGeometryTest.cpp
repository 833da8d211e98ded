/*
 * Checks that restoreGeometry reads the x, y, w and h stored under a key prefix and applies them
 * to a widget. A top-level window is moved and shrunk to fit the screen work area, while a child
 * widget takes the stored values unclamped. Only the requested parts are applied, and saveGeometry
 * writes the current size back under its own prefix.
 */
#include "app/windowGeometry.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Preferences.H>
#include <gtest/gtest.h>

#include "tests/app/ShellFixture.h"

using namespace orx;

namespace {

struct Rect {
  int x, y, w, h;
};

Rect rectOf(const Fl_Widget& w) { return {w.x(), w.y(), w.w(), w.h()}; }

// Writes the four keys prefix_x, prefix_y, prefix_w and prefix_h, so "win" gives win_x through
// win_h.
void store(Fl_Preferences& root, const char* prefix, Rect r) {
  const std::string p(prefix);
  root.set((p + "_x").c_str(), r.x);
  root.set((p + "_y").c_str(), r.y);
  root.set((p + "_w").c_str(), r.w);
  root.set((p + "_h").c_str(), r.h);
}

}  // namespace

class WindowGeometry : public orxtest::TempHome {};

TEST_F(WindowGeometry, StoredWindowsComeBackInsideTheWorkArea) {
  int X, Y, W, H;
  Fl::screen_work_area(X, Y, W, H, 0);
  // A 300-wide window stored past the right edge comes back at X+W-300, with its right side on the
  // work area's edge. One larger than the screen is cut to W by H at the origin.
  struct Case {
    const char* label;
    Rect stored;
    Rect expected;
  } cases[] = {
      {"inside: unchanged", {100, 50, 300, 200}, {100, 50, 300, 200}},
      {"off the left and top", {-5000, -40, 300, 200}, {X, Y, 300, 200}},
      {"off the right and bottom", {X + W + 10, Y + H - 20, 300, 200},
       {X + W - 300, Y + H - 200, 300, 200}},
      {"larger than the screen", {10, 10, W + 500, H + 500}, {X, Y, W, H}},
  };
  Fl_Preferences root(Fl_Preferences::USER, "orxtest", "geometry");
  for (const Case& c : cases) {
    // Each case gets a fresh window, so no earlier restore carries over.
    Fl_Double_Window window(10, 10, 50, 50);
    window.end();
    store(root, "win", c.stored);
    restoreGeometry(root, "win", &window, GeometryParts::PositionAndSize);
    const Rect r = rectOf(window);
    EXPECT_EQ(r.x, c.expected.x) << c.label;
    EXPECT_EQ(r.y, c.expected.y) << c.label;
    EXPECT_EQ(r.w, c.expected.w) << c.label;
    EXPECT_EQ(r.h, c.expected.h) << c.label;
  }
}

TEST_F(WindowGeometry, PartsAppliedAndPanelsLeftUnclamped) {
  Fl_Preferences root(Fl_Preferences::USER, "orxtest", "geometry");
  store(root, "g", {-50, -60, 70, 80});
  Fl_Double_Window window(5, 6, 100, 100);
  Fl_Box panel(1, 2, 3, 4);
  window.end();
  restoreGeometry(root, "g", &panel, GeometryParts::Size);  // a child: no work area
  EXPECT_EQ(rectOf(panel).x, 1);
  EXPECT_EQ(rectOf(panel).w, 70);
  EXPECT_EQ(rectOf(panel).h, 80);
  store(root, "g", {30, 40, 700, 800});
  // The stored 700 by 800 is ignored because only Position is requested, so the width stays 100.
  restoreGeometry(root, "g", &window, GeometryParts::Position);
  EXPECT_EQ(rectOf(window).x, 30);
  EXPECT_EQ(rectOf(window).y, 40);
  EXPECT_EQ(rectOf(window).w, 100);
  saveGeometry(root, "saved", &window);
  int w = 0;
  root.get("saved_w", w, 0);
  EXPECT_EQ(w, 100);
}
