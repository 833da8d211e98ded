// The arrow button that folds a section of a panel: value 0 shows the section (an arrow
// pointing down), value 1 hides it (an arrow pointing right).
#pragma once
#include "toolkit/Orx_Button.h"

class OrxCollapseButton : public Orx_Button {
public:
  // A toggle button without label look of its own: the owner sets the label type, alignment
  // and size after construction. Starts expanded.
  OrxCollapseButton(int X, int Y, int W, int H, const char* L = nullptr);

  using Orx_Button::value;
  // Sets the value and the matching arrow; returns whether the value changed.
  int value(int v) override;

private:
  void onClicked(Fl_Widget*);
};
