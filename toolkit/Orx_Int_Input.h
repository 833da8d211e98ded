// The integer text field with signal_changed.
#pragma once
#include <FL/Fl_Int_Input.H>

#include "toolkit/InputHandling.h"

class Orx_Int_Input : public orx::InputHandling<Fl_Int_Input> {
public:
  Orx_Int_Input(int X, int Y, int W, int H, const char* L = nullptr)
      : orx::InputHandling<Fl_Int_Input>(X, Y, W, H, L) {}
};
