// The cubic curve kind: the default smooth curve of the curve editor and of the presets.
#pragma once
#include "base/naturalCubic.h"
#include "plot/TSpline.h"

// The natural cubic spline through the knots: C2, second derivative 0 at both end knots,
// and, as natural splines are, straight beyond the end knots (continuing the end slopes).
// Eval first brings x into the x range (x <= xmin is evaluated at xmin, x >= xmax at xmax),
// then raises the value to the lower y limit and cuts it to the upper one; so the curve is
// flat outside its x range and never leaves its y limits. With one knot the curve is that
// knot's y (within the limits), with none 0.
class TSpline3 : public TSpline {
public:
  TSpline3(const std::string& title, const double* x, const double* y, int n);

  double Eval(double x) const override;

private:
  orx::NaturalCubic cubic;
};
