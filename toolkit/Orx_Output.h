// The read-only text field with signal_changed.
#pragma once
#include <FL/Fl_Output.H>

#include "toolkit/InputHandling.h"

class Orx_Output : public orx::InputHandling<Fl_Output> {
public:
  Orx_Output(int X, int Y, int W, int H, const char* L = nullptr)
      : orx::InputHandling<Fl_Output>(X, Y, W, H, L) {}
};
