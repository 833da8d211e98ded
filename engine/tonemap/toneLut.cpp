#include "engine/tonemap/toneLut.h"

#include <algorithm>
#include <cmath>

#include "base/curveSpline.h"
#include "base/naturalCubic.h"

namespace {

using Points = std::vector<std::pair<double, double>>;

struct Knots {
  explicit Knots(const Points& points) {
    for (const auto& p : points) {
      x.push_back(p.first);
      y.push_back(p.second);
    }
  }
  std::vector<double> x, y;
};

// A curve at the bin centres of the unit axis; the outer cells repeat the end bins.
template <class Curve>
std::vector<double> sampled(const Curve& curve) {
  std::vector<double> cells(orx::toneLutBins + 2);
  for (int i = 1; i <= orx::toneLutBins; ++i) cells[i] = curve((i - 0.5) / orx::toneLutBins);
  cells[0] = cells[1];
  cells[orx::toneLutBins + 1] = cells[orx::toneLutBins];
  return cells;
}

// The spline held flat beyond its end knots, as the curve editor draws it.
std::vector<double> sampleCubic(const Points& points) {
  const Knots k(points);
  const orx::NaturalCubic spline(k.x.data(), k.y.data(), int(k.x.size()));
  const std::vector<double>& knots = spline.knotX();
  return sampled([&](double x) {
    if (knots.empty()) return spline(x);
    return spline(x <= knots.front() ? knots.front() : (x >= knots.back() ? knots.back() : x));
  });
}

// The tone curve in its kind: the other kinds continue beyond their end knots, as the editor
// draws them; any number but theirs is the cubic.
std::vector<double> sampleTone(int kind, const Points& points) {
  if (kind != orx::linearCurve && kind != orx::quadraticCurve && kind != orx::quinticCurve)
    return sampleCubic(points);
  const Knots k(points);
  return sampled(orx::CurveSpline(kind, k.x.data(), k.y.data(), int(k.x.size())));
}

}  // namespace

std::unique_ptr<orx::CellTable> orx::buildToneLut(const ToneLutParams& p) {
  const Points diagonal = {{0.0, 0.0}, {1.0, 1.0}};
  const std::vector<double> tone = p.collapsed || p.points.empty()
                                       ? sampleCubic(diagonal)
                                       : sampleTone(p.kind, p.points);
  const std::vector<double> brightness =
      sampleCubic({{0.0, 0.0}, {0.5, 0.5 + p.brightness / 15.0}, {1.0, 1.0}});
  const double k = p.contrast > 0 ? p.contrast / 25.0 : p.contrast / 100.0;
  const std::vector<double> contrast =
      sampleCubic({{0.0, 0.0}, {0.3, 0.3 - k}, {0.75, 0.75}, {1.0, 1.0}});

  auto lut = std::make_unique<CellTable>(toneLutBins, p.xmin, p.xmax);
  std::vector<double>& cells = lut->cells;
  for (int i = 1; i <= toneLutBins; ++i) {
    const double u = (i - 0.5) / toneLutBins;
    cells[i] = p.ymin + (p.ymax - p.ymin) * tone[i] * (brightness[i] / u) * (contrast[i] / u);
  }
  cells[0] = cells[1];
  cells[toneLutBins + 1] = cells[toneLutBins];
  return lut;
}

namespace {

// The editor refuses a frame without area and keeps the one it shows.
void show(orx::ToneCurveState& c, const orx::CurveFrame& f) {
  if (f.xmin < f.xmax && f.ymin < f.ymax) c.visible = f;
}

// The points carried from the visible frame onto `to`, which is then shown together with the
// end points.
void showAtLeast(orx::ToneCurveState& c, const orx::CurveFrame& to) {
  orx::remapPoints(c.points, c.visible, to);
  show(c, c.points.empty() ? to : orx::frameAtLeast(c.points, to));
}

// x from the first to the last point; y over the visible frame and the end points.
void showPoints(orx::ToneCurveState& c) {
  if (!c.points.empty()) show(c, orx::frameOverPoints(c.points, c.visible));
}

}  // namespace

orx::ToneCurveState orx::rerangeToneCurve(ToneCurveState c, double low, double high) {
  const double width = high - low;
  if (!(width > 0) || !std::isfinite(width)) return c;
  if (c.dynamicRangeFollowsInput) {
    const double d = width - c.dynamicRange;
    c.dynamicRange = width;
    const CurveFrame f = c.visible;
    showAtLeast(c, {f.xmin, f.ymin - d, f.xmax, f.ymax});
  }
  const CurveFrame reference{-width, toneReferenceYmin, 0.0, toneReferenceYmax};
  remapPoints(c.points, c.reference, reference);
  c.reference = reference;
  showPoints(c);
  return c;
}

orx::ToneLutParams orx::toneLutParams(const ToneCurveState& c) {
  ToneLutParams p;
  const CurveFrame& f = c.visible;
  p.xmin = f.xmin;
  p.xmax = f.xmax;
  p.ymin = f.ymin;
  p.ymax = f.ymax;
  p.collapsed = c.collapsed;
  p.kind = c.kind;
  if (!p.collapsed)
    for (const auto& m : c.points)
      p.points.emplace_back((m.first - f.xmin) / (f.xmax - f.xmin),
                            (m.second - f.ymin) / (f.ymax - f.ymin));
  p.brightness = c.brightness;
  p.contrast = c.contrast;
  return p;
}
