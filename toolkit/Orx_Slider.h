// The slider with signal_changed and the change mark.
#pragma once
#include <FL/Fl_Slider.H>

#include "toolkit/ValuatorHandling.h"

class Orx_Slider : public orx::ValuatorHandling<Fl_Slider> {
public:
  Orx_Slider(int X, int Y, int W, int H, const char* L = nullptr)
      : orx::ValuatorHandling<Fl_Slider>(X, Y, W, H, L) {}

  // The value when the mouse button went down on the slider, or before the last key step.
  double pressValue() const { return previous_value(); }
};
