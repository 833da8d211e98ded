// The light button with widget signals; it fits its width to its label when built and
// when its label font or size changes.
#pragma once
#include <FL/Fl_Light_Button.H>

#include "toolkit/ButtonHandling.h"
#include "toolkit/LabelFitting.h"

class Orx_Light_Button : public orx::LabelFitting<orx::LightButtonHandling<Fl_Light_Button>> {
public:
  Orx_Light_Button(int X, int Y, int W, int H, const char* L = nullptr)
      : orx::LabelFitting<orx::LightButtonHandling<Fl_Light_Button>>(X, Y, W, H, L) {}
};
