/*
 * Builds an axis of at least one bin and moves its edges.
 */
#include "plot/TAxis.h"

#include <algorithm>

TAxis::TAxis(int nbins, double xlow, double xup) : nbins(std::max(nbins, 1)), xmin(xlow), xmax(xup) {}

void TAxis::SetLimits(double xlow, double xup) {
  xmin = xlow;
  xmax = xup;
}
