// The group, base of the panels. Groups ask no input-blocking test: their children decide.
#pragma once
#include <FL/Fl_Group.H>

#include "toolkit/Wrapped.h"

class Orx_Group : public orx::Wrapped<Fl_Group> {
public:
  Orx_Group(int X, int Y, int W, int H, const char* L = nullptr)
      : orx::Wrapped<Fl_Group>(X, Y, W, H, L) {}
};
