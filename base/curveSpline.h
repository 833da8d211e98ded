// The curve kinds of the curve editor as plain functions of x, so that the engine samples the
// very curves the panels draw (weighting curves, the Compressor's band curves), and the
// editor's presets as points.
#pragma once
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "base/PolynomialPieces.h"
#include "base/naturalCubic.h"

namespace orx {

// The numbers the curve editor and the stored projects give the kinds ("linkage").
enum CurveKind : int { linearCurve = 0, cubicCurve = 1, quadraticCurve = 2, quinticCurve = 3 };

// Knots are taken in the given order; a knot whose x is not greater than the x of the last
// knot kept (a repeated or backward x, or NaN) is skipped, so every kind stays a function of
// x. The x range starts as the first to the last kept knot; the y limits start open. Only the
// cubic kind evaluates inside the x range and the y limits; the others ignore both. A kind
// number outside the four is the cubic kind. Evaluation is const and may run on any thread.
//
// linear: straight segments between neighbouring knots, the end segments extended; one knot
//   gives its y everywhere, none 0.
// cubic: the natural cubic spline (C2, second derivative 0 at the end knots) evaluated at x
//   brought into the x range, then held inside the y limits.
// quadratic: on each knot interval the parabola through its two knots and the outer
//   neighbour nearer to it (x_k-1 when x_k - x_k-1 <= x_k+2 - x_k+1, else x_k+2; the end
//   intervals take their only neighbour); the end parabolas continue beyond the knots. Below
//   3 knots the linear kind.
// quintic: one polynomial of degree 5 per interval, C4 at the inner knots, second and fourth
//   derivative 0 at the end knots; the end pieces continue. Below 2 knots the linear kind.
class CurveSpline {
 public:
  CurveSpline(int kind, const double* x, const double* y, int n);

  double operator()(double x) const;

  int kind() const { return kind_; }
  int knotCount() const { return int(knotX_.size()); }
  double xMin() const { return xmin_; }
  double xMax() const { return xmax_; }
  void setXRange(double low, double high);
  double yMin() const { return ymin_; }
  double yMax() const { return ymax_; }
  void setYLimits(double low, double high);

 private:
  int lastKnotAtOrBelow(double x) const;  // -1 left of the first knot
  // Index k of the knot interval [x_k, x_k+1] holding x, 0 left of the knots and the last
  // interval right of them; needs at least two knots.
  int intervalOf(double x) const;
  double linearValue(double x) const;
  double quadraticValue(double x) const;
  double cubicValue(double x) const;

  int kind_;
  std::vector<double> knotX_, knotY_;
  std::optional<NaturalCubic> cubic_;
  std::optional<PolynomialPieces> quintic_;
  double xmin_ = 0.0, xmax_ = 0.0;
  double ymin_ = -std::numeric_limits<double>::infinity();
  double ymax_ = std::numeric_limits<double>::infinity();
};

// A preset of the curve editor: its points in the unit square and its kind.
//  1 (and any number outside 2 .. 14): constant 1, cubic; 2: rising from (0, 0) to (1, 1),
//  cubic; 3 + 3j: a triangle peaking at x = 0.5, 0.2, 0.05, 0.01 for j = 0 .. 3, linear;
//  4 + 3j: rising from (0, 0) to (1, 1), linear; 5 + 3j: falling from (0, 1) to (1, 0), linear.
struct CurvePreset {
  std::vector<std::pair<double, double>> points;
  int kind = cubicCurve;
};
CurvePreset curvePreset(int type);

// v moved from [from1, from2] onto [to1, to2] as the editor moves its points; unchanged when
// the source interval is empty.
inline double remapCoordinate(double v, double from1, double from2, double to1, double to2) {
  return from2 != from1 ? (to2 - to1) / (from2 - from1) * (v - from1) + to1 : v;
}

}  // namespace orx
