// The weight table of an exposure row: a weighting curve sampled once per EV cell, so that
// the merging kernels look a weight up instead of evaluating a spline per pixel. The panels
// and the render of a stored project sample their curves here alike.
#pragma once
#include <vector>

#include "base/cellTable.h"

namespace orx {

// Lower bound of every weight: no image ever drops out of a weighted sum entirely.
constexpr double minimumWeight = 0.01;

// The curve's control points normalised to the unit square, in order, with its spline kind
// (orx::CurveKind).
struct WeightingCurve {
  std::vector<double> x;
  std::vector<double> y;
  int splineKind = 1;
};

// Maps the points onto x in [lo, hi] (logarithmic scaling) or [2^lo, 2^hi] (linear) and y in
// [minimumWeight, 1], and writes into every cell of `table`, under- and overflow included,
// max(curve value at the cell centre (2^centre in linear scaling), minimumWeight). Only the
// cells change; the axis stays.
void evaluateWeightTable(const WeightingCurve& curve, double lo, double hi, bool logScaling,
                         CellTable& table);

// The curve preset (orx::curvePreset numbers) of each of `rows` included rows, top to
// bottom, for the preset choice (0 Constant .. 4 Triangle 3, -1 none): one row is flat;
// several get a rising first, a falling last and triangles between. Empty for no choice.
std::vector<int> presetCurveNumbers(int rows, int choice);

}  // namespace orx
