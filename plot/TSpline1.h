// The straight-segment curve kind ("Line" linkage of the curve editor).
#pragma once
#include "plot/TSpline.h"

class TSpline1 : public TSpline {
public:
  TSpline1(const std::string& title, const double* x, const double* y, int n)
      : TSpline(title, orx::linearCurve, x, y, n) {}
};
