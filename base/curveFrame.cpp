#include "base/curveFrame.h"

#include <algorithm>

#include "base/curveSpline.h"

namespace orx {

void remapPoints(CurvePoints& points, const CurveFrame& from, const CurveFrame& to) {
  for (auto& p : points) {
    p.first = remapCoordinate(p.first, from.xmin, from.xmax, to.xmin, to.xmax);
    p.second = remapCoordinate(p.second, from.ymin, from.ymax, to.ymin, to.ymax);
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

}  // namespace orx
