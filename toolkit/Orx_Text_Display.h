// The text display; it asks the input-blocking test before scrolling or selecting.
#pragma once
#include <FL/Fl_Text_Display.H>

#include "toolkit/Wrapped.h"
#include "toolkit/inputBlocking.h"

class Orx_Text_Display : public orx::Wrapped<Fl_Text_Display> {
public:
  Orx_Text_Display(int X, int Y, int W, int H, const char* L = nullptr)
      : orx::Wrapped<Fl_Text_Display>(X, Y, W, H, L) {}

  int handle(int event) override {
    if (orx::isInputBlocked(this)) return 1;
    return Fl_Text_Display::handle(event);
  }
};
