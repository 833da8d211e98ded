// The natural cubic spline as a plain function of x, so that the engine samples the same
// curve that the curve editor's cubic kind draws.
#pragma once
#include <vector>

#include "base/PolynomialPieces.h"

namespace orx {

// Knots are taken in the given order; a knot whose x is not greater than the x of the last
// knot kept (a repeated or backward x, or NaN) is skipped. The curve is C2 with second
// derivative 0 at both end knots and straight beyond them (continuing the end slopes). With
// one knot it is that knot's y, with none 0. Evaluation is const and may run on any thread.
class NaturalCubic {
public:
  NaturalCubic(const double* x, const double* y, int n);

  double operator()(double x) const;

  const std::vector<double>& knotX() const { return xs; }
  const std::vector<double>& knotY() const { return ys; }

private:
  struct Knots {
    std::vector<double> x, y;
  };
  static Knots increasing(const double* x, const double* y, int n);
  explicit NaturalCubic(Knots knots);

  std::vector<double> xs;
  std::vector<double> ys;
  PolynomialPieces pieces;
};

}  // namespace orx
