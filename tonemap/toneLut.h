// The tone lookup of the post-processing pass: the user's tone curve scaled into the
// output EV range, with the Brightness and Contrast gains. Free of widgets, so the panel
// snapshots its controls on the GUI thread and the render task composes the table.
#pragma once
#include <memory>
#include <utility>
#include <vector>

#include "base/cellTable.h"

namespace orx {

// Cells of every table here: 4097 bins over the axis, cell i (1..4097) at the normalised
// position u(i) = (i - 0.5) / 4097 of that axis.
constexpr int toneLutBins = 4097;

struct ToneLutParams {
  // The tone curve's control points normalised to the visible range below (0..1 on both
  // axes), so that the table is the curve as drawn; ignored while the curve is collapsed,
  // which means the diagonal.
  std::vector<std::pair<double, double>> points;
  bool collapsed = false;
  double brightness = 0.0;  // -5..5; raises the middle of the curve by brightness/15
  double contrast = 0.0;    // -5..5; a positive value lowers u = 0.3 by contrast/25
  // The tone curve's visible range in EV: the LUT spans xmin..xmax and maps into ymin..ymax.
  double xmin = -1.0, xmax = 0.0;
  double ymin = -8.0, ymax = 0.0;
};

// The table: cell i holds ymin + (ymax - ymin) x T(u) x B(u)/u x C(u)/u, where T is the
// cubic spline through the points (the diagonal when collapsed), B the cubic through
// (0,0), (0.5, 0.5 + brightness/15), (1,1) and C the cubic through (0,0), (0.3, 0.3 - k),
// (0.75, 0.75), (1,1) with k = contrast/25 for a positive contrast, contrast/100 else.
// The under- and overflow cells repeat the first and last bin, so values outside the
// range are clamped. Any thread.
std::unique_ptr<CellTable> buildToneLut(const ToneLutParams& params);

}  // namespace orx
