/*
 * Hides and restores every joined window together with the main window; jointOperation guards both
 * loops so that the hides and shows they cause neither recurse nor change the shown flags.
 */
#include "toolkit/JoinedMinimizeWindow.h"

#include <FL/Enumerations.H>

int JoinedMinimizeWindow::handle(int event) {
  if (event == FL_HIDE) {
    // Nested hides from the loop end here.
    if (jointOperation) return 1;
    jointOperation = true;
    for (size_t i = 0; i < joinedWindows.size(); ++i) {
      JoinedWindowEntry& e = joinedWindows[i];
      if (!e.window->visible()) continue;
      e.window->hide();
      if (e.window != this) e.shown = true;
    }
    jointOperation = false;
    return 1;
  }
  if (event == FL_SHOW && !jointOperation) {
    jointOperation = true;
    for (size_t i = 0; i < joinedWindows.size(); ++i)
      if (joinedWindows[i].shown) joinedWindows[i].window->show();
    show();
    jointOperation = false;
  }
  return JoinedVisibilityWindow::handle(event);
}
