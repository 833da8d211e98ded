#include "modules/Orx_Image_Layer.h"

#include "toolkit/Orx_Check_Button.h"

#include "base/i18n.h"

Orx_Image_Layer::Orx_Image_Layer(int X, int Y, int W, int H) : Orx_Group(X, Y, W, H) {
  includeCheck = new Orx_Check_Button(X, Y, W, H, _("Include"));
  end();
}

void Orx_Image_Layer::setIncluded(bool included) { includeCheck->value(included); }
