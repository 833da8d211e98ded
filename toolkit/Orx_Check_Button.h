// The check button with widget signals.
#pragma once
#include <FL/Fl_Check_Button.H>

#include "ButtonHandling.h"

class Orx_Check_Button : public orx::LightButtonHandling<Fl_Check_Button> {
public:
  Orx_Check_Button(int X, int Y, int W, int H, const char* L = nullptr)
      : orx::LightButtonHandling<Fl_Check_Button>(X, Y, W, H, L) {}
};
