/*
 * Quadratic curve kind: each interval is evaluated on the parabola through its two knots and one
 * outer neighbour chosen by outerKnot.
 */
#include "plot/TSpline2.h"

namespace TMVA {

TSpline2::TSpline2(const std::string& title, const TGraph& graph)
    : TSpline(title, graph.GetX(), graph.GetY(), graph.GetN()) {}

int TSpline2::outerKnot(int k) const {
  // The first interval takes knot 2 and the last takes knot k - 1; between them, the neighbour
  // beside the shorter adjacent interval is taken, with k - 1 on a tie.
  if (k == 0) return 2;
  if (k == GetNp() - 2) return k - 1;
  return knotX[k] - knotX[k - 1] <= knotX[k + 2] - knotX[k + 1] ? k - 1 : k + 2;
}

double TSpline2::Eval(double x) const {
  const int n = GetNp();
  // Fewer than three knots cannot fix a parabola, so the straight-line value is used.
  if (n < 3) return linearValue(x);
  const int k = intervalOf(x);
  const int c = outerKnot(k);
  // Newton form through (a, b, c) with a, b the interval's knots.
  const double xa = knotX[k], xb = knotX[k + 1], xc = knotX[c];
  const double dab = (knotY[k + 1] - knotY[k]) / (xb - xa);
  const double dbc = (knotY[c] - knotY[k + 1]) / (xc - xb);
  // Second divided difference: knots (0,0), (1,1), (2,4) give dab = 1, dbc = 3 and dabc = 1, so
  // Eval(0.5) = 0 + 0.5 - 0.25 = 0.25.
  const double dabc = (dbc - dab) / (xc - xa);
  return knotY[k] + dab * (x - xa) + dabc * (x - xa) * (x - xb);
}

}  // namespace TMVA
