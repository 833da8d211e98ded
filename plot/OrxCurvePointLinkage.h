// The "Spline"/"Line" switch beside a curve editor: owners map mode 1 to the cubic and
// mode 0 to the linear spline kind.
#pragma once
#include "plot/OrxRadioPair.h"

class OrxCurvePointLinkage : public OrxRadioPair {
public:
  // Caption "Curve point linkage:", "Spline" on, "Line" off.
  OrxCurvePointLinkage(int X, int Y, int W, int H);

  // 0 when "Line" is on; otherwise 1 when "Spline" is on; otherwise 0.
  int mode() const;
  // 1 "Spline", 0 "Line", any other value neither; emits nothing.
  void setMode(int m) { switchOn(m == 1 ? 0 : m == 0 ? 1 : -1); }
};
