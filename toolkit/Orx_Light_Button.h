// The light button with widget signals.
#pragma once
#include <FL/Fl_Light_Button.H>

#include "ButtonHandling.h"

class Orx_Light_Button : public orx::LightButtonHandling<Fl_Light_Button> {
public:
  Orx_Light_Button(int X, int Y, int W, int H, const char* L = nullptr)
      : orx::LightButtonHandling<Fl_Light_Button>(X, Y, W, H, L) {}
};
