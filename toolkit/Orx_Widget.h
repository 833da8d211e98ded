// Base of the system's own interactive widgets that derive from the plain widget: its
// handler is the input-blocking test, which the subclass asks first in its own handler.
#pragma once
#include <FL/Fl_Widget.H>

#include "toolkit/Wrapped.h"
#include "toolkit/inputBlocking.h"

class Orx_Widget : public orx::Wrapped<Fl_Widget> {
public:
  Orx_Widget(int X, int Y, int W, int H, const char* L = nullptr)
      : orx::Wrapped<Fl_Widget>(X, Y, W, H, L) {}

  // 1 (the event counts as used) when input is blocked for this widget, else 0.
  int handle(int event) override {
    (void)event;
    return orx::isInputBlocked(this) ? 1 : 0;
  }
};
