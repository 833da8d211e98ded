// The joined window that drives minimising and restoring: the main window.
#pragma once
#include "toolkit/JoinedVisibilityWindow.h"

class JoinedMinimizeWindow : public JoinedVisibilityWindow {
public:
  using JoinedVisibilityWindow::JoinedVisibilityWindow;

  // FL_HIDE (minimised or hidden) hides every visible joined window and marks it to come
  // back; FL_SHOW (restored or shown) shows the marked windows again, then this one.
  int handle(int event) override;
};
