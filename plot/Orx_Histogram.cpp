/*
 * Wraps a one-dimensional histogram and keeps beside it a bins-per-unit scale and a matching
 * offset. It is built from a cell count and range, or copied from a cell table.
 */
#include "plot/Orx_Histogram.h"

#include <algorithm>

Orx_Histogram::Orx_Histogram(int cells, double lower, double upper)
    : TH1D("", "", cells - 2, lower, upper),
      binScale(GetNbinsX() / (upper - lower)),
      binOffset(binScale * lower) {}

Orx_Histogram::Orx_Histogram(const orx::CellTable& table)
    : Orx_Histogram(int(table.cells.size()), table.lower, table.upper) {
  std::copy(table.cells.begin(), table.cells.end(), GetArray());
}

Orx_Histogram Orx_Histogram::evHistogram() { return Orx_Histogram(evCells, evLower, evUpper); }

double Orx_Histogram::shiftRange(double x) {
  TAxis* axis = GetXaxis();
  // Keeps the axis width and moves the axis so it ends at x. For example, a 0..8 axis shifted to x
  // = 10 becomes 2..10, with binOffset 32 * 2 = 64.
  const double lower = x - (axis->GetXmax() - axis->GetXmin());
  axis->SetLimits(lower, x);
  binOffset = binScale * lower;
  return binOffset;
}
