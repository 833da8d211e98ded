// The counter with signal_changed and the change mark.
#pragma once
#include <FL/Fl_Counter.H>

#include "toolkit/ValuatorHandling.h"

class Orx_Counter : public orx::ValuatorHandling<Fl_Counter> {
public:
  Orx_Counter(int X, int Y, int W, int H, const char* L = nullptr)
      : orx::ValuatorHandling<Fl_Counter>(X, Y, W, H, L) {}
};
