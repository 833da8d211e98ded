/*
 * Draws an Orx_Histogram inside the widget's box. draw() picks between two paths: its own bars,
 * one per pixel column over an EV or a 2^EV axis, or the normalised copy that setRange builds in
 * plotting mode and passes to the plot painter. Both bar paths get the drawable rectangle from
 * inner() and scale heights by square roots, which shortens tall bars more than short ones. Bands
 * are drawn before the bars, so the bars lie over them. Only setRange builds the copy, so it has
 * to run after plotting mode is switched on.
 */
#include "plot/Orx_Histogram_Display.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>

#include "plot/Orx_Histogram.h"
#include "plot/histogramMath.h"
#include "plot/plotPainters.h"

namespace {

// Halves away from zero.
int roundBand(float v) { return int(v > 0.0f ? v + 0.5f : v - 0.5f); }

// Base-2 logarithm by change of base; below it is only called with centres tested or built to be
// positive.
double log2Of(double v) { return std::log(v) / 0.6931471824645996; }

// Style of the plotting-mode copy; fill colour 18 is a light grey of the plot colour table.
orx::PaintStyle plotCopyStyle() {
  orx::PaintStyle style;
  style.labelOffset = 0.025;
  style.labelSize = 0.05;
  style.fillColor = 18;
  return style;
}

}  // namespace

Orx_Histogram_Display::Orx_Histogram_Display(int X, int Y, int W, int H, const char* L)
    : Fl_TPad(X, Y, W, H, L) {
  SetFillStyle(0);
  SetMargin(0.0, 0.0, 0.0, 0.0);
}

Orx_Histogram_Display::~Orx_Histogram_Display() = default;

void Orx_Histogram_Display::setRange(double min, double max) {
  if (!source) return;
  evMin = min;
  evMax = max;
  if (plottingMode == 1) {
    // The copy gets half as many bins as the widget is wide, e.g. 400 pixels give 200 bins over
    // [min, max]. Source bins 1..n are added at their centres, so the source's underflow and
    // overflow cells are not copied.
    auto copy = std::make_unique<TH1D>("", "", w() / 2, min, max);
    std::string name;
    orx::pointerName(name, copy.get());
    copy->SetName(name);
    for (int i = 1; i <= source->GetNbinsX(); ++i)
      copy->Fill(source->GetBinCenter(i), source->GetBinContent(i));
    const double largest = copy->GetMaximum();
    if (largest > 0.0) copy->Scale(1.0 / largest);
    // Replaces the previous copy, so a pointer obtained earlier from plotCopy() no longer holds.
    plot = std::move(copy);
  }
  // Redraws in both modes, since the bar paths read evMin and evMax at draw time.
  redraw();
}

Orx_Histogram_Display::Inner Orx_Histogram_Display::inner() const {
  const Fl_Boxtype b = box();
  // The box insets shrink the widget rectangle, e.g. y 10, h 50 with box_dy 2 and box_dh 4 give y
  // 12, h 46 and bottom 57, the last row inside.
  Inner in{x() + Fl::box_dx(b), y() + Fl::box_dy(b), w() - Fl::box_dw(b), h() - Fl::box_dh(b), 0};
  in.bottom = in.y + in.h - 1;
  return in;
}

void Orx_Histogram_Display::drawBands(const Inner& in) const {
  // A band maps to pixels as its fraction of the span, e.g. lo -4, hi 4, 200 pixels wide and a
  // band from -1 to 1 start 75 pixels in and are 50 wide.
  const double lo = evOffset + evMin, hi = evOffset + evMax, span = hi - lo;
  // Band colour is the widget colour weighted 0.67 against 0.33 black.
  fl_color(fl_color_average(color(), FL_BLACK, 0.67f));
  if (band1) {
    const double a = std::clamp(evOffset + band1Low, lo, hi), b = std::clamp(evOffset + band1High, lo, hi);
    fl_rectf(in.x + roundBand(float((a - lo) / span * in.w)), in.y,
             roundBand(float((b - a) / span * in.w)), in.h);
  }
  if (band2) {
    const double a = std::clamp(evOffset + band2Low, evMin, evMax);
    const double b = std::clamp(evOffset + band2High, evMin, evMax);
    fl_rectf(in.x + roundBand(float((a - lo) / span * in.w)), in.bottom - 2,
             roundBand(float((b - a) / span * in.w)), 2);
  }
}

