/*
 * Keeps the knots whose x rises strictly and builds cubic pieces over them. Evaluation finds the
 * piece that holds x and runs straight along the end slopes outside the knots.
 */
#include "base/naturalCubic.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace orx {

NaturalCubic::Knots NaturalCubic::increasing(const double* x, const double* y, int n) {
  Knots kept;
  for (int i = 0; i < n; ++i) {
    // A first x of NaN is skipped; later, NaN fails the comparison as well. For x = 1, 3, 2, 4 the
    // knots kept are 1, 3, 4.
    const bool rises = kept.x.empty() ? !std::isnan(x[i]) : x[i] > kept.x.back();
    if (!rises) continue;
    kept.x.push_back(x[i]);
    kept.y.push_back(y[i]);
  }
  return kept;
}

NaturalCubic::NaturalCubic(const double* x, const double* y, int n)
    : NaturalCubic(increasing(x, y, n)) {}

NaturalCubic::NaturalCubic(Knots knots)
    : xs(std::move(knots.x)), ys(std::move(knots.y)), pieces(3, xs, ys, {2}) {}

double NaturalCubic::operator()(double x) const {
  const int n = int(xs.size());
  if (n < 2) return n == 1 ? ys[0] : 0.0;
  if (x < xs[0]) return ys[0] + pieces.slope(0, xs[0]) * (x - xs[0]);
  if (x > xs[n - 1]) return ys[n - 1] + pieces.slope(n - 2, xs[n - 1]) * (x - xs[n - 1]);
  // upper_bound finds the first knot past x. For x equal to the last knot it gives n, so below is
  // n-1, and the clamp moves it to the last piece, n-2.
  const int below = int(std::upper_bound(xs.begin(), xs.end(), x) - xs.begin()) - 1;
  return pieces.value(std::clamp(below, 0, n - 2), x);
}

}  // namespace orx
