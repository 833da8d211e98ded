#include "plot/TAxis.h"

#include <algorithm>

TAxis::TAxis(int nbins, double xlow, double xup) : nbins(std::max(nbins, 1)), xmin(xlow), xmax(xup) {}

int TAxis::FindFixBin(double x) const {
  if (x < xmin) return 0;
  if (!(x < xmax)) return nbins + 1;
  const int bin = 1 + int(nbins * (x - xmin) / (xmax - xmin));
  return std::min(bin, nbins);
}

void TAxis::SetLimits(double xlow, double xup) {
  xmin = xlow;
  xmax = xup;
}
