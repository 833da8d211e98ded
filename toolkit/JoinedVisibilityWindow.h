// Top-level windows that behave as one application towards the window manager: when the main
// window (a JoinedMinimizeWindow) is minimised, every other visible joined window is hidden
// with it, and restoring the main window brings exactly those back.
#pragma once
#include <vector>

#include "toolkit/Orx_Double_Window.h"

class Fl_Window;

// One joined window; `shown` follows the window's own showing and hiding and tells a joint
// restore which windows to bring back.
struct JoinedWindowEntry {
  Fl_Window* window;
  bool shown;
};

// Every joined window, in construction order. GUI thread only.
extern std::vector<JoinedWindowEntry> joinedWindows;

class JoinedVisibilityWindow : public Orx_Double_Window {
public:
  JoinedVisibilityWindow(int X, int Y, int W, int H, const char* L = nullptr);
  JoinedVisibilityWindow(int W, int H, const char* L = nullptr);
  // Joined windows live for the whole run; one deleted earlier leaves the list.
  ~JoinedVisibilityWindow() override;

  int handle(int event) override;

protected:
  // True only while a joint hide or restore runs: the shows and hides it makes leave the
  // shown flags alone.
  static bool jointOperation;
  static JoinedWindowEntry* entryOf(Fl_Window* window);

private:
  void join();  // enters the window in joinedWindows
};
