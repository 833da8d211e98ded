// The choice: a push, the space key or its label's shortcut emits signal_popup and then
// pops the menu up; a choice without items handles no event.
#pragma once
#include <FL/Fl_Choice.H>

#include "toolkit/MenuHandling.h"

class Orx_Choice : public orx::MenuHandling<Fl_Choice> {
public:
  Orx_Choice(int X, int Y, int W, int H, const char* L = nullptr)
      : orx::MenuHandling<Fl_Choice>(X, Y, W, H, L) {}

  int handle(int event) override;

private:
  int popUp();
};
