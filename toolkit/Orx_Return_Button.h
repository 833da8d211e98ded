// The return button: Enter and keypad Enter flash it and call its callback without
// signal_clicked; its other events are handled as a button's.
#pragma once
#include <FL/Fl_Return_Button.H>

#include "toolkit/ButtonHandling.h"

class Orx_Return_Button : public orx::ButtonHandling<Fl_Return_Button> {
public:
  Orx_Return_Button(int X, int Y, int W, int H, const char* L = nullptr)
      : orx::ButtonHandling<Fl_Return_Button>(X, Y, W, H, L) {}

  int handle(int event) override;
};
