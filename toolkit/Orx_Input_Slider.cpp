/*
 * Pairs a value input at the left with a slider that fills the rest. A user change in either one
 * sets the other and announces the value while the group is marked changed. The split moves only
 * through setInputWidth.
 */
#include "toolkit/Orx_Input_Slider.h"

#include <algorithm>

#include "toolkit/LabelFitting.h"

Orx_Input_Slider::Orx_Input_Slider(int X, int Y, int W, int H, const char* caption)
    : Orx_Group(X, Y, W, H, caption) {
  { input = new Orx_Value_Input(X, Y, 35, H);
    input->box(FL_DOWN_BOX);
    input->labelsize(10);
    input->textsize(10);
    input->when(FL_WHEN_ENTER_KEY | FL_WHEN_RELEASE);
    input->signal_changed.connect(sigc::mem_fun(*this, &Orx_Input_Slider::onInputChanged));
  } // Orx_Value_Input* input
  { slider = new Orx_Slider(X + 35, Y, W - 35, H);
    slider->type(FL_HOR_SLIDER);
    slider->box(FL_DOWN_BOX);
    slider->when(FL_WHEN_CHANGED);
    slider->signal_changed.connect(sigc::mem_fun(*this, &Orx_Input_Slider::onSliderChanged));
  } // Orx_Slider* slider
  end();
}

void Orx_Input_Slider::resize(int X, int Y, int W, int H) {
  // Moves only the group's own box and places the children by hand, so the input keeps its width:
  // W 200 with a 35-pixel input gives a 165-pixel slider.
  Fl_Widget::resize(X, Y, W, H);
  input->resize(X, Y, inputWidth_, H);
  slider->resize(X + inputWidth_, Y, W - inputWidth_, H);
}

int Orx_Input_Slider::inputWidthFor(double lo, double hi) {
  int width = 0;
  for (double v : {lo, hi})
    width = std::max(width, orx::fieldWidthFor(input->textFor(v).c_str(), input->textfont(),
                                               input->textsize(), input->box()));
  return width;
}

void Orx_Input_Slider::setInputWidth(int width) {
  inputWidth_ = width;
  resize(x(), y(), w(), h());
}

void Orx_Input_Slider::onInputChanged(Fl_Widget*) {
  // Clamped first, so a typed value outside the range is put back inside it before the slider
  // follows.
  input->value(input->clamp(input->value()));
  slider->value(input->value());
  announce(input->value());
}

void Orx_Input_Slider::onSliderChanged(Fl_Widget*) {
  input->value(slider->value());
  announce(slider->value());
}

void Orx_Input_Slider::announce(double v) {
  set_changed();
  signal_value_changed.emit(v);
  clear_changed();
}
