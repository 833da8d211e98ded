// The "Linear"/"Logarithmic" switch beside a histogram: owners apply the choice (a
// logarithmic y axis of a plotting pad, or the axis mode of row widgets).
#pragma once
#include "plot/OrxRadioPair.h"

class OrxHistogramAxisScaling : public OrxRadioPair {
public:
  // Caption "Left axis scaling:", "Linear" on, "Logarithmic" off.
  OrxHistogramAxisScaling(int X, int Y, int W, int H);

  // 1 when "Logarithmic" is on, else 0.
  int mode() const;
  // 0 "Linear", 1 "Logarithmic", any other value neither; emits nothing.
  void setMode(int m) { switchOn(m); }
};
