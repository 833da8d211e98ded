// The scroll area. It asks no input-blocking test; its two scrollbars are the toolkit's own and
// stay live, since scrolling changes no setting.
#pragma once
#include <FL/Fl_Scroll.H>

#include "toolkit/Wrapped.h"

class Orx_Scroll : public orx::Wrapped<Fl_Scroll> {
public:
  Orx_Scroll(int X, int Y, int W, int H, const char* L = nullptr)
      : orx::Wrapped<Fl_Scroll>(X, Y, W, H, L) {}
};
