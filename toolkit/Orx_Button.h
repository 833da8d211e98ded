// The push, toggle and radio button with widget signals.
#pragma once
#include <FL/Fl_Button.H>

#include "toolkit/ButtonHandling.h"

class Orx_Button : public orx::ButtonHandling<Fl_Button> {
public:
  Orx_Button(int X, int Y, int W, int H, const char* L = nullptr)
      : orx::ButtonHandling<Fl_Button>(X, Y, W, H, L) {}
};
