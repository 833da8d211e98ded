// gtest comes first: the X11 headers define macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>

#include "toolkit/JoinedMinimizeWindow.h"

#include "tests/toolkit/DisplayFixture.h"

#include <FL/Fl.H>
#include <FL/x.H>

namespace {

bool open(Fl_Window& w) { return w.shown() && w.visible(); }

}  // namespace

// The window manager minimises by unmapping the main window and restores by mapping it;
// the test does the same through the X server.
TEST(JoinedWindows, MinimisingHidesTheOpenWindowsAndRestoringBringsThemBack) {
  xvfb::initToolkit();
  JoinedMinimizeWindow main(10, 10, 200, 100, "main");
  main.end();
  JoinedVisibilityWindow navigator(250, 10, 120, 80, "navigator");
  navigator.end();
  JoinedVisibilityWindow info(400, 10, 120, 80, "info");
  info.end();
  JoinedVisibilityWindow tools(550, 10, 120, 80, "tools");
  tools.end();
  for (Fl_Window* w : {(Fl_Window*)&main, (Fl_Window*)&navigator, (Fl_Window*)&info, (Fl_Window*)&tools})
    xvfb::showAndWait(w);
  tools.hide();  // closed by the user before minimising

  XUnmapWindow(fl_display, fl_xid(&main));
  ASSERT_TRUE(xvfb::waitFor([&] { return !main.visible(); }));
  EXPECT_FALSE(open(navigator));
  EXPECT_FALSE(open(info));
  EXPECT_FALSE(open(tools));

  XMapWindow(fl_display, fl_xid(&main));
  ASSERT_TRUE(xvfb::waitFor([&] { return open(main) && open(navigator) && open(info); }));
  xvfb::pump(0.1);
  EXPECT_FALSE(open(tools));

  // The user's own closing and opening still count after a restore.
  info.hide();
  XUnmapWindow(fl_display, fl_xid(&main));
  ASSERT_TRUE(xvfb::waitFor([&] { return !main.visible(); }));
  EXPECT_FALSE(open(navigator));
  XMapWindow(fl_display, fl_xid(&main));
  ASSERT_TRUE(xvfb::waitFor([&] { return open(main) && open(navigator); }));
  xvfb::pump(0.1);
  EXPECT_FALSE(open(info));
  EXPECT_FALSE(open(tools));
}

TEST(JoinedWindows, ADeletedWindowLeavesTheList) {
  const size_t before = joinedWindows.size();
  {
    JoinedVisibilityWindow w(50, 50);
    w.end();
    EXPECT_EQ(joinedWindows.size(), before + 1);
    EXPECT_EQ(joinedWindows.back().window, &w);
    EXPECT_FALSE(joinedWindows.back().shown);
  }
  EXPECT_EQ(joinedWindows.size(), before);
}
