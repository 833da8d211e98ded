/*
 * Ties the weighting curve's visibility to the include state, after the base class has set the
 * check and the histogram colour.
 */
#include "modules/Orx_Average_Layer.h"

#include "plot/OrxCurves.h"

Orx_Average_Layer::Orx_Average_Layer(int X, int Y, int W, int H) : Orx_Expose_Layer(X, Y, W, H) {
  box(FL_ENGRAVED_BOX);
}

void Orx_Average_Layer::setIncluded(bool included) {
  Orx_Expose_Layer::setIncluded(included);
  if (included) weightingCurve->show();
  else weightingCurve->hide();
}
