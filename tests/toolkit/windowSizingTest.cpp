// gtest comes first: the X11 headers define macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>

#include "toolkit/windowSizing.h"

#include "tests/toolkit/DisplayFixture.h"
#include "toolkit/JoinedVisibilityWindow.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/x.H>

#include <vector>

namespace {

// Records each resize it gets, with whether a window was being sized at that moment.
class ResizeRecorder : public Fl_Box {
public:
  using Fl_Box::Fl_Box;
  struct Call {
    int w, h;
    bool sizing;
  };
  void resize(int X, int Y, int W, int H) override {
    Fl_Box::resize(X, Y, W, H);
    calls.push_back({W, H, sizingWindow != nullptr});
  }
  std::vector<Call> calls;
};

class WindowSizing : public ::testing::Test {
protected:
  void SetUp() override {
    xvfb::initToolkit();
    window = new JoinedVisibilityWindow(40, 40, 200, 100);
    recorder = new ResizeRecorder(0, 0, 200, 100);
    window->resizable(recorder);
    window->end();
    xvfb::showAndWait(window);
    recorder->calls.clear();
  }
  void TearDown() override { delete window; }
  JoinedVisibilityWindow* window;
  ResizeRecorder* recorder;
};

}  // namespace

// A resize made outside the program (the window manager following the user's drag) arrives
// as configure events; the test sends them through the X server.
TEST_F(WindowSizing, ABurstOfOutsideResizesEndsWithOneFinalResize) {
  // Sent at once, so that the burst's configure events follow each other closely even on a
  // loaded machine.
  const int sizes[][2] = {{220, 110}, {250, 130}, {300, 160}};
  for (const auto& s : sizes) XResizeWindow(fl_display, fl_xid(window), s[0], s[1]);
  ASSERT_TRUE(xvfb::waitFor([&] { return window->w() == 300; }));
  EXPECT_EQ(sizingWindow, window);
  ASSERT_TRUE(xvfb::waitFor([] { return sizingWindow == nullptr; }));
  ASSERT_FALSE(recorder->calls.empty());
  for (size_t i = 0; i + 1 < recorder->calls.size(); ++i) EXPECT_TRUE(recorder->calls[i].sizing);
  const ResizeRecorder::Call last = recorder->calls.back();
  EXPECT_FALSE(last.sizing);
  EXPECT_EQ(last.w, 300);
  EXPECT_EQ(last.h, 160);
}

TEST_F(WindowSizing, AnOutsideMoveSetsItButEndsWithoutResize) {
  XMoveWindow(fl_display, fl_xid(window), 90, 70);
  ASSERT_TRUE(xvfb::waitFor([&] { return window->x() == 90; }));
  EXPECT_EQ(sizingWindow, window);
  ASSERT_TRUE(xvfb::waitFor([] { return sizingWindow == nullptr; }));
  EXPECT_TRUE(recorder->calls.empty());
}

// The echo of the program's own resize matches the window's geometry and starts nothing.
TEST_F(WindowSizing, TheProgramsOwnResizeIsNoSizing) {
  window->resize(window->x(), window->y(), 260, 140);
  xvfb::pump(0.2);
  XSync(fl_display, False);
  xvfb::pump(0.2);
  EXPECT_EQ(sizingWindow, nullptr);
  ASSERT_EQ(recorder->calls.size(), 1u);
  EXPECT_FALSE(recorder->calls[0].sizing);
}

// Two resizes of the program's in a row: the first one's echo arrives when the window already
// has the second size, and is no sizing either.
TEST_F(WindowSizing, TheProgramsOwnResizesInARowAreNoSizing) {
  window->resize(window->x(), window->y(), 260, 140);
  window->resize(window->x(), window->y(), 280, 150);
  XSync(fl_display, False);
  // Both echoes are queued once the server has answered; dispatched until none is left.
  ASSERT_TRUE(xvfb::waitFor([] { return XQLength(fl_display) == 0; }));
  EXPECT_EQ(sizingWindow, nullptr);
  ASSERT_EQ(recorder->calls.size(), 2u);
  EXPECT_EQ(recorder->calls.back().w, 280);
}

TEST_F(WindowSizing, DeletingTheWindowDuringABurstClearsIt) {
  XResizeWindow(fl_display, fl_xid(window), 240, 120);
  ASSERT_TRUE(xvfb::waitFor([&] { return sizingWindow == window; }));
  delete window;
  window = nullptr;
  ASSERT_TRUE(xvfb::waitFor([] { return sizingWindow == nullptr; }));
}
