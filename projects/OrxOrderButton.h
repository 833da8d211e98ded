// A column title of the project list's header that orders the rows by its column: clicks
// cycle the state none, ascending, descending, and an arrow shows it.
#pragma once
#include <sigc++/signal.h>

#include "toolkit/Orx_Group.h"

class Orx_Box;
class Orx_Button;

class OrxOrderButton : public Orx_Group {
 public:
  OrxOrderButton(int X, int Y, int W, int H, const char* L = nullptr);

  // The new state, after a click.
  sigc::signal<void, int> signal_order_changed;

  // 0 none, 1 ascending (arrow "@2<"), 2 descending ("@2>"); above 2 is 0.
  void setState(int state);
  int state() const { return state_; }

  Orx_Button* button;
  Orx_Box* arrow;

 protected:
  void draw() override;

 private:
  void onClicked(Fl_Widget*);
  int state_ = 0;
};
