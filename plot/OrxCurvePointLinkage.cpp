/*
 * Builds the Spline/Line radio pair and reads its state as a linkage mode, so Line wins when both
 * buttons read on.
 */
#include "plot/OrxCurvePointLinkage.h"

#include "base/i18n.h"
#include "toolkit/Orx_Round_Button.h"

OrxCurvePointLinkage::OrxCurvePointLinkage(int X, int Y, int W, int H)
    : OrxRadioPair(X, Y, W, H, _("Curve point linkage:"), _("Spline"), _("Line")) {}

int OrxCurvePointLinkage::mode() const {
  if (secondButton->value()) return 0;
  return firstButton->value() ? 1 : 0;
}
