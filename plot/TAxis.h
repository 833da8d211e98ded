// An axis of equal bins: the rule that maps a value to its bin and a bin to its centre,
// shared by the histograms and by callers that only quantise values.
#pragma once
#include "base/cellTable.h"

// Bin numbering: 0 is the underflow (below the lower edge), 1..n are the n bins of equal
// width, n + 1 is the overflow (at or above the upper edge, and every NaN).
class TAxis {
public:
  // `nbins` below 1 is taken as 1, so an axis always has a bin. The edges may be equal
  // or reversed; every value then falls into the underflow or the overflow.
  TAxis(int nbins, double xlow, double xup);

  int GetNbins() const { return nbins; }
  double GetXmin() const { return xmin; }
  double GetXmax() const { return xmax; }
  double GetBinWidth() const { return (xmax - xmin) / nbins; }

  // 0 when x < lower edge; n + 1 when x >= upper edge or NaN; else 1 + floor(n (x - lo) / (hi - lo)),
  // kept at n for a value below the upper edge that rounding would push out.
  int FindFixBin(double x) const { return orx::axisCell(x, nbins, xmin, xmax); }
  // lower edge + (bin - 0.5) x bin width; the formula also holds beyond the bins (0, n + 1, ...).
  double GetBinCenter(int bin) const { return orx::axisCentre(bin, nbins, xmin, xmax); }

  // Moves both edges; the bin count stays.
  void SetLimits(double xlow, double xup);

private:
  int nbins;
  double xmin;
  double xmax;
};
