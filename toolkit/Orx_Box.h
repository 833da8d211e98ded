// The box; it asks the input-blocking test, so a blocked box swallows its tooltips too.
#pragma once
#include <FL/Fl_Box.H>

#include "toolkit/Wrapped.h"
#include "toolkit/inputBlocking.h"

class Orx_Box : public orx::Wrapped<Fl_Box> {
public:
  Orx_Box(int X, int Y, int W, int H, const char* L = nullptr)
      : orx::Wrapped<Fl_Box>(X, Y, W, H, L) {}

  int handle(int event) override {
    if (orx::isInputBlocked(this)) return 1;
    return Fl_Box::handle(event);
  }
};
