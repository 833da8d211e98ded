// Common part of the curve kinds that the curve editor draws and samples: the curve itself
// (orx::CurveSpline, which the engine samples too), the x range it is shown over, y limits
// and the number of points a painter samples.
#pragma once
#include <string>

#include "base/curveSpline.h"
#include "plot/TNamed.h"

// See orx::CurveSpline for the knots, the x range and the y limits of each kind.
class TSpline : public TNamed {
public:
  virtual ~TSpline() = default;

  double Eval(double x) const { return curve(x); }

  int GetNp() const { return curve.knotCount(); }
  double GetXmin() const { return curve.xMin(); }
  double GetXmax() const { return curve.xMax(); }
  void SetXRange(double xlow, double xup) { curve.setXRange(xlow, xup); }
  double GetYmin() const { return curve.yMin(); }
  double GetYmax() const { return curve.yMax(); }
  void SetYLimits(double ylow, double yup) { curve.setYLimits(ylow, yup); }
  int GetNpx() const { return npx; }
  void SetNpx(int n) { npx = n; }

protected:
  TSpline(const std::string& title, int kind, const double* x, const double* y, int n)
      : TNamed("", title), curve(kind, x, y, n) {}

private:
  orx::CurveSpline curve;
  int npx = 100;
};
