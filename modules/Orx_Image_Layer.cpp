#include "Orx_Image_Layer.h"

#include <FL/Fl_Check_Button.H>

#include "i18n.h"

Orx_Image_Layer::Orx_Image_Layer(int X, int Y, int W, int H) : Fl_Group(X, Y, W, H) {
  includeCheck = new Fl_Check_Button(X, Y, W, H, _("Include"));
  end();
}

void Orx_Image_Layer::setIncluded(bool included) { includeCheck->value(included); }
