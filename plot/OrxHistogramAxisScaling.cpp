/*
 * Builds the Linear/Logarithmic radio pair and reports its state, reading anything but Logarithmic
 * on as linear.
 */
#include "plot/OrxHistogramAxisScaling.h"

#include "base/i18n.h"
#include "toolkit/Orx_Round_Button.h"

OrxHistogramAxisScaling::OrxHistogramAxisScaling(int X, int Y, int W, int H)
    : OrxRadioPair(X, Y, W, H, _("Left axis scaling:"), _("Linear"), _("Logarithmic")) {}

int OrxHistogramAxisScaling::mode() const { return secondButton->value() ? 1 : 0; }
