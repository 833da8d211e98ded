/*
 * Quintic curve kind: pieces built from the kept knots, each evaluated on the interval of x.
 */
#include "plot/TSpline5.h"

TSpline5::TSpline5(const std::string& title, const double* x, const double* y, int n)
    : TSpline(title, x, y, n), pieces(5, knotX, knotY, {2, 4}) {}

double TSpline5::Eval(double x) const {
  // With fewer than two knots there is no interval; linearValue gives the single y or 0.
  if (GetNp() < 2) return linearValue(x);
  return pieces.value(intervalOf(x), x);
}
