/*
 * Composes the tone table from three cubic splines sampled at the same bin centres: the tone
 * curve, a brightness bend and a contrast bend. The last two enter as ratios to the diagonal, so
 * they act as gains on the tone curve before it is scaled into ymin..ymax.
 */
#include "tonemap/toneLut.h"

#include "plot/TSpline3.h"

namespace {

using Points = std::vector<std::pair<double, double>>;

// The spline sampled at the bin centres of the unit axis; the outer cells repeat the end
// bins, as the curve editor fills a histogram.
std::vector<double> sampleCubic(const Points& points) {
  std::vector<double> xs, ys;
  for (const auto& p : points) {
    xs.push_back(p.first);
    ys.push_back(p.second);
  }
  const TSpline3 spline("", xs.data(), ys.data(), int(xs.size()));
  // Cells 0 and toneLutBins + 1 are the underflow and overflow cells.
  std::vector<double> cells(orx::toneLutBins + 2);
  for (int i = 1; i <= orx::toneLutBins; ++i) cells[i] = spline.Eval((i - 0.5) / orx::toneLutBins);
  cells[0] = cells[1];
  cells[orx::toneLutBins + 1] = cells[orx::toneLutBins];
  return cells;
}

}  // namespace

std::unique_ptr<orx::CellTable> orx::buildToneLut(const ToneLutParams& p) {
  const Points diagonal = {{0.0, 0.0}, {1.0, 1.0}};
  // An empty point list is treated like a collapsed curve, giving the diagonal.
  const std::vector<double> tone = sampleCubic(p.collapsed || p.points.empty() ? diagonal : p.points);
  const std::vector<double> brightness =
      sampleCubic({{0.0, 0.0}, {0.5, 0.5 + p.brightness / 15.0}, {1.0, 1.0}});
  // For example, contrast 5 gives k = 0.2 and the point (0.3, 0.1), while contrast -5 gives k =
  // -0.05 and the point (0.3, 0.35).
  const double k = p.contrast > 0 ? p.contrast / 25.0 : p.contrast / 100.0;
  const std::vector<double> contrast =
      sampleCubic({{0.0, 0.0}, {0.3, 0.3 - k}, {0.75, 0.75}, {1.0, 1.0}});

  auto lut = std::make_unique<CellTable>(toneLutBins, p.xmin, p.xmax);
  std::vector<double>& cells = lut->cells;
  for (int i = 1; i <= toneLutBins; ++i) {
    const double u = (i - 0.5) / toneLutBins;
    // u is at least 0.5/4097, so the divisions never see zero. Collinear points give B(u)/u = 1 at
    // brightness 0.
    cells[i] = p.ymin + (p.ymax - p.ymin) * tone[i] * (brightness[i] / u) * (contrast[i] / u);
  }
  cells[0] = cells[1];
  cells[toneLutBins + 1] = cells[toneLutBins];
  return lut;
}
