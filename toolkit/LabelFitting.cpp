#include "toolkit/LabelFitting.h"

#include <FL/Fl.H>
#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

void orx::fitLabelWidth(Fl_Widget* button) {
  fl_open_display();
  fl_font(button->labelfont(), button->labelsize());
  int w = 0, h = 0;
  if (button->label()) fl_measure(button->label(), w, h, 1);
  const int width = button->labelsize() + w + 2 * Fl::box_dx(button->box()) + 6;
  button->resize(button->x(), button->y(), width, button->h());
}
