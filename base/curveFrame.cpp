/*
 * Moves curve points between coordinate frames, widens frames to fit them, and checks stored point
 * lists. The editor model changes its point list, user range and shown pad frame together. Its
 * setters remap the points out of the frame they were in before that frame is replaced. frame()
 * ignores any frame that is empty or inverted.
 */
#include "base/curveFrame.h"

#include <algorithm>
#include <cmath>

#include "base/curveSpline.h"

namespace orx {

void remapPoints(CurvePoints& points, const CurveFrame& from, const CurveFrame& to) {
  for (auto& p : points) {
    p.first = remapCoordinate(p.first, from.xmin, from.xmax, to.xmin, to.xmax);
    p.second = remapCoordinate(p.second, from.ymin, from.ymax, to.ymin, to.ymax);
  }
}

CurveFrame frameOverPoints(const CurvePoints& points, const CurveFrame& shown) {
  // Points must be non-empty. The x range comes from the first and last points, and y widens only
  // down to the first point and up to the last one.
  const auto& first = points.front();
  const auto& last = points.back();
  const double ylo = first.second < shown.ymin ? first.second : shown.ymin;
  const double yhi = last.second > shown.ymax ? last.second : shown.ymax;
  return {first.first, ylo, last.first, yhi};
}

CurveFrame frameAtLeast(const CurvePoints& points, const CurveFrame& wanted) {
  const auto& first = points.front();
  const auto& last = points.back();
  // Only the two end points count here, so inner points may fall outside the frame returned.
  return {std::min(first.first, wanted.xmin), std::min({first.second, last.second, wanted.ymin}),
          std::max(last.first, wanted.xmax), std::max({first.second, last.second, wanted.ymax})};
}

std::optional<CurvePoints> storedCurvePoints(const std::vector<double>& values,
                                             const CurveFrame& user, const CurveFrame& shown,
                                             std::size_t maxPoints) {
  // The values must be whole x,y pairs, at least two points and at most maxPoints; for example, 6
  // values give 3 points.
  if (values.size() < 4 || values.size() % 2 != 0 || values.size() > 2 * maxPoints)
    return std::nullopt;
  // Stored points are normalised to the user range; they may lie anywhere the editor's pad
  // shows, and in the user range itself.
  const auto normalised = [](double v, double lo, double hi) { return (v - lo) / (hi - lo); };
  const double px1 = normalised(shown.xmin, user.xmin, user.xmax);
  const double px2 = normalised(shown.xmax, user.xmin, user.xmax);
  const double py1 = normalised(shown.ymin, user.ymin, user.ymax);
  const double py2 = normalised(shown.ymax, user.ymin, user.ymax);
  // With user x 0..100 and shown x -50..100, px1 is -0.5 and px2 is 1, so xLow is -0.5 and xHigh
  // is 1.
  const double xLow = std::min({0.0, px1, px2}), xHigh = std::max({1.0, px1, px2});
  const double yLow = std::min({0.0, py1, py2}), yHigh = std::max({1.0, py1, py2});
  for (double v : values)
    if (!std::isfinite(v)) return std::nullopt;
  CurvePoints loaded;
  for (std::size_t i = 0; i < values.size(); i += 2) {
    const double x = std::clamp(values[i], xLow, xHigh);
    // x must strictly increase after clamping; two points clamped to the same edge reject the
    // whole list.
    if (!loaded.empty() && !(x > loaded.back().first)) return std::nullopt;
    loaded.emplace_back(x, std::clamp(values[i + 1], yLow, yHigh));
  }
  return loaded;
}

void CurveEditorModel::frame(const CurveFrame& f) {
  if (f.xmin < f.xmax && f.ymin < f.ymax) pad = f;
}

void CurveEditorModel::setUserRange(const CurveFrame& to) {
  // The points are remapped before user is overwritten, because remapPoints needs the old range.
  remapPoints(points, user, to);
  user = to;
  showPoints();
}

void CurveEditorModel::setRange(const CurveFrame& to) {
  remapPoints(points, pad, to);
  // If the widened frame is empty, pad stays as it was while the points are already remapped.
  frame(frameAtLeast(points, to));
}

void CurveEditorModel::setPreset(int type) {
  const CurvePreset p = curvePreset(type);
  points = p.points;
  kind = p.kind;
  // Preset points lie in the unit square and are mapped into the user range.
  frame(user);
  remapPoints(points, {0.0, 0.0, 1.0, 1.0}, user);
}

void CurveEditorModel::setPoints(CurvePoints newPoints, bool denormalise) {
  // Fewer than two points leave the curve unchanged.
  if (newPoints.size() < 2) return;
  points = std::move(newPoints);
  if (denormalise) remapPoints(points, {0.0, 0.0, 1.0, 1.0}, user);
  showPoints();
}

bool CurveEditorModel::setStoredPoints(const std::vector<double>& values) {
  // The stored values are normalised to the user range, and setPoints with true maps them back.
  std::optional<CurvePoints> loaded = storedCurvePoints(values, user, pad);
  if (!loaded) return false;
  setPoints(std::move(*loaded), true);
  return true;
}

}  // namespace orx
