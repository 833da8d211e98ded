/*
 * Evaluates the curve editor's kinds from knots filtered once at construction and holds its preset
 * table. The constructor keeps only strictly ascending x, sets the x range to the kept ends, and
 * builds the cubic or quintic solver only for its own kind. operator() then dispatches on the
 * kind. Every kind shares lastKnotAtOrBelow for its search, and the quadratic and quintic kinds
 * fall back to the linear kind when they have too few knots.
 */
#include "base/curveSpline.h"

#include <algorithm>
#include <cmath>

namespace orx {

CurveSpline::CurveSpline(int kind, const double* x, const double* y, int n)
    : kind_(kind >= linearCurve && kind <= quinticCurve ? kind : cubicCurve) {
  for (int i = 0; i < n; ++i) {
    // NaN fails every comparison, so it is skipped both as a first knot and later; x = {0, 0.5,
    // 0.5, 0.3, 1} keeps 0, 0.5, 1.
    const bool increasing = knotX_.empty() ? !std::isnan(x[i]) : x[i] > knotX_.back();
    if (!increasing) continue;
    knotX_.push_back(x[i]);
    knotY_.push_back(y[i]);
  }
  // With no knot kept, the x range stays 0 .. 0.
  if (!knotX_.empty()) setXRange(knotX_.front(), knotX_.back());
  if (kind_ == cubicCurve) cubic_.emplace(knotX_.data(), knotY_.data(), knotCount());
  if (kind_ == quinticCurve) quintic_.emplace(5, knotX_, knotY_, std::vector<int>{2, 4});
}

void CurveSpline::setXRange(double low, double high) {
  xmin_ = low;
  xmax_ = high;
}

void CurveSpline::setYLimits(double low, double high) {
  ymin_ = low;
  ymax_ = high;
}

double CurveSpline::operator()(double x) const {
  switch (kind_) {
    case linearCurve: return linearValue(x);
    case quadraticCurve: return quadraticValue(x);
    case quinticCurve: return knotCount() < 2 ? linearValue(x) : quintic_->value(intervalOf(x), x);
    default: return cubicValue(x);
  }
}

int CurveSpline::lastKnotAtOrBelow(double x) const {
  return int(std::upper_bound(knotX_.begin(), knotX_.end(), x) - knotX_.begin()) - 1;
}

int CurveSpline::intervalOf(double x) const {
  // Knots at x {0, 1, 2}: x = -1 gives -1, clamped to 0; x = 5 gives 2, clamped to 1, the last
  // interval.
  return std::clamp(lastKnotAtOrBelow(x), 0, knotCount() - 2);
}

double CurveSpline::linearValue(double x) const {
  const int n = knotCount();
  if (n < 2) return n == 1 ? knotY_[0] : 0.0;
  const int k = std::clamp(lastKnotAtOrBelow(x), 0, n - 1);
  // Takes the right neighbour left of the knots or inside an interval, else the left one. With
  // knots {0, 1, 2}, x = 3 gives k = 2, j = 1, extending the last segment.
  const int j = ((x > knotX_[k] && k != n - 1) || k == 0) ? k + 1 : k - 1;
  return (knotY_[k] - knotY_[j]) * (x - knotX_[k]) / (knotX_[k] - knotX_[j]) + knotY_[k];
}

double CurveSpline::quadraticValue(double x) const {
  const int n = knotCount();
  if (n < 3) return linearValue(x);
  const int k = intervalOf(x);
  // With knots {0, 1, 3, 4} and k = 1, both outer gaps are 1, so the nearer-or-equal left knot 0
  // is kept.
  int c = k - 1;  // the third knot of the interval's parabola
  if (k == 0) c = 2;
  else if (k == n - 2) c = k - 1;
  else if (knotX_[k] - knotX_[k - 1] > knotX_[k + 2] - knotX_[k + 1]) c = k + 2;
  // Newton form through (a, b, c) with a, b the interval's knots.
  const double xa = knotX_[k], xb = knotX_[k + 1], xc = knotX_[c];
  const double dab = (knotY_[k + 1] - knotY_[k]) / (xb - xa);
  const double dbc = (knotY_[c] - knotY_[k + 1]) / (xc - xb);
  const double dabc = (dbc - dab) / (xc - xa);
  return knotY_[k] + dab * (x - xa) + dabc * (x - xa) * (x - xb);
}

double CurveSpline::cubicValue(double x) const {
  // The x range is applied before the spline and the y limits after it, so both can be narrower
  // than the knots.
  const double at = x <= xmin_ ? xmin_ : (x >= xmax_ ? xmax_ : x);
  double v = (*cubic_)(at);
  if (v < ymin_) v = ymin_;
  if (v > ymax_) v = ymax_;
  return v;
}

CurvePreset curvePreset(int type) {
  static const double peaks[] = {0.5, 0.2, 0.05, 0.01};
  if (type == 2) return {{{0, 0}, {1, 1}}, cubicCurve};
  if (type < 3 || type > 14) return {{{0, 1}, {1, 1}}, cubicCurve};
  // Type 9 gives role 0 and peak index 2, a triangle at x = 0.05.
  const int role = (type - 3) % 3;
  if (role == 0) return {{{0, 0}, {peaks[(type - 3) / 3], 1}, {1, 0}}, linearCurve};
  if (role == 1) return {{{0, 0}, {1, 1}}, linearCurve};
  return {{{0, 1}, {1, 0}}, linearCurve};
}

}  // namespace orx
