// The tone lookup of the post-processing pass: the user's tone curve scaled into the
// output EV range, with the Brightness and Contrast gains. The curve arrives as plain values
// copied from the operator panel on the GUI thread, so the render task follows a newly
// measured input range and composes the table without touching the panel.
#pragma once
#include <memory>
#include <utility>
#include <vector>

#include "base/cellTable.h"
#include "base/curveFrame.h"
#include "base/curveSpline.h"

namespace orx {

// Cells of every table here: 4097 bins over the axis, cell i (1..4097) at the normalised
// position u(i) = (i - 0.5) / 4097 of that axis.
constexpr int toneLutBins = 4097;

struct ToneLutParams {
  // The tone curve's control points normalised to the visible range below (0..1 on both
  // axes), so that the table is the curve as drawn; ignored while the curve is collapsed,
  // which means the diagonal.
  std::vector<std::pair<double, double>> points;
  // The curve's kind as the editor draws it (orx::CurveKind); the collapsed diagonal is one
  // line whatever the kind.
  int kind = cubicCurve;
  bool collapsed = false;
  double brightness = 0.0;  // -5..5; raises the middle of the curve by brightness/15
  double contrast = 0.0;    // -5..5; a positive value lowers u = 0.3 by contrast/25
  // The tone curve's visible range in EV: the LUT spans xmin..xmax and maps into ymin..ymax.
  double xmin = -1.0, xmax = 0.0;
  double ymin = -8.0, ymax = 0.0;
};

// The table: cell i holds ymin + (ymax - ymin) x T(u) x B(u)/u x C(u)/u, where T is the
// curve of the given kind through the points as orx::CurveSpline evaluates it, the cubic
// held flat beyond its end knots (the diagonal when collapsed), B the cubic through
// (0,0), (0.5, 0.5 + brightness/15), (1,1) and C the cubic through (0,0), (0.3, 0.3 - k),
// (0.75, 0.75), (1,1) with k = contrast/25 for a positive contrast, contrast/100 else.
// The under- and overflow cells repeat the first and last bin, so values outside the
// range are clamped. Any thread.
std::unique_ptr<CellTable> buildToneLut(const ToneLutParams& params);

// The reference frame's y ends: stored points are normalised to an 8 EV output range.
constexpr double toneReferenceYmin = -8.0;
constexpr double toneReferenceYmax = 0.0;

// An operator panel's tone curve and the controls the lookup reads.
struct ToneCurveState {
  // The control points in EV, x ascending, less a middle point the user drags out of the
  // editor; empty means the diagonal.
  std::vector<std::pair<double, double>> points;
  int kind = cubicCurve;  // the point linkage's kind (orx::CurveKind)
  // The frame stored points are normalised to: x -(input max - input min)..0, y -8..0.
  CurveFrame reference;
  // The frame the editor shows: Exposure and Dynamic Range move its y, Black and White
  // Point its x. The lookup spans it.
  CurveFrame visible;
  bool collapsed = false;
  double brightness = 0.0;
  double contrast = 0.0;
  // The Identity operator's Dynamic Range (EV) follows the input range's width.
  bool dynamicRangeFollowsInput = false;
  double dynamicRange = 8.0;  // the value last applied to the visible frame
};

// The curve as its panel shows it once the merged image's EV range becomes low..high: its
// points carried from the old reference frame to the new one and shown from the first to
// the last. A range without a positive finite width leaves the curve as it is.
ToneCurveState rerangeToneCurve(ToneCurveState curve, double low, double high);

// The lookup's parameters of the curve as drawn.
ToneLutParams toneLutParams(const ToneCurveState& curve);

}  // namespace orx
