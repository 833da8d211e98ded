#include "plot/TSpline3.h"

TSpline3::TSpline3(const std::string& title, const double* x, const double* y, int n)
    : TSpline(title, x, y, n), pieces(3, knotX, knotY, {2}) {}

double TSpline3::Eval(double x) const {
  const double at = x <= GetXmin() ? GetXmin() : (x >= GetXmax() ? GetXmax() : x);
  double v = unlimited(at);
  if (v < GetYmin()) v = GetYmin();
  if (v > GetYmax()) v = GetYmax();
  return v;
}

double TSpline3::unlimited(double x) const {
  const int n = GetNp();
  if (n < 2) return linearValue(x);
  if (x < knotX[0]) return knotY[0] + pieces.slope(0, knotX[0]) * (x - knotX[0]);
  if (x > knotX[n - 1])
    return knotY[n - 1] + pieces.slope(n - 2, knotX[n - 1]) * (x - knotX[n - 1]);
  return pieces.value(intervalOf(x), x);
}
