// The scrollbar with signal_changed and the change mark. Its keyboard calls the callback
// without the signal.
#pragma once
#include <FL/Fl_Scrollbar.H>

#include "toolkit/ValuatorHandling.h"

class Orx_Scrollbar : public orx::ValuatorHandling<Fl_Scrollbar> {
public:
  Orx_Scrollbar(int X, int Y, int W, int H, const char* L = nullptr)
      : orx::ValuatorHandling<Fl_Scrollbar>(X, Y, W, H, L) {}

protected:
  bool callbackEmits(int event) const override {
    return event != FL_KEYBOARD && event != FL_SHORTCUT;
  }
};
