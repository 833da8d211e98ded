// The menu bar; it asks the input-blocking test, and picks through signal_picked. Its
// shortcuts act only on visible, active entries, so menus may hide entries that share a
// shortcut with a shown one. A hidden menu bar still answers shortcuts, as in the toolkit.
#pragma once
#include <FL/Fl_Menu_Bar.H>

#include "toolkit/MenuHandling.h"

class Orx_Menu_Bar : public orx::MenuHandling<Fl_Menu_Bar> {
public:
  Orx_Menu_Bar(int X, int Y, int W, int H, const char* L = nullptr)
      : orx::MenuHandling<Fl_Menu_Bar>(X, Y, W, H, L) {}

  int handle(int event) override;
};
