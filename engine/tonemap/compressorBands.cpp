/*
 * Turns a parameter block's slider or frequency curve into one value per band, then maps those
 * values to the per-band gains, attenuation factors and sweep counts that CompressorSettings
 * holds.
 */
#include "engine/tonemap/compressorBands.h"

#include <algorithm>
#include <cmath>

#include "base/cellTable.h"
#include "base/curveSpline.h"
#include "engine/tonemap/compressorSettings.h"

namespace orx {

std::vector<double> bandValues(const BandCurve& b, int bands) {
  const std::size_t n = std::size_t(std::max(bands, 0));
  // A collapsed block or a count of zero skips the spline; a negative count was clamped to 0
  // above, so it yields an empty vector.
  if (b.collapsed || n == 0) return std::vector<double>(n, b.sliderValue);
  std::vector<double> xs, ys;
  for (const auto& [x, y] : b.points) {
    xs.push_back(x);
    ys.push_back(y);
  }
  CurveSpline curve(b.kind, xs.data(), ys.data(), int(xs.size()));
  curve.setXRange(b.frame.xmin, b.frame.xmax);
  curve.setYLimits(b.frame.ymin, b.frame.ymax);
  std::vector<double> values(n);
  for (std::size_t k = 0; k < n; ++k) values[k] = curve(axisCentre(int(k) + 1, int(n), 0.0, 1.0));
  return values;
}

std::vector<double> bandGains(std::vector<double> gains) {
  const std::size_t n = gains.size();
  for (std::size_t k = 0; k < n; ++k)
    gains[k] = n > 1 ? std::exp2(gains[k] * 0.5 * double(k) / double(n - 1)) : 1.0;
  return gains;
}

std::vector<double> bandFactors(std::vector<double> factors) {
  for (double& f : factors) f *= 0.5;
  return factors;
}

namespace {

int sweepCount(double v) {
  // Truncates toward zero, then clamps to 0 .. 10 before doubling: 3.7 gives 6 sweeps, 25 gives
  // 20, any negative value gives 0.
  return 2 * int(std::clamp(std::trunc(v), 0.0, double(PoleTable::sweepsPerBand / 2)));
}

}  // namespace

std::vector<int> bandSweeps(const std::vector<double>& values, double sliderValue) {
  const int sliderCount = sweepCount(sliderValue);
  std::vector<int> sweeps(values.size());
  for (std::size_t k = 0; k < values.size(); ++k)
    sweeps[k] = std::isfinite(values[k]) ? sweepCount(values[k]) : sliderCount;
  return sweeps;
}

}  // namespace orx
