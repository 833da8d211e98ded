// The geometry of the curve editor as plain values: its points carried between frames and
// the frame it shows them in (stored points as outside input: storedCurvePoints of
// curveSpline.h). The editor and the
// engine's model of a panel (the tone curve re-ranged to a measured input range, a project's
// tone settings without the panels) move the same doubles through these, so that their
// numbers agree to the bit.
#pragma once
#include <cstddef>
#include <utility>
#include <vector>

namespace orx {

// A rectangle of a curve's plane.
struct CurveFrame {
  double xmin = 0.0, ymin = 0.0, xmax = 1.0, ymax = 1.0;
};

// Control points, x ascending.
using CurvePoints = std::vector<std::pair<double, double>>;

// Each point carried from frame `from` to frame `to` (remapCoordinate of curveSpline.h); an
// axis without width stays.
void remapPoints(CurvePoints& points, const CurveFrame& from, const CurveFrame& to);

// The frame that shows the points: x from the first to the last, y over `shown` and the
// first point below it or the last above it. Needs a point.
CurveFrame frameOverPoints(const CurvePoints& points, const CurveFrame& shown);

// The frame that shows at least `wanted` and the end points. Needs a point.
CurveFrame frameAtLeast(const CurvePoints& points, const CurveFrame& wanted);

// More points than the mouse can place on the widest editor (one per pixel column of its
// plot area, which is under 300 wide): a longer stored list is damage.
constexpr std::size_t maxStoredCurvePoints = 512;

}  // namespace orx
