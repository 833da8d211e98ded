// Common part of the curve kinds that the curve editor draws and samples: the knots, the
// x range the curve is shown over, y limits and the number of points a painter samples.
#pragma once
#include <limits>
#include <string>
#include <vector>

#include "plot/TNamed.h"

// Knots are taken in the given order; a knot whose x is not greater than the x of the last
// knot kept (a repeated or backward x, or NaN) is skipped, so every kind stays a function
// of x. The x range starts as the first to the last kept knot; the y limits start open.
// Only the cubic kind evaluates inside the x range and the y limits (TSpline3); the others
// ignore both. Evaluation is const and may run on any thread.
class TSpline : public TNamed {
public:
  virtual ~TSpline() = default;

  virtual double Eval(double x) const = 0;

  int GetNp() const { return int(knotX.size()); }
  double GetXmin() const { return xmin; }
  double GetXmax() const { return xmax; }
  void SetXRange(double xlow, double xup);
  double GetYmin() const { return ymin; }
  double GetYmax() const { return ymax; }
  void SetYLimits(double ylow, double yup);
  int GetNpx() const { return npx; }
  void SetNpx(int n) { npx = n; }

protected:
  TSpline(const std::string& title, const double* x, const double* y, int n);

  // Index k of the knot interval [x_k, x_k+1] that holds x, 0 left of the knots and
  // the last interval right of them; needs at least two knots.
  int intervalOf(double x) const;
  // The straight-segment curve: interpolates between neighbouring knots and extends the
  // first and last segment beyond the ends. One knot gives its y everywhere, none 0.
  double linearValue(double x) const;

  std::vector<double> knotX;
  std::vector<double> knotY;

private:
  int lastKnotAtOrBelow(double x) const;  // -1 left of the first knot

  double xmin = 0.0;
  double xmax = 0.0;
  double ymin = -std::numeric_limits<double>::infinity();
  double ymax = std::numeric_limits<double>::infinity();
  int npx = 100;
};
