/*
 * Keeps the global list of joined windows: each window enters it on construction and leaves it on
 * destruction, and its shown flag follows its own FL_SHOW and FL_HIDE except during a joint hide
 * or restore.
 */
#include "toolkit/JoinedVisibilityWindow.h"

#include "toolkit/windowSizing.h"

#include <FL/Enumerations.H>

#include <algorithm>

std::vector<JoinedWindowEntry> joinedWindows;

bool JoinedVisibilityWindow::jointOperation = false;

JoinedVisibilityWindow::JoinedVisibilityWindow(int X, int Y, int W, int H, const char* L)
    : Orx_Double_Window(X, Y, W, H, L) {
  join();
}

JoinedVisibilityWindow::JoinedVisibilityWindow(int W, int H, const char* L)
    : Orx_Double_Window(W, H, L) {
  join();
}

void JoinedVisibilityWindow::join() {
  joinedWindows.push_back({this, false});
  orx::watchWindowSizing();
}

JoinedVisibilityWindow::~JoinedVisibilityWindow() {
  // Drops every entry for this window, so a later joint restore never shows a deleted window.
  joinedWindows.erase(std::remove_if(joinedWindows.begin(), joinedWindows.end(),
                                     [this](const JoinedWindowEntry& e) { return e.window == this; }),
                      joinedWindows.end());
}

// Null for a window not in the list.
JoinedWindowEntry* JoinedVisibilityWindow::entryOf(Fl_Window* window) {
  for (JoinedWindowEntry& e : joinedWindows)
    if (e.window == window) return &e;
  return nullptr;
}

int JoinedVisibilityWindow::handle(int event) {
  if ((event == FL_HIDE || event == FL_SHOW) && !jointOperation)
    if (JoinedWindowEntry* e = entryOf(this)) e->shown = event == FL_SHOW;
  return Orx_Double_Window::handle(event);
}
