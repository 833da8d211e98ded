// gtest comes first: the X11 headers define macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>

#include "offscreenBitmaps.h"

#include "GuiFixture.h"
#include "JoinedVisibilityWindow.h"

// Canvases keep one bitmap per window; any resize of the window, a pure move too, drops it.
TEST(OffscreenBitmaps, AResizeOrMoveDropsTheWindowsBitmap) {
  orxtest::initToolkit();
  JoinedVisibilityWindow window(10, 10, 120, 90);
  window.end();
  orxtest::showAndWait(&window);
  for (int move : {0, 1}) {
    SCOPED_TRACE(move);
    window.make_current();
    offscreenBitmaps[&window] = fl_create_offscreen(window.w(), window.h());
    if (move)
      window.resize(window.x() + 5, window.y(), window.w(), window.h());
    else
      window.resize(window.x(), window.y(), window.w() + 10, window.h());
    EXPECT_EQ(offscreenBitmaps.count(&window), 0u);
  }
}
