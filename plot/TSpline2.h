// The quadratic curve kind of the curve editor.
#pragma once
#include "plot/TGraph.h"
#include "plot/TSpline.h"

namespace TMVA {

// Piecewise parabolas: on each knot interval [x_k, x_k+1] the parabola through x_k, x_k+1
// and the outer neighbour nearer to the interval, x_k-1 when x_k - x_k-1 <= x_k+2 - x_k+1,
// else x_k+2 (the end intervals take their only neighbour). Neighbouring pieces share
// their knot, so the curve is continuous, passes through every knot and reproduces any
// quadratic exactly. Beyond the ends the end parabolas continue. Below 3 knots the curve is
// the straight-segment curve (TSpline1).
class TSpline2 : public TSpline {
public:
  // Takes the knots from the graph's points.
  TSpline2(const std::string& title, const TGraph& graph);

  double Eval(double x) const override;

private:
  int outerKnot(int k) const;  // the third knot of interval k's parabola
};

}  // namespace TMVA
