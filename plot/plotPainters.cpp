/*
 * Paints frames with axes, histograms, graphs and splines into a pad through gVirtualX. Each
 * painter returns at once when no back end is installed or the pad is empty. paintHistogram and
 * paintGraph may first set the pad's range with RangeAxis and paint the frame through
 * paintFrameAxes, while paintSpline draws in whatever range the pad has. setLine copies a
 * PaintStyle's line attributes to the back end before the plot's lines are painted.
 */
#include "plot/plotPainters.h"

#include <algorithm>
#include <cmath>

#include "plot/TGaxis.h"
#include "plot/TGraph.h"
#include "plot/TH1D.h"
#include "plot/TPad.h"
#include "plot/TSpline3.h"

namespace {

void setLine(const orx::PaintStyle& s) {
  gVirtualX->SetLineColor(s.lineColor);
  gVirtualX->SetLineStyle(s.lineStyle);
  gVirtualX->SetLineWidth(s.lineWidth);
}

// Ticks are chosen between the pad's ends converted to user values by PadtoX or PadtoY. Each tick
// is converted back with XtoPad or YtoPad to place a line across the whole frame.
void paintGrid(const TPad& pad, bool alongX) {
  const double lo = alongX ? pad.GetUxmin() : pad.GetUymin();
  const double hi = alongX ? pad.GetUxmax() : pad.GetUymax();
  const bool logarithmic = alongX ? pad.GetLogx() : pad.GetLogy();
  const double wlo = alongX ? pad.PadtoX(lo) : pad.PadtoY(lo);
  const double whi = alongX ? pad.PadtoX(hi) : pad.PadtoY(hi);
  // The grid's line attributes overwrite the back end's current ones.
  gVirtualX->SetLineColor(orx::plotStyle::black);
  gVirtualX->SetLineStyle(3);
  gVirtualX->SetLineWidth(1);
  for (double w : orx::axisTicks(wlo, whi, orx::plotStyle::axisDivisions, logarithmic).primary) {
    const double v = alongX ? pad.XtoPad(w) : pad.YtoPad(w);
    if (alongX)
      pad.PaintLine(v, pad.GetUymin(), v, pad.GetUymax());
    else
      pad.PaintLine(pad.GetUxmin(), v, pad.GetUxmax(), v);
  }
}

// The histogram's y extent for the frame: 0..1.05 max, or on a logarithmic axis half the
// smallest positive content to twice the largest.
std::pair<double, double> contentRange(const TH1D& h, bool logarithmic) {
  double largest = 0.0, smallestPositive = 0.0;
  // Only bins 1..N are read, so underflow and overflow do not widen the range.
  for (int i = 1; i <= h.GetNbinsX(); ++i) {
    const double v = h.GetBinContent(i);
    largest = std::max(largest, v);
    if (v > 0.0 && (smallestPositive == 0.0 || v < smallestPositive)) smallestPositive = v;
  }
  // An empty histogram, or one with no positive content, falls back to a largest content of 1,
  // giving 0..1.05 on a linear axis.
  if (!(largest > 0.0)) largest = 1.0;
  if (!logarithmic) return {0.0, 1.05 * largest};
  // With no positive bin the lower end is derived from the largest: a largest of 1 gives the range
  // 0.0005..2.
  if (smallestPositive == 0.0) smallestPositive = 1e-3 * largest;
  return {0.5 * smallestPositive, 2.0 * largest};
}

}  // namespace

void orx::paintFrameAxes(const TPad& pad, const PaintStyle& style) {
  if (!gVirtualX || pad.IsEmpty()) return;
  pad.PaintFrame();
  if (pad.GetGridx()) paintGrid(pad, true);
  if (pad.GetGridy()) paintGrid(pad, false);
  const double x1 = pad.GetUxmin(), x2 = pad.GetUxmax(), y1 = pad.GetUymin(), y2 = pad.GetUymax();
  TGaxis xAxis(x1, y1, x2, y1, pad.PadtoX(x1), pad.PadtoX(x2), plotStyle::axisDivisions,
               pad.GetLogx() ? "+G" : "+");
  TGaxis yAxis(x1, y1, x1, y2, pad.PadtoY(y1), pad.PadtoY(y2), plotStyle::axisDivisions,
               pad.GetLogy() ? "-G" : "-");
  for (TGaxis* axis : {&xAxis, &yAxis}) {
    axis->SetLabelOffset(style.labelOffset);
    axis->SetLabelSize(style.labelSize);
  }
  xAxis.SetTitle(style.xTitle);
  yAxis.SetTitle(style.yTitle);
  xAxis.Paint(pad);
  yAxis.Paint(pad);
  if (!style.title.empty()) {
    gVirtualX->SetTextAlign(21);
    gVirtualX->SetTextAngle(0.0f);
    gVirtualX->SetTextColor(plotStyle::labelColor);
    // The title's size is its fraction times the pad's smaller side: on 800 x 600 pixels, 0.05 x
    // 600 = 30 pixels.
    gVirtualX->SetTextSize(float(plotStyle::textPixels(plotStyle::titleSize, pad.GetWw(), pad.GetWh())));
    // The title is anchored at the frame's horizontal middle, 4 pixels above its top edge, with
    // the offset applied in pixel coordinates.
    pad.PaintText(0.5 * (x1 + x2), pad.PixeltoY(pad.YtoPixelExact(y2) - 4.0), style.title.c_str());
  }
}

