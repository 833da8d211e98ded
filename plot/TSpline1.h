// The straight-segment curve kind ("Line" linkage of the curve editor).
#pragma once
#include "plot/TSpline.h"

// Interpolates linearly between neighbouring knots, extends the first and last segment
// beyond the ends and gives a knot's own y at the knot. With one knot the curve is that
// knot's y, with none 0.
class TSpline1 : public TSpline {
public:
  TSpline1(const std::string& title, const double* x, const double* y, int n);

  double Eval(double x) const override { return linearValue(x); }
};
