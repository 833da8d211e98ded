/*
 * Samples a weighting curve into a per-cell weight table, and lists the preset curve number of
 * each included row. The control points are scaled onto the row's EV span and the weight range, a
 * spline is fitted through them, and the spline is evaluated at every cell centre.
 */
#include "engine/blend/weightTable.h"

#include <algorithm>
#include <cmath>

#include "base/curveSpline.h"

namespace orx {

void evaluateWeightTable(const WeightingCurve& curve, double lo, double hi, bool logScaling,
                         CellTable& table) {
  // Under linear scaling the spline's x axis is intensity, not EV: lo = -1 gives x1 = 0.5.
  const double x1 = logScaling ? lo : std::exp2(lo);
  const double x2 = logScaling ? hi : std::exp2(hi);
  const size_t n = std::min(curve.x.size(), curve.y.size());
  std::vector<double> x(n), y(n);
  for (size_t i = 0; i < n; ++i) {
    x[i] = x1 + curve.x[i] * (x2 - x1);
    // A curve y of 0 becomes minimumWeight (0.01), and 1 stays 1.
    y[i] = minimumWeight + curve.y[i] * (1.0 - minimumWeight);
  }
  CurveSpline spline(curve.splineKind, x.data(), y.data(), int(n));
  // As the curve editor draws it: the cubic kind stays flat beyond the end points and
  // inside the weight range.
  if (n > 0) spline.setXRange(x.front(), x.back());
  spline.setYLimits(minimumWeight, 1.0);
  for (int i = 0; i < int(table.cells.size()); ++i) {
    const double centre = table.centre(i);
    const double w = spline(logScaling ? centre : std::exp2(centre));
    table.cells[size_t(i)] = w > minimumWeight ? w : minimumWeight;
  }
}

std::vector<int> presetCurveNumbers(int rows, int choice) {
  // A single row gets preset 1 whatever the choice is.
  if (rows == 1) return {1};
  if (rows < 1 || choice < 0 || choice > 4) return {};
  if (choice == 0) return std::vector<int>(rows, 1);
  // Example: choice 2 with three rows gives {7, 6, 8}.
  std::vector<int> numbers(rows, 3 * choice);
  numbers.front() = 3 * choice + 1;
  numbers.back() = 3 * choice + 2;
  return numbers;
}

}  // namespace orx
