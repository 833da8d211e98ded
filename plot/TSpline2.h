// The quadratic curve kind of the curve editor.
#pragma once
#include "plot/TGraph.h"
#include "plot/TSpline.h"

namespace TMVA {

// Takes the knots from the graph's points.
class TSpline2 : public TSpline {
public:
  TSpline2(const std::string& title, const TGraph& graph)
      : TSpline(title, orx::quadraticCurve, graph.GetX(), graph.GetY(), graph.GetN()) {}
};

}  // namespace TMVA
