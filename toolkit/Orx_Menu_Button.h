// The menu button: picks through signal_picked. It asks no input-blocking test.
#pragma once
#include <FL/Fl_Menu_Button.H>

#include "MenuHandling.h"

class Orx_Menu_Button : public orx::MenuHandling<Fl_Menu_Button> {
public:
  Orx_Menu_Button(int X, int Y, int W, int H, const char* L = nullptr)
      : orx::MenuHandling<Fl_Menu_Button>(X, Y, W, H, L) {}

  int handle(int event) override;
  // Pops the menu up (at the pointer for a pop-up button, else below the button) and hands
  // the chosen item to picked(); returns it, or null when none was chosen.
  const Fl_Menu_Item* popup();

protected:
  void draw() override;

private:
  bool pressed_ = false;  // drawn pressed while its menu is up
};
