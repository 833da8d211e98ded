// The geometry of the curve editor as plain values: its points carried between frames, the
// frame it shows them in and its stored points as outside input. The editor and the engine's
// models of a panel (the tone curve re-ranged to a measured input range, a project's blending
// and tone settings without the panels) move the same doubles through these, so that their
// numbers agree to the bit.
#pragma once
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "base/curveSpline.h"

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

// The editor's stored points (a flat list x0, y0, x1, y1 ... normalised to the user range)
// as outside input: only 2 .. maxPoints pairs of finite numbers are taken, each clamped to
// the unit square widened to the shown range, with strictly ascending x after clamping.
// The points stay normalised; nothing when refused.
std::optional<CurvePoints> storedCurvePoints(const std::vector<double>& values,
                                             const CurveFrame& user, const CurveFrame& shown,
                                             std::size_t maxPoints = maxStoredCurvePoints);

// The curve editor's state as plain values: its points, the user range that presets and
// stored points are given in, and the frame its pad shows (the cubic kind is held inside
// it). Each step does with the doubles what the editor does.
struct CurveEditorModel {
  CurveEditorModel() { setPreset(1); }

  CurvePoints points;
  CurveFrame user;  // the editor starts with the unit square for both
  CurveFrame pad;
  int kind = cubicCurve;

  // The editor keeps its frame when asked for one without area.
  void frame(const CurveFrame& f);
  void showPoints() { frame(frameOverPoints(points, pad)); }
  void setUserRange(const CurveFrame& to);
  void setRange(const CurveFrame& to);
  void setYRange(double low, double high) { setRange({pad.xmin, low, pad.xmax, high}); }
  void setPreset(int type);
  // Fewer than two points leave the curve; normalised ones are carried into the user range.
  void setPoints(CurvePoints newPoints, bool denormalise);
  // Stored points the editor refuses leave the curve (false).
  bool setStoredPoints(const std::vector<double>& values);
};

}  // namespace orx
