// gtest comes first: the X11 headers define macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>

#include "toolkit/offscreenBitmaps.h"

#include "tests/toolkit/DisplayFixture.h"
#include "toolkit/JoinedVisibilityWindow.h"
#include "toolkit/Orx_Window.h"

namespace {

// Canvases keep one bitmap per window; any resize of the window, a pure move too, drops it,
// and so does the window's deletion.
template <class Window>
void expectDropped(const char* name) {
  SCOPED_TRACE(name);
  auto* window = new Window(10, 10, 120, 90);
  window->end();
  xvfb::showAndWait(window);
  for (int move : {0, 1}) {
    SCOPED_TRACE(move);
    window->make_current();
    offscreenBitmaps[window] = fl_create_offscreen(window->w(), window->h());
    if (move)
      window->resize(window->x() + 5, window->y(), window->w(), window->h());
    else
      window->resize(window->x(), window->y(), window->w() + 10, window->h());
    EXPECT_EQ(offscreenBitmaps.count(window), 0u);
  }
  window->make_current();
  offscreenBitmaps[window] = fl_create_offscreen(window->w(), window->h());
  delete window;
  EXPECT_EQ(offscreenBitmaps.count(window), 0u);
}

}  // namespace

TEST(OffscreenBitmaps, AResizeMoveOrDeletionOfAWrappedWindowDropsItsBitmap) {
  xvfb::initToolkit();
  expectDropped<Orx_Double_Window>("double window");
  expectDropped<Orx_Window>("window");
  expectDropped<JoinedVisibilityWindow>("joined window");
}
