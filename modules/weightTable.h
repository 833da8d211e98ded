// The weight table of an exposure row: a weighting curve sampled once per EV cell, so that
// the merging kernels look a weight up instead of evaluating a spline per pixel.
#pragma once
#include <vector>

class Orx_Histogram;

namespace orx {

// Lower bound of every weight: no image ever drops out of a weighted sum entirely.
constexpr double minimumWeight = 0.01;

// The curve's control points normalised to the unit square, in order, with its spline kind
// (0 linear, 1 cubic, 2 quadratic, 3 quintic).
struct WeightingCurve {
  std::vector<double> x;
  std::vector<double> y;
  int splineKind = 1;
};

// Maps the points onto x in [lo, hi] (logarithmic scaling) or [2^lo, 2^hi] (linear) and y in
// [minimumWeight, 1], and writes into every cell of `table`, under- and overflow included,
// max(curve value at the cell centre (2^centre in linear scaling), minimumWeight). The cells
// are written in place, so a render reading the table never meets freed memory.
void evaluateWeightTable(const WeightingCurve& curve, double lo, double hi, bool logScaling,
                         Orx_Histogram& table);

}  // namespace orx
