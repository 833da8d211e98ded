// The style defaults of every plot, fixed in one place so that a drawing comes out the same
// on every run and machine. Sizes given as fractions are fractions of the pad (see TPad.h).
#pragma once

namespace orx::plotStyle {

// Colour numbers of the plot colour table (TColor.h).
inline constexpr int white = 0;
inline constexpr int black = 1;
inline constexpr int lightGrey = 18;  // fill of histograms in plotting mode

// Lines, fills and markers as a new object draws them until told otherwise.
inline constexpr int lineColor = black;
inline constexpr int lineStyle = 1;  // solid
inline constexpr int lineWidth = 1;
inline constexpr int fillColor = white;
inline constexpr int fillStyle = 0;  // hollow
inline constexpr int markerColor = black;
inline constexpr int markerStyle = 1;  // single pixel
inline constexpr float markerSize = 1.0f;

// Axes: 10 primary divisions of 5 secondary ones; primary ticks 3 % of the pad across the
// axis, secondary ones half of that; labels 4 % of the pad high, 0.5 % away from the ticks.
inline constexpr int axisDivisions = 510;
inline constexpr double primaryTickLength = 0.03;
inline constexpr double secondaryTickLength = 0.015;
inline constexpr double labelSize = 0.04;
inline constexpr double labelOffset = 0.005;
inline constexpr int labelColor = black;
inline constexpr double titleSize = 0.05;

// The pad's relative margins around the frame (left, right, bottom, top) when a painter
// sets the range itself; plot widgets that draw their own frame set them to 0.
inline constexpr double padMargin = 0.1;

// Plot text: one sans font asked of fontconfig, anti-aliased and kerned. Text size in
// pixels is the size fraction times the smaller side of the pad.
inline constexpr const char* fontPattern = "sans";

// Text size of a size fraction on a pad of w x h pixels.
inline double textPixels(double fraction, int w, int h) { return fraction * (w < h ? w : h); }

}  // namespace orx::plotStyle
