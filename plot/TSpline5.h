// The quintic curve kind of the curve editor.
#pragma once
#include "base/PolynomialPieces.h"
#include "plot/TSpline.h"

// The quintic spline through the knots: one polynomial of degree 5 per knot interval, C4
// at the inner knots, with second derivative 0 at both end knots and fourth derivative 0
// there too. The second pair is the condition that makes this spline the one of least
// integral of (f''')^2 once f'' is held at 0 at the ends. Beyond the end knots the end
// pieces continue. Fewer than 2 knots: one knot's y everywhere, or 0.
class TSpline5 : public TSpline {
public:
  TSpline5(const std::string& title, const double* x, const double* y, int n);

  double Eval(double x) const override;

private:
  orx::PolynomialPieces pieces;
};
