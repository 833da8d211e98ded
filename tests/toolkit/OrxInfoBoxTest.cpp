// gtest comes first: the X11 headers define macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>

#include "toolkit/OrxInfoBox.h"

#include "tests/toolkit/DisplayFixture.h"
#include "toolkit/Orx_Double_Window.h"

#include <FL/Fl.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Tooltip.H>
#include <FL/x.H>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Moves the real pointer, which the box's resting check reads, and takes in the display's
// events of the move before going on (a late enter event would restart the resting check).
// The move is also delivered through the toolkit's dispatch, in case the display's events
// do not reach this window.
void movePointer(Fl_Window* window, int x, int y) {
  XWarpPointer(fl_display, 0, fl_xid(window), 0, 0, 0, 0, x, y);
  XSync(fl_display, False);
  const int rootX = window->x() + x, rootY = window->y() + y;
  xvfb::waitFor([&] { return Fl::event_x_root() == rootX && Fl::event_y_root() == rootY; }, 2.0);
  xvfb::mouseMove(window, x, y);
}

class InfoBox : public ::testing::Test {
protected:
  void SetUp() override {
    xvfb::initToolkit();
    Fl_Tooltip::font(FL_COURIER);  // the application's settings at start
    Fl_Tooltip::delay(1.5f);
    // Away from the corner where other tests' windows open on the shared display.
    window = std::make_unique<Orx_Double_Window>(1000, 800, 200, 100);
    box = new OrxInfoBox(10, 10, 120, 40);
    window->end();
    box->hoverText = &hover;
    box->clickText = &click;
    box->tooltipFont = FL_TIMES;
    xvfb::showAndWait(window.get());
    XRaiseWindow(fl_display, fl_xid(window.get()));
    movePointer(window.get(), 190, 90);
  }
  void TearDown() override { window.reset(); }

  std::string hover = "Exposure +2 EV, 1/60 s, f/8";
  std::string click = "full Exif listing";
  std::unique_ptr<Orx_Double_Window> window;
  OrxInfoBox* box;
};

}  // namespace

TEST_F(InfoBox, RestingShowsTheHoverTextInItsFontAndLeavingRestoresTheSettings) {
  movePointer(window.get(), 50, 30);
  ASSERT_TRUE(xvfb::waitFor([&] { return Fl_Tooltip::current() == box; }));
  EXPECT_EQ(std::string(box->tooltip()), hover);
  EXPECT_EQ(Fl_Tooltip::font(), FL_TIMES);

  // Moving clears it at the next look. A look at rest shows the text again one interval
  // later, and on a busy machine two looks may pass between two of the test's: so the
  // pointer keeps moving (a pixel to and fro) until the test has seen it cleared.
  int moves = 0;
  ASSERT_TRUE(xvfb::waitFor([&] {
    XWarpPointer(fl_display, 0, fl_xid(window.get()), 0, 0, 0, 0, 60 + moves++ % 2, 35);
    XSync(fl_display, False);
    return box->tooltip() && !*box->tooltip();
  }));

  movePointer(window.get(), 180, 80);
  ASSERT_TRUE(xvfb::waitFor([&] { return Fl_Tooltip::font() == FL_COURIER; }));
  EXPECT_FLOAT_EQ(Fl_Tooltip::delay(), 1.5f);
  EXPECT_STREQ(box->tooltip(), "");
}

TEST_F(InfoBox, AClickCopiesTheClickTextIntoTheLinkedBuffer) {
  Fl_Text_Buffer buffer;
  buffer.text("old");
  auto text = [&buffer] {
    char* t = buffer.text();
    const std::string s = t;
    free(t);
    return s;
  };
  xvfb::click(box);  // no buffer linked yet: nothing to copy
  EXPECT_EQ(text(), "old");
  box->textBuffer = &buffer;
  xvfb::click(box);
  EXPECT_EQ(text(), "full Exif listing");
  EXPECT_EQ(Fl_Tooltip::font(), FL_COURIER);
}
