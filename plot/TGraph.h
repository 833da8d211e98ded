// A list of (x, y) points: the knots handed to the quadratic curve kind and the measured
// points of a response plot.
#pragma once
#include <vector>

#include "plot/TNamed.h"

class TGraph : public TNamed {
public:
  // Copies the first n points of x and y; empty name and title.
  TGraph(int n, const double* x, const double* y);

  int GetN() const { return int(px.size()); }
  const double* GetX() const { return px.data(); }
  const double* GetY() const { return py.data(); }

private:
  std::vector<double> px;
  std::vector<double> py;
};
