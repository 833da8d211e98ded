// The read-only text field with signal_changed. It takes no keyboard focus from a window
// that opens or from Tab, as the toolkit would then draw its caret over the first letter; a
// click still puts the caret in it, to select and copy.
#pragma once
#include <FL/Fl.H>
#include <FL/Fl_Output.H>

#include "toolkit/InputHandling.h"

class Orx_Output : public orx::InputHandling<Fl_Output> {
public:
  Orx_Output(int X, int Y, int W, int H, const char* L = nullptr)
      : orx::InputHandling<Fl_Output>(X, Y, W, H, L) {}
  int handle(int event) override {
    // A click gives the focus before it asks; any other road asks first and is refused.
    if (event == FL_FOCUS && Fl::event() != FL_PUSH) return 0;
    return orx::InputHandling<Fl_Output>::handle(event);
  }
};
