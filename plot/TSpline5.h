// The quintic curve kind of the curve editor.
#pragma once
#include "plot/TSpline.h"

class TSpline5 : public TSpline {
public:
  TSpline5(const std::string& title, const double* x, const double* y, int n)
      : TSpline(title, orx::quinticCurve, x, y, n) {}
};
