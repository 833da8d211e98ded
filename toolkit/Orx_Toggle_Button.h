// The toggle button with widget signals.
#pragma once
#include <FL/Fl_Toggle_Button.H>

#include "toolkit/ButtonHandling.h"

// Plain button handling: the toolkit's toggle button is a button whose type flips its value each
// click.
class Orx_Toggle_Button : public orx::ButtonHandling<Fl_Toggle_Button> {
public:
  Orx_Toggle_Button(int X, int Y, int W, int H, const char* L = nullptr)
      : orx::ButtonHandling<Fl_Toggle_Button>(X, Y, W, H, L) {}
};
