// The cubic curve kind: the default smooth curve of the curve editor and of the presets.
#pragma once
#include "plot/TSpline.h"

class TSpline3 : public TSpline {
public:
  TSpline3(const std::string& title, const double* x, const double* y, int n)
      : TSpline(title, orx::cubicCurve, x, y, n) {}
};
