/*
 * Adds two stepping counters, Horizontal at y 5 and Vertical at y 25, to the image row, to the
 * right of the thumbnail; one shared helper gives both the same look.
 */
#include "modules/Orx_HandheldAlignment_Layer.h"

#include <FL/Enumerations.H>

#include "base/i18n.h"
#include "toolkit/Orx_Counter.h"

namespace {

// Counts in steps of 1 with the label on the left.
Orx_Counter* shiftCounter(int y, const char* label) {
  Orx_Counter* o = new Orx_Counter(280, y, 55, 15, label);
  o->type(FL_SIMPLE_COUNTER);
  o->step(1);
  o->labelsize(12);
  o->align(FL_ALIGN_LEFT);
  o->textsize(12);
  return o;
}

}  // namespace

Orx_HandheldAlignment_Layer::Orx_HandheldAlignment_Layer(int X, int Y, int W, int H)
    : Orx_Image_Layer(X, Y, W, H) {
  begin();
  { horizontal = shiftCounter(5, _("Horizontal"));
  } // Orx_Counter* horizontal
  { vertical = shiftCounter(25, _("Vertical"));
  } // Orx_Counter* vertical
  end();
}
