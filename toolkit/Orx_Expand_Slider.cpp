/*
 * Builds a 50-pixel row of label, input, arrow and a one-pixel slider, and grows or shrinks the
 * group on arrow clicks, with the slider taking the width difference. Input and slider mirror each
 * other, and each user change emits the new value.
 */
#include "toolkit/Orx_Expand_Slider.h"

#include <FL/Fl.H>

#include "toolkit/Orx_Box.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Slider.h"
#include "toolkit/Orx_Value_Input.h"

Orx_Expand_Slider::Orx_Expand_Slider(int X, int Y, const char* L)
    : Orx_Group(0, 0, foldedWidth, 15) {
  { labelBox = new Orx_Box(0, 0, 49, 15, L);
    labelBox->align(FL_ALIGN_TOP);
    labelBox->labelsize(10);
  } // Orx_Box* labelBox
  { input = new Orx_Value_Input(0, 0, 35, 15);
    input->labelsize(10);
    input->textsize(10);
    input->when(FL_WHEN_ENTER_KEY | FL_WHEN_RELEASE);
    input->signal_changed.connect([this](Fl_Widget*) { onInputChanged(); });
  } // Orx_Value_Input* input
  { arrow = new Orx_Button(35, 0, 14, 15, "@<");
    arrow->labelsize(8);
    arrow->value(1);
    arrow->signal_clicked.connect([this](Fl_Widget*) { onArrowClicked(); });
  } // Orx_Button* arrow
  { slider = new Orx_Slider(49, 0, 1, 15);
    slider->type(FL_HOR_SLIDER);
    slider->when(FL_WHEN_RELEASE);
    slider->signal_changed.connect([this](Fl_Widget*) { onSliderChanged(); });
  } // Orx_Slider* slider
  end();
  resizable(this);
  position(X, Y);
}

int Orx_Expand_Slider::handle(int event) {
  if (event == FL_UNFOCUS) {
    const Fl_Widget* to = Fl::focus();
    // Focus moving to the slider or the arrow stays inside the row, so the arrow is left as it is.
    if (to != slider && to != arrow) arrow->value(1);
    return 1;
  }
  return Orx_Group::handle(event);
}

void Orx_Expand_Slider::onArrowClicked() {
  if (arrow->value() == 0) {
    arrow->value(1);
    arrow->label("@>");
    setWidth(unfoldedWidth);
    slider->value(input->value());
    slider->show();
    slider->take_focus();
  } else {
    arrow->value(0);
    arrow->label("@<");
    setWidth(foldedWidth);
    slider->hide();
  }
  if (parent()) parent()->redraw();
}

void Orx_Expand_Slider::setWidth(int width) {
  // With the slider resizable and the sizes recorded, resize gives it the whole change: going from
  // 50 to 210 widens the slider from 1 to 161 pixels.
  resizable(slider);
  init_sizes();
  resize(x(), y(), width, h());
  resizable(this);
  init_sizes();
}

void Orx_Expand_Slider::onSliderChanged() {
  input->value(slider->value());
  signal_value_changed.emit(slider->value());
}

void Orx_Expand_Slider::onInputChanged() {
  slider->value(input->value());
  signal_value_changed.emit(input->value());
}
