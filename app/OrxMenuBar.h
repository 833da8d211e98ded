// The main window's menu bar. Its keyboard shortcuts act only on visible, active entries:
// the views and modes hide entries that share a shortcut with a visible one.
#pragma once
#include "Orx_Menu_Bar.h"

class OrxMenuBar : public Orx_Menu_Bar {
 public:
  OrxMenuBar(int X, int Y, int W, int H, const char* L = nullptr);
  int handle(int event) override;
};
