// The tile group; a blocked tile neither resizes nor passes events to its children.
#pragma once
#include <FL/Fl_Tile.H>

#include "toolkit/Wrapped.h"
#include "toolkit/inputBlocking.h"

class Orx_Tile : public orx::Wrapped<Fl_Tile> {
public:
  Orx_Tile(int X, int Y, int W, int H, const char* L = nullptr)
      : orx::Wrapped<Fl_Tile>(X, Y, W, H, L) {}

  int handle(int event) override {
    if (orx::isInputBlocked(this)) return 1;
    return Fl_Tile::handle(event);
  }
};
