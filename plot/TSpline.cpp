/*
 * Builds a curve's knot lists from the given points and answers interval lookups and a
 * straight-line value over those knots, which the curve kinds' evaluators build on. Only points
 * whose x rises strictly past the last kept knot are kept. The x range follows the first and last
 * kept knot.
 */
#include "plot/TSpline.h"

#include <algorithm>
#include <cmath>

TSpline::TSpline(const std::string& title, const double* x, const double* y, int n)
    : TNamed("", title) {
  for (int i = 0; i < n; ++i) {
    // The first kept knot needs only a non-NaN x; each later one must exceed the last kept x, so
    // for x = 1, 3, 2, 4 the 2 is dropped.
    const bool increasing = knotX.empty() ? !std::isnan(x[i]) : x[i] > knotX.back();
    if (!increasing) continue;
    knotX.push_back(x[i]);
    knotY.push_back(y[i]);
  }
  // With no knot kept, the x range is left as it was.
  if (!knotX.empty()) SetXRange(knotX.front(), knotX.back());
}

void TSpline::SetXRange(double xlow, double xup) {
  xmin = xlow;
  xmax = xup;
}

void TSpline::SetYLimits(double ylow, double yup) {
  ymin = ylow;
  ymax = yup;
}

int TSpline::lastKnotAtOrBelow(double x) const {
  // Index of the last knot whose x is not above the argument, or -1 below the first knot: for
  // knots 0, 1, 2 and x = 1.5, upper_bound gives 2, so the result is 1.
  return int(std::upper_bound(knotX.begin(), knotX.end(), x) - knotX.begin()) - 1;
}

// Clamped to a valid interval start 0..n-2, so x outside the knots uses the first or last
// interval.
int TSpline::intervalOf(double x) const { return std::clamp(lastKnotAtOrBelow(x), 0, GetNp() - 2); }

double TSpline::linearValue(double x) const {
  const int n = GetNp();
  // With fewer than two knots there is no segment: one knot gives its y everywhere, and none gives
  // 0.
  if (n < 2) return n == 1 ? knotY[0] : 0.0;
  const int k = std::clamp(lastKnotAtOrBelow(x), 0, n - 1);
  // j is the other end of the line: the next knot when x lies right of knot k (except at the last
  // knot) or at the first knot, else the previous one, so x beyond either end extrapolates the end
  // segment.
  const int j = ((x > knotX[k] && k != n - 1) || k == 0) ? k + 1 : k - 1;
  return (knotY[k] - knotY[j]) * (x - knotX[k]) / (knotX[k] - knotX[j]) + knotY[k];
}
