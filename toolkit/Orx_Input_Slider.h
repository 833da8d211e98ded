// A number field paired with a slider that mirror each other. The owner sets range, step,
// colours and the initial value on both parts directly (setting them emits nothing).
#pragma once
#include <sigc++/signal.h>

#include "toolkit/Orx_Group.h"
#include "toolkit/Orx_Slider.h"
#include "toolkit/Orx_Value_Input.h"

class Orx_Input_Slider : public Orx_Group {
public:
  // The group's label is `caption`; the input is 35 pixels wide at the left edge.
  Orx_Input_Slider(int X, int Y, int W, int H, const char* caption = nullptr);

  // The input's width that shows each value from `lo` to `hi` whole, at the input's step,
  // font, size and frame: the wider text of the two ends (digits are equally wide in the
  // interface fonts) with the room the field keeps beside it.
  int inputWidthFor(double lo, double hi);
  // The input `width` pixels wide at the left edge, the slider the rest.
  void setInputWidth(int width);

  // After the user changed the input or the slider, with the new value. The group is marked
  // changed while its slots run, which tells a user change from a value set by code.
  sigc::signal<void, double> signal_value_changed;

  void resize(int X, int Y, int W, int H) override;

  Orx_Value_Input* input;
  Orx_Slider* slider;

private:
  void onInputChanged(Fl_Widget*);
  void onSliderChanged(Fl_Widget*);
  void announce(double v);

  int inputWidth_ = 35;
};
