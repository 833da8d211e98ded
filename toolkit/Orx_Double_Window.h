// The double-buffered window with signal_close and signal_activate.
#pragma once
#include <FL/Fl_Double_Window.H>

#include "toolkit/WindowHandling.h"

// Declares nothing but constructors; everything beyond Fl_Double_Window comes through
// WindowHandling.
class Orx_Double_Window : public orx::WindowHandling<Fl_Double_Window> {
public:
  // Size only: placing the window is left to the toolkit.
  Orx_Double_Window(int W, int H, const char* L = nullptr)
      : orx::WindowHandling<Fl_Double_Window>(W, H, L) {}
  Orx_Double_Window(int X, int Y, int W, int H, const char* L = nullptr)
      : orx::WindowHandling<Fl_Double_Window>(X, Y, W, H, L) {}
};