// One bar per column: the source's counts over the column's EV step, square-root height.
void Orx_Histogram_Display::drawEvBars(const Inner& in) const {
  // step is the EV width of one column. end stops the loop early enough that the last t + step
  // stays at or below both hi and the axis top.
  const double lo = evOffset + evMin, hi = evOffset + evMax, step = (hi - lo) / in.w;
  const float top = float(source->GetXaxis()->GetXmax() - 0.1);
  const double end = std::min(hi, double(top)) - step;
  auto count = [&](float t) {
    return int(source->Integral(source->FindBin(t), source->FindBin(t + step)));
  };
  int largest = 1;
  // First pass finds the largest column count, starting from 1 so that m is at least 1 and the
  // height division cannot be by zero.
  for (float t = float(lo); t <= end; t = float(t + step)) largest = std::max(largest, count(t));
  const int m = int(std::sqrt(double(largest)));
  fl_color(barColor);
  int i = in.x;
  for (float t = float(lo); t <= end; t = float(t + step), ++i) {
    // Float accumulation of step can add an extra iteration; columns past the inner width are
    // skipped.
    if (i < in.x || i >= in.x + in.w) continue;
    int c = count(t);
    // Heights use square roots, e.g. largest 100 gives m 10 and a count of 25 gives 5, a 50-pixel
    // bar in an inner height of 101; since c never exceeds m, no bar leaves the area.
    if (c > 0) c = int(std::sqrt(double(c)));
    if (band2)
      fl_line(i, in.bottom - ((in.h - 5) * c) / m - 4, i, in.bottom - 4);
    else
      fl_line(i, in.bottom - ((in.h - 1) * c) / m, i, in.bottom);
  }
}

// One bar per column of 2^EV; neighbouring columns share the source cells on their border.
void Orx_Histogram_Display::drawLinearBars(const Inner& in) const {
  // One work bin per column over the linear range [2^evMin, 2^evMax]; each bin centre is mapped
  // back to EV to find its source cell.
  TH1D work("e_histo", "", in.w, std::pow(2.0, evMin), std::pow(2.0, evMax));
  const double underflowCentre = work.GetBinCenter(0);
  // The start cell lies one below the source cell under the work underflow centre, or is 0 when
  // that centre is not positive.
  int p = underflowCentre > 0.0 ? std::max(source->FindBin(log2Of(underflowCentre)) - 1, 0) : 0;
  for (int k = 1; k <= in.w; ++k) {
    const int t = source->FindBin(log2Of(work.GetBinCenter(k)));
    // A column sums from the previous column's last - 1 (or t - 1 if lower) to t + 1, e.g.
    // previous last 1936 and t 1940 sum 1935..1941, sharing 1935 and 1936.
    const int first = std::max(std::min(p, t - 1), 0);
    const int last = std::min(t + 1, source->GetNbinsX());
    work.SetBinContent(k, source->Integral(first, last));
    p = std::max(last - 1, 0);
  }
  fl_color(barColor);
  const double largest = work.GetMaximum();
  // An empty source draws nothing; the negated test also rejects NaN.
  if (!(largest > 0.0)) return;
  const double M = std::sqrt(largest);
  for (int i = 0; i < in.w; ++i) {
    const double v = work.GetBinContent(i + 1);
    if (!(v > 0.0)) continue;
    const double s = std::sqrt(v);
    if (band2)
      fl_line(in.x + i, int((in.bottom - 4) - (in.h - 5) * s / M), in.x + i, in.bottom - 4);
    else
      fl_line(in.x + i, int(in.bottom - (in.h - 1) * s / M), in.x + i, in.bottom);
  }
}

void Orx_Histogram_Display::draw() {
  if (!source) return;
  // Box and label are repainted only for damage beyond child damage.
  if (damage() & ~FL_DAMAGE_CHILD) {
    draw_box();
    draw_label();
  }
  // An empty or reversed range draws nothing beyond the box.
  if (!(evMin < evMax)) return;
  const Inner in = inner();
  if (in.w <= 0 || in.h <= 0) return;
  if (axisMode == 1) drawBands(in);
  if (plottingMode == 0) {
    if (axisMode == 1)
      drawEvBars(in);
    else
      drawLinearBars(in);
  } else if (plot) {
    preparePad();
    orx::paintHistogram(*this, *plot, "LF2", plotCopyStyle());
  }
}