void orx::histogramContour(const TPad& pad, const TH1D& histogram, std::vector<double>& x,
                           std::vector<double>& y) {
  const int n = histogram.GetNbinsX();
  const double base = pad.GetUymin(), top = pad.GetUymax();
  // The contour starts and ends on the lower edge below the first and last bin centres: 3 bins
  // with centres c1, c2, c3 give x = c1, c1, c2, c3, c3.
  x.assign(1, pad.XtoPad(histogram.GetBinCenter(1)));
  y.assign(1, base);
  for (int i = 1; i <= n; ++i) {
    const double v = histogram.GetBinContent(i);
    // On a logarithmic pad the content goes through YtoPad, and a bin of 0 or less lies on the
    // lower edge; on a linear pad the content itself is the pad y.
    const double padY = pad.GetLogy() ? (v > 0.0 ? pad.YtoPad(v) : base) : v;
    x.push_back(pad.XtoPad(histogram.GetBinCenter(i)));
    // Clamping keeps the fill inside the frame: with a frame of 0..10, a content of 12 is drawn at
    // 10.
    y.push_back(std::clamp(padY, base, top));
  }
  x.push_back(pad.XtoPad(histogram.GetBinCenter(n)));
  y.push_back(base);
}

void orx::paintHistogram(TPad& pad, const TH1D& histogram, const std::string& option,
                         const PaintStyle& style) {
  if (!gVirtualX || pad.IsEmpty()) return;
  // Each letter is searched separately, so any option holding a '2' or an 'A' counts as framed.
  const bool framed = option.find('2') != std::string::npos || option.find('A') != std::string::npos;
  if (framed) {
    const auto [lo, hi] = contentRange(histogram, pad.GetLogy());
    const TAxis& axis = *histogram.GetXaxis();
    // The range is set in pad coordinates, so on a logarithmic y axis lo and hi pass through
    // YtoPad.
    pad.RangeAxis(pad.XtoPad(axis.GetXmin()), pad.YtoPad(lo), pad.XtoPad(axis.GetXmax()), pad.YtoPad(hi));
  }
  std::vector<double> x, y;
  histogramContour(pad, histogram, x, y);
  if (option.find('F') != std::string::npos) {
    gVirtualX->SetFillColor(style.fillColor);
    gVirtualX->SetFillStyle(style.fillStyle);
    pad.PaintFillArea(int(x.size()), x.data(), y.data());
  }
  setLine(style);
  // The line skips the first and last contour vertices on the lower edge, so it runs only through
  // the n bin centres.
  if (option.find('L') != std::string::npos) pad.PaintPolyLine(int(x.size()) - 2, x.data() + 1, y.data() + 1);
  // The frame and axes are painted after the fill, so the filled area does not cover them.
  if (framed) paintFrameAxes(pad, style);
}

void orx::paintGraph(TPad& pad, const TGraph& graph, const std::string& option,
                     const PaintStyle& style) {
  const int n = graph.GetN();
  if (!gVirtualX || pad.IsEmpty() || n < 1) return;
  const double* gx = graph.GetX();
  const double* gy = graph.GetY();
  if (option.find('A') != std::string::npos) {
    auto [xlo, xhi] = std::minmax_element(gx, gx + n);
    auto [ylo, yhi] = std::minmax_element(gy, gy + n);
    double x1 = *xlo, x2 = *xhi, y1 = *ylo, y2 = *yhi;
    // Each extent is padded by 5 %, and a zero extent by 1 on each side: a single point at (2, 3)
    // gives the range 1..3 by 2..4.
    const double dx = x2 > x1 ? 0.05 * (x2 - x1) : 1.0, dy = y2 > y1 ? 0.05 * (y2 - y1) : 1.0;
    pad.RangeAxis(x1 - dx, y1 - dy, x2 + dx, y2 + dy);
    paintFrameAxes(pad, style);
  }
  setLine(style);
  // 'C' takes precedence over 'L' when both are given; with a single point no curve is drawn.
  if (option.find('C') != std::string::npos && n >= 2) {
    TSpline3 spline("", gx, gy, n);
    // One sample per pixel of the pad's width, and at least two, so the step below never divides
    // by zero.
    const int samples = std::max(pad.GetWw(), 2);
    std::vector<double> sx(samples), sy(samples);
    for (int i = 0; i < samples; ++i) {
      // Samples span the spline's kept knots from first to last x with both ends included: over
      // 0..10 with 3 samples, they fall at 0, 5 and 10.
      const double v = spline.GetXmin() + (spline.GetXmax() - spline.GetXmin()) * i / (samples - 1);
      sx[i] = v;
      // Eval holds each sample inside the spline's x range and y limits.
      sy[i] = spline.Eval(v);
    }
    pad.PaintPolyLine(samples, sx.data(), sy.data());
  } else if (option.find('L') != std::string::npos) {
    pad.PaintPolyLine(n, gx, gy);
  }
  if (option.find('P') != std::string::npos) {
    gVirtualX->SetMarkerColor(style.markerColor);
    gVirtualX->SetMarkerSize(style.markerSize);
    gVirtualX->SetMarkerStyle(style.markerStyle);
    pad.PaintPolyMarker(n, gx, gy);
  }
}

void orx::paintSpline(const TPad& pad, const TSpline& spline, const PaintStyle& style) {
  if (!gVirtualX || pad.IsEmpty()) return;
  // GetNpx samples, at least two; TSpline starts with 100.
  const int samples = std::max(spline.GetNpx(), 2);
  std::vector<double> x(samples), y(samples);
  for (int i = 0; i < samples; ++i) {
    const double v = spline.GetXmin() + (spline.GetXmax() - spline.GetXmin()) * i / (samples - 1);
    // Here the spline's values are converted with XtoPad and YtoPad before painting.
    x[i] = pad.XtoPad(v);
    y[i] = pad.YtoPad(spline.Eval(v));
  }
  setLine(style);
  pad.PaintPolyLine(samples, x.data(), y.data());
}
