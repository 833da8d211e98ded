// The read-only number display with signal_changed and the change mark. A click reports by
// the toolkit's when() rules; dragging over it never changes the value.
#pragma once
#include <FL/Fl_Value_Output.H>

#include "toolkit/ValuatorHandling.h"
#include "toolkit/ValueOutputHandling.h"

class Orx_Value_Output
    : public orx::ValueOutputHandling<orx::ValuatorHandling<Fl_Value_Output>> {
public:
  Orx_Value_Output(int X, int Y, int W, int H, const char* L = nullptr)
      : orx::ValueOutputHandling<orx::ValuatorHandling<Fl_Value_Output>>(X, Y, W, H, L) {}
};
