// The read-only number display with signal_changed and the change mark.
#pragma once
#include <FL/Fl_Value_Output.H>

#include "ValuatorHandling.h"

class Orx_Value_Output : public orx::ValuatorHandling<Fl_Value_Output> {
public:
  Orx_Value_Output(int X, int Y, int W, int H, const char* L = nullptr)
      : orx::ValuatorHandling<Fl_Value_Output>(X, Y, W, H, L) {}
};
