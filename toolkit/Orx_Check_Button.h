// The check button with widget signals; it fits its width to its label when built and
// when its label font or size changes.
#pragma once
#include <FL/Fl_Check_Button.H>

#include "toolkit/ButtonHandling.h"
#include "toolkit/LabelFitting.h"

class Orx_Check_Button : public orx::LabelFitting<orx::LightButtonHandling<Fl_Check_Button>> {
public:
  Orx_Check_Button(int X, int Y, int W, int H, const char* L = nullptr)
      : orx::LabelFitting<orx::LightButtonHandling<Fl_Check_Button>>(X, Y, W, H, L) {}
};
