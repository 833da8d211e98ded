/*
 * Works out where an axis's ticks go and paints the axis. axisTicks turns a value range and a
 * division code into primary values with labels and secondary values. TGaxis::Paint maps those
 * values onto the line between the axis's two pad points, in pixels. It draws the line, then the
 * ticks on the chosen sides, then the labels, then the title. Every stroke goes through the pad's
 * painters, which take pad coordinates, so pixel positions are turned back with PixeltoX/PixeltoY
 * before each call.
 */
#include "plot/TGaxis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "plot/TPad.h"

namespace {

// The smallest of 1, 2, 5 and 10 times a power of ten that is at least v (> 0).
double niceWidth(double v) {
  // Example: v = 0.23 gives power 0.1 and f = 2.3, which rounds up to 5, so the width is 0.5; the
  // 1e-9 slack keeps f = 2.0000000001 at 2.
  const double power = std::pow(10.0, std::floor(std::log10(v)));
  const double f = v / power;
  const double nice = f <= 1.0 + 1e-9 ? 1.0 : f <= 2.0 + 1e-9 ? 2.0 : f <= 5.0 + 1e-9 ? 5.0 : 10.0;
  return nice * power;
}

// Trailing zeros are stripped only when there is a decimal point, so "60000" stays whole; "-0.000"
// becomes "-0." and then "-0", which is returned as "0".
std::string trimmed(std::string s) {
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s == "-0" ? "0" : s;
}

std::string fixedLabel(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return trimmed(text);
}

std::string generalLabel(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

orx::AxisTicks linearTicks(double lo, double hi, int n1, int n2) {
  orx::AxisTicks ticks;
  // Example: lo 0.03, hi 1, n1 10 gives 0.097 per interval, rounded up to a width of 0.1; n1 below
  // 1 counts as 1.
  const double width = niceWidth((hi - lo) / std::max(n1, 1));
  const double tolerance = 1e-9 * width;
  // The decimals are minus the decade of the width, at least 0: width 0.5 gives 1, width 20 gives
  // 0.
  const int decimals = std::max(0, -int(std::floor(std::log10(width) + 1e-9)));
  // Tolerance lets a value a rounding error outside lo or hi still count, so both ends of a range
  // such as 0..1 get a tick.
  const double first = std::ceil((lo - tolerance) / width);
  for (double k = first;; ++k) {
    double v = k * width;
    if (v > hi + tolerance) break;
    // Snaps k * width back to exactly 0, so a tick near zero is labelled "0" and not a tiny
    // number.
    if (std::fabs(v) < tolerance) v = 0.0;
    ticks.primary.push_back(v);
    ticks.labels.push_back(fixedLabel(v, decimals));
  }
  if (n2 > 1) {
    const double step = width / n2;
    for (double k = std::ceil((lo - tolerance) / step);; ++k) {
      const double v = k * step;
      if (v > hi + tolerance) break;
      // Every n2-th secondary step falls on a primary tick and is left out.
      if (std::llround(k) % n2 != 0) ticks.secondary.push_back(v);
    }
  }
  return ticks;
}

}  // namespace

orx::AxisTicks orx::axisTicks(double wmin, double wmax, int ndiv, bool logarithmic) {
  const double lo = std::min(wmin, wmax), hi = std::max(wmin, wmax);
  // 510 splits into n1 10 and n2 5.
  const int n1 = ndiv % 100, n2 = (ndiv / 100) % 100;
  // A reversed range is sorted first; an empty, NaN or infinite range gives no ticks at all.
  if (!(lo < hi) || !std::isfinite(lo) || !std::isfinite(hi)) return {};
  if (!logarithmic || lo <= 0.0) return linearTicks(lo, hi, n1, n2);
  const int firstPower = int(std::ceil(std::log10(lo) - 1e-9));
  const int lastPower = int(std::floor(std::log10(hi) + 1e-9));
  // Example: 3..50 holds only the power 10, so it gets linear ticks; 1..1000 gets 1, 10, 100 and
  // 1000.
  if (lastPower - firstPower < 1) return linearTicks(lo, hi, n1, n2);
  AxisTicks ticks;
  for (int p = firstPower; p <= lastPower; ++p) {
    const double v = std::pow(10.0, p);
    ticks.primary.push_back(v);
    ticks.labels.push_back(generalLabel(v));
  }
  // Starting one decade below the first power catches the 2..9 multiples between lo and it: lo 3
  // with first power 1 gets 3 to 9.
  for (int p = firstPower - 1; p <= lastPower; ++p)
    for (int m = 2; m <= 9; ++m) {
      const double v = m * std::pow(10.0, p);
      if (v >= lo && v <= hi) ticks.secondary.push_back(v);
    }
  return ticks;
}

TGaxis::TGaxis(double x1, double y1, double x2, double y2, double wmin, double wmax, int ndiv,
               const std::string& option)
    : ax1(x1), ay1(y1), ax2(x2), ay2(y2), wmin(wmin), wmax(wmax), ndiv(ndiv), option(option) {}

void TGaxis::Paint(const TPad& pad, const std::string& extra) const {
  if (!gVirtualX || pad.IsEmpty()) return;
  const std::string opt = option + extra;
  // The axis is logarithmic only when "G" is given and both ends are positive, so a log request on
  // a range through zero falls back to a linear one.
  const bool logarithmic = opt.find('G') != std::string::npos && wmin > 0.0 && wmax > 0.0;
  const bool minus = opt.find('-') != std::string::npos;
  const bool plus = opt.find('+') != std::string::npos || !minus;

  // The axis in pixels, its unit direction d and its left normal n (rows grow downwards).
  const double px1 = pad.XtoPixelExact(ax1), py1 = pad.YtoPixelExact(ay1);
  const double px2 = pad.XtoPixelExact(ax2), py2 = pad.YtoPixelExact(ay2);
  const double length = std::hypot(px2 - px1, py2 - py1);
  // An axis whose ends map to the same pixel, or to NaN, paints nothing.
  if (!(length > 0.0)) return;
  const double dx = (px2 - px1) / length, dy = (py2 - py1) / length;
  const double nx = dy, ny = -dx;
  // The pad's pixel extent across the axis: a horizontal axis gives the pad's height and a
  // vertical one its width; tick and label lengths scale with it.
  const double across = std::fabs(nx) * pad.GetWw() + std::fabs(ny) * pad.GetWh();

  auto at = [&](double w) {
    // t is the fraction along the axis, 0 at wmin and 1 at wmax, taken on log10 for a log axis.
    const double t = logarithmic ? std::log10(w / wmin) / std::log10(wmax / wmin)
                                 : (w - wmin) / (wmax - wmin);
    return std::pair<double, double>(px1 + t * (px2 - px1), py1 + t * (py2 - py1));
  };
  auto toX = [&](double px) { return pad.PixeltoX(px); };
  auto toY = [&](double py) { return pad.PixeltoY(py); };

  gVirtualX->SetLineColor(GetLineColor());
  gVirtualX->SetLineStyle(GetLineStyle());
  gVirtualX->SetLineWidth(GetLineWidth());
  pad.PaintLine(ax1, ay1, ax2, ay2);

  const orx::AxisTicks ticks = orx::axisTicks(wmin, wmax, ndiv, logarithmic);
  auto paintTick = [&](double w, double len) {
    const auto [x, y] = at(w);
    if (plus) pad.PaintLine(toX(x), toY(y), toX(x + nx * len), toY(y + ny * len));
    if (minus) pad.PaintLine(toX(x), toY(y), toX(x - nx * len), toY(y - ny * len));
  };
  for (double w : ticks.primary) paintTick(w, orx::plotStyle::primaryTickLength * across);
  for (double w : ticks.secondary) paintTick(w, orx::plotStyle::secondaryTickLength * across);

  // Labels on the side without ticks: s is the unit vector towards it.
  const double sx = plus && !minus ? -nx : nx, sy = plus && !minus ? -ny : ny;
  const int align = std::fabs(sx) > std::fabs(sy) ? (sx > 0.0 ? 12 : 32) : (sy > 0.0 ? 23 : 21);
  // With ticks on both sides the labels move out by one primary tick length as well.
  const double gap = labelOffset * across + (minus && plus ? orx::plotStyle::primaryTickLength * across : 0.0);
  gVirtualX->SetTextAlign(align);
  gVirtualX->SetTextAngle(0.0f);
  gVirtualX->SetTextColor(GetTextColor());
  gVirtualX->SetTextSize(float(orx::plotStyle::textPixels(labelSize, pad.GetWw(), pad.GetWh())));
  for (size_t i = 0; i < ticks.primary.size(); ++i) {
    const auto [x, y] = at(ticks.primary[i]);
    pad.PaintText(toX(x + sx * gap), toY(y + sy * gap), ticks.labels[i].c_str());
  }
  if (!title.empty()) {
    // The title sits at the axis's midpoint, three label heights beyond the labels.
    const double mid = 0.5, farGap = gap + 3.0 * orx::plotStyle::textPixels(labelSize, pad.GetWw(), pad.GetWh());
    const double tx = px1 + mid * (px2 - px1) + sx * farGap, ty = py1 + mid * (py2 - py1) + sy * farGap;
    gVirtualX->SetTextAlign(22);
    // The title is turned 90 degrees when the axis is more vertical than horizontal; the angle
    // goes back to 0 afterwards so later text is not rotated.
    gVirtualX->SetTextAngle(std::fabs(dy) > std::fabs(dx) ? 90.0f : 0.0f);
    pad.PaintText(toX(tx), toY(ty), title.c_str());
    gVirtualX->SetTextAngle(0.0f);
  }
}
