#include "modules/weightTable.h"

#include <cmath>
#include <memory>

#include "plot/Orx_Histogram.h"
#include "plot/TGraph.h"
#include "plot/TSpline1.h"
#include "plot/TSpline2.h"
#include "plot/TSpline3.h"
#include "plot/TSpline5.h"

namespace {

std::unique_ptr<TSpline> makeSpline(int kind, const std::vector<double>& x,
                                    const std::vector<double>& y) {
  const int n = int(x.size());
  switch (kind) {
    case 0: return std::make_unique<TSpline1>("", x.data(), y.data(), n);
    case 2: return std::make_unique<TMVA::TSpline2>("", TGraph(n, x.data(), y.data()));
    case 3: return std::make_unique<TSpline5>("", x.data(), y.data(), n);
    default: return std::make_unique<TSpline3>("", x.data(), y.data(), n);
  }
}

}  // namespace

namespace orx {

void evaluateWeightTable(const WeightingCurve& curve, double lo, double hi, bool logScaling,
                         Orx_Histogram& table) {
  const double x1 = logScaling ? lo : std::exp2(lo);
  const double x2 = logScaling ? hi : std::exp2(hi);
  const size_t n = std::min(curve.x.size(), curve.y.size());
  std::vector<double> x(n), y(n);
  for (size_t i = 0; i < n; ++i) {
    x[i] = x1 + curve.x[i] * (x2 - x1);
    y[i] = minimumWeight + curve.y[i] * (1.0 - minimumWeight);
  }
  const std::unique_ptr<TSpline> spline = makeSpline(curve.splineKind, x, y);
  // As the curve editor draws it: the cubic kind stays flat beyond the end points and
  // inside the weight range.
  if (n > 0) spline->SetXRange(x.front(), x.back());
  spline->SetYLimits(minimumWeight, 1.0);
  const int cells = table.GetNcells();
  double* weights = table.GetArray();
  for (int i = 0; i < cells; ++i) {
    const double centre = table.GetBinCenter(i);
    const double w = spline->Eval(logScaling ? centre : std::exp2(centre));
    weights[i] = w > minimumWeight ? w : minimumWeight;
  }
}

}  // namespace orx
