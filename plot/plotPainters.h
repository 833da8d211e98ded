// The painters of whole plots: a histogram with its frame and axes, a graph, a spline. They
// paint into a pad through the drawing back end, with the attributes of a PaintStyle.
#pragma once
#include <string>
#include <vector>

#include "plot/plotStyle.h"

class TGraph;
class TH1D;
class TPad;
class TSpline;

namespace orx {

// What a painter draws a plot with; the defaults are those of plotStyle.h, except that a
// histogram's contour is filled.
struct PaintStyle {
  int lineColor = plotStyle::lineColor;
  int lineStyle = plotStyle::lineStyle;
  int lineWidth = plotStyle::lineWidth;
  int fillColor = plotStyle::lightGrey;
  int fillStyle = 1001;
  int markerColor = plotStyle::markerColor;
  int markerStyle = 20;
  float markerSize = plotStyle::markerSize;
  double labelOffset = plotStyle::labelOffset;  // fraction of the pad
  double labelSize = plotStyle::labelSize;      // fraction of the pad
  std::string title;   // above the frame
  std::string xTitle;  // below the x axis
  std::string yTitle;  // left of the y axis
};

// The frame and its two labelled axes (x below, y at the left, ticks inward), the grid
// lines the pad asks for and the titles. The pad's frame must be set (TPad::RangeAxis).
void paintFrameAxes(const TPad& pad, const PaintStyle& style);

// The filled contour of "LF2" in pad coordinates: from the first bin centre on the frame's
// lower edge up through every bin's (centre, content), down to the last centre's lower
// edge; contents are kept inside the frame (on a logarithmic pad an empty bin lies on the
// lower edge). n bins give n + 2 vertices.
void histogramContour(const TPad& pad, const TH1D& histogram, std::vector<double>& x,
                      std::vector<double>& y);

// Option "LF2": sets the pad's frame to the histogram's x range and 0..1.05 x its largest
// content (on a logarithmic y axis half the smallest positive content to twice the
// largest), paints the frame with both axes, the filled contour and the line through the
// bin centres. Nothing for an empty pad; other options paint only the contour and line in
// the pad's current range.
void paintHistogram(TPad& pad, const TH1D& histogram, const std::string& option,
                    const PaintStyle& style = {});

// Options: "A" sets the frame to the points' range widened by 5 % on each side and paints
// frame, axes and titles; "C" a smooth curve (natural cubic through the points, sampled at
// every pixel column); "L" straight segments; "P" the markers.
void paintGraph(TPad& pad, const TGraph& graph, const std::string& option,
                const PaintStyle& style = {});

// The spline over its x range, sampled at its sample count, in the pad's current range
// (the option "same"; no other is needed), with the style's line attributes.
void paintSpline(const TPad& pad, const TSpline& spline, const PaintStyle& style = {});

}  // namespace orx
