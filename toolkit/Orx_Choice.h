// The choice: a push, the space key or its label's shortcut emits signal_popup and then
// pops the menu up; a choice without items handles no event. It draws its current item in
// the whole height inside the lines of its frame, where the toolkit's choice keeps a pixel
// more at the top and at the bottom (under the plastic scheme three) and so cuts descenders.
#pragma once
#include <FL/Fl_Choice.H>

#include "toolkit/MenuHandling.h"

class Orx_Choice : public orx::MenuHandling<Fl_Choice> {
public:
  Orx_Choice(int X, int Y, int W, int H, const char* L = nullptr)
      : orx::MenuHandling<Fl_Choice>(X, Y, W, H, L) {}

  int handle(int event) override;

  // The toolkit's arrow box: as wide as the choice is high inside its frame, up to this, and
  // this wide whatever the height under the gtk+ scheme.
  static constexpr int widestArrow = 20;
  // An item's text starts this far in from the frame.
  static constexpr int itemMargin = 3;

protected:
  void draw() override;

private:
  int popUp();
  void drawItem(const Fl_Menu_Item& item);
};
