// The repeat button: pressed, it calls its callback at once, again after 0.5 s and then
// every 0.1 s until released, all without signal_clicked; its value changes still emit
// signal_value_changed.
#pragma once
#include <FL/Fl_Repeat_Button.H>

#include "toolkit/ButtonHandling.h"

class Orx_Repeat_Button : public orx::ButtonHandling<Fl_Repeat_Button> {
public:
  Orx_Repeat_Button(int X, int Y, int W, int H, const char* L = nullptr)
      : orx::ButtonHandling<Fl_Repeat_Button>(X, Y, W, H, L) {}
  ~Orx_Repeat_Button() override;

  int handle(int event) override;

private:
  static void repeat(void* button);
};
