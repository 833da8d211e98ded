/*
 * Cubic curve kind whose value is the cubic piece taken at x held inside the x range, then clamped
 * to the y limits.
 */
#include "plot/TSpline3.h"

TSpline3::TSpline3(const std::string& title, const double* x, const double* y, int n)
    : TSpline(title, x, y, n), cubic(x, y, n) {}

double TSpline3::Eval(double x) const {
  // x outside the range is evaluated at the nearer end, so the curve stays flat beyond its knots.
  const double at = x <= GetXmin() ? GetXmin() : (x >= GetXmax() ? GetXmax() : x);
  double v = cubic(at);
  if (v < GetYmin()) v = GetYmin();
  if (v > GetYmax()) v = GetYmax();
  return v;
}
