#include "base/curveFrame.h"

#include <algorithm>
#include <cmath>

namespace orx {

void remapPoints(CurvePoints& points, const CurveFrame& from, const CurveFrame& to) {
  for (auto& p : points) {
    if (from.xmax != from.xmin)
      p.first = (to.xmax - to.xmin) / (from.xmax - from.xmin) * (p.first - from.xmin) + to.xmin;
    if (from.ymax != from.ymin)
      p.second = (to.ymax - to.ymin) / (from.ymax - from.ymin) * (p.second - from.ymin) + to.ymin;
  }
}

CurveFrame frameOverPoints(const CurvePoints& points, const CurveFrame& shown) {
  const auto& first = points.front();
  const auto& last = points.back();
  const double ylo = first.second < shown.ymin ? first.second : shown.ymin;
  const double yhi = last.second > shown.ymax ? last.second : shown.ymax;
  return {first.first, ylo, last.first, yhi};
}

CurveFrame frameAtLeast(const CurvePoints& points, const CurveFrame& wanted) {
  const auto& first = points.front();
  const auto& last = points.back();
  return {std::min(first.first, wanted.xmin), std::min({first.second, last.second, wanted.ymin}),
          std::max(last.first, wanted.xmax), std::max({first.second, last.second, wanted.ymax})};
}

std::optional<CurvePoints> storedCurvePoints(const std::vector<double>& values,
                                             const CurveFrame& user, const CurveFrame& shown) {
  if (values.size() < 4 || values.size() % 2 != 0 || values.size() > 2 * maxStoredCurvePoints)
    return std::nullopt;
  // Stored points may lie anywhere the editor shows, and in the user range itself.
  const auto normalised = [](double v, double lo, double hi) { return (v - lo) / (hi - lo); };
  const double px1 = normalised(shown.xmin, user.xmin, user.xmax);
  const double px2 = normalised(shown.xmax, user.xmin, user.xmax);
  const double py1 = normalised(shown.ymin, user.ymin, user.ymax);
  const double py2 = normalised(shown.ymax, user.ymin, user.ymax);
  const double xLow = std::min({0.0, px1, px2}), xHigh = std::max({1.0, px1, px2});
  const double yLow = std::min({0.0, py1, py2}), yHigh = std::max({1.0, py1, py2});
  for (double v : values)
    if (!std::isfinite(v)) return std::nullopt;
  CurvePoints loaded;
  for (std::size_t i = 0; i < values.size(); i += 2) {
    const double x = std::clamp(values[i], xLow, xHigh);
    if (!loaded.empty() && !(x > loaded.back().first)) return std::nullopt;
    loaded.emplace_back(x, std::clamp(values[i + 1], yLow, yHigh));
  }
  return loaded;
}

}  // namespace orx
