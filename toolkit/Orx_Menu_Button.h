// The menu button: picks through signal_picked, and its shortcuts act only on visible,
// active entries. It asks no input-blocking test. A pop-up menu button (no box, or a pop-up
// type) remembers where its menu last popped up and may open it with the last picked entry
// under the pointer; Alt with its label's underlined letter does not open it.
#pragma once
#include <FL/Fl_Menu_Button.H>

#include "toolkit/MenuHandling.h"

class Orx_Menu_Button : public orx::MenuHandling<Fl_Menu_Button> {
public:
  Orx_Menu_Button(int X, int Y, int W, int H, const char* L = nullptr)
      : orx::MenuHandling<Fl_Menu_Button>(X, Y, W, H, L) {}

  int handle(int event) override;
  // Pops the menu up (at the pointer for a pop-up button, else below the button) and hands
  // the chosen item to picked(); returns it, or null when none was chosen.
  const Fl_Menu_Item* popup();

  // Whether a pop-up opens with the last picked entry preselected, under the pointer.
  bool preselect = true;
  // The pointer's position in the window's coordinates (the event's x and y) at the last
  // pop-up; -1 before the first one.
  int popup_x = -1;
  int popup_y = -1;

protected:
  void draw() override;

private:
  bool pressed_ = false;  // drawn pressed while its menu is up
};
