// The one-line text field with signal_changed.
#pragma once
#include <FL/Fl_Input.H>

#include "toolkit/InputHandling.h"

class Orx_Input : public orx::InputHandling<Fl_Input> {
public:
  Orx_Input(int X, int Y, int W, int H, const char* L = nullptr)
      : orx::InputHandling<Fl_Input>(X, Y, W, H, L) {}
};
