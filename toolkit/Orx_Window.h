// The window with signal_close and signal_activate.
#pragma once
#include <FL/Fl_Window.H>

#include "toolkit/WindowHandling.h"

class Orx_Window : public orx::WindowHandling<Fl_Window> {
public:
  // Size only; the toolkit chooses where the window appears on the screen.
  Orx_Window(int W, int H, const char* L = nullptr) : orx::WindowHandling<Fl_Window>(W, H, L) {}
  // With a position; for a window nested in another, X and Y count from the parent window.
  Orx_Window(int X, int Y, int W, int H, const char* L = nullptr)
      : orx::WindowHandling<Fl_Window>(X, Y, W, H, L) {}
};
