// A small value field whose slider unfolds beside it on an arrow click, so that a row keeps
// its room until the user wants to drag. The owner sets range, step and value on both the
// input and the slider (setting them emits nothing).
#pragma once
#include <sigc++/signal.h>

#include "toolkit/Orx_Group.h"

class Orx_Box;
class Orx_Button;
class Orx_Slider;
class Orx_Value_Input;

class Orx_Expand_Slider : public Orx_Group {
 public:
  // Built folded at 50 x 15 at (X, Y) with the label above; the arrow starts at value 1, so
  // the first click folds (nothing to see) and the second unfolds.
  Orx_Expand_Slider(int X, int Y, const char* L = nullptr);

  // After the user changed the input or the slider, with the new value.
  sigc::signal<void, double> signal_value_changed;

  // Losing the keyboard focus outside the widget marks the arrow for unfolding.
  int handle(int event) override;

  static constexpr int foldedWidth = 50;
  static constexpr int unfoldedWidth = 210;

  Orx_Box* labelBox;
  Orx_Value_Input* input;
  Orx_Button* arrow;
  Orx_Slider* slider;

 private:
  void onArrowClicked();
  // Resizes to `width` with the slider taking the difference.
  void setWidth(int width);
  void onSliderChanged();
  void onInputChanged();
};
