/*
 * Maps pad coordinates to pixels and forwards painting to the global interface gVirtualX.
 * gVirtualX starts null, and every painter does nothing while it is null or the pad has no pixels.
 * Range, RangeAxis and ResizePad must run again after a size, margin or range change, because the
 * pixel scales and the frame are stored, not recomputed on each call.
 */
#include "plot/TPad.h"

#include <algorithm>
#include <cmath>
#include <vector>

TVirtualX* gVirtualX = nullptr;

namespace {

// Per thread, so a pad made on a worker thread never becomes the GUI thread's current pad.
thread_local TPad* currentPad = nullptr;

// Rounds to the nearest pixel and clamps to the short range, so coordinates far outside the pad
// stay at the edge and do not wrap.
short toShort(double v) { return short(std::clamp(std::floor(v + 0.5), -32768.0, 32767.0)); }

bool inUnit(double v) { return v >= 0.0 && v <= 1.0; }

}  // namespace

TPad::TPad(const std::string& name, const std::string& title, double xlow, double ylow,
           double xup, double yup, int, int, int)
    : TNamed(name, title) {
  // A new pad becomes its thread's current pad before anything else runs.
  cd();
  zombie = !(inUnit(xlow) && inUnit(ylow) && inUnit(xup) && inUnit(yup));
  // A solid fill style (thousands digit 1), which PaintFrame fills.
  TAttFill::SetFillStyle(1001);
  // Sets the first range, and through it the frame and the pixel scales.
  TPad::Range(0.0, 0.0, 1.0, 1.0);
}

TPad::~TPad() {
  // Clears the current pad only on the destroying thread, so Pad() there never returns this pad
  // once it is gone.
  if (currentPad == this) currentPad = nullptr;
}

TPad* TPad::Pad() { return currentPad; }
void TPad::cd() { currentPad = this; }

void TPad::SetPixelSize(int w, int h) {
  pixelW = std::max(w, 0);
  pixelH = std::max(h, 0);
}

void TPad::ResizePad(const char*) {
  // One pixel less than the size: the range's ends land on the first and last pixel.
  xToPixel = std::max(pixelW - 1, 1) / (x2 - x1);
  yToPixel = std::max(pixelH - 1, 1) / (y2 - y1);
}

void TPad::Range(double xa, double ya, double xb, double yb) {
  // A reversed, empty or NaN range is ignored and the old one kept.
  if (!(xa < xb) || !(ya < yb)) return;
  x1 = xa;
  y1 = ya;
  x2 = xb;
  y2 = yb;
  const double w = x2 - x1, h = y2 - y1;
  uxmin = x1 + leftMargin * w;
  uxmax = x2 - rightMargin * w;
  uymin = y1 + bottomMargin * h;
  uymax = y2 - topMargin * h;
  ResizePad();
}

void TPad::RangeAxis(double ux1, double uy1, double ux2, double uy2) {
  const double fx = 1.0 - leftMargin - rightMargin, fy = 1.0 - bottomMargin - topMargin;
  if (!(ux1 < ux2) || !(uy1 < uy2) || fx <= 0.0 || fy <= 0.0) return;
  // Example: margins of 0.1 on each side and a frame of 0..8 give a fraction of 0.8, a width of 10
  // and a range of -1..9.
  const double w = (ux2 - ux1) / fx, h = (uy2 - uy1) / fy;
  Range(ux1 - leftMargin * w, uy1 - bottomMargin * h, ux2 + rightMargin * w, uy2 + topMargin * h);
  // The frame is set again exactly, so the rounding inside Range cannot move it.
  uxmin = ux1;
  uxmax = ux2;
  uymin = uy1;
  uymax = uy2;
}

double TPad::XtoPad(double x) const { return logx ? std::log10(x) : x; }
double TPad::YtoPad(double y) const { return logy ? std::log10(y) : y; }
double TPad::PadtoX(double x) const { return logx ? std::pow(10.0, x) : x; }
double TPad::PadtoY(double y) const { return logy ? std::pow(10.0, y) : y; }

// Only stores the margins; the frame moves at the next Range or RangeAxis.
void TPad::SetMargin(double left, double right, double bottom, double top) {
  leftMargin = left;
  rightMargin = right;
  bottomMargin = bottom;
  topMargin = top;
}

int TPad::XtoPixel(double x) const { return toShort(XtoPixelExact(x)); }
int TPad::YtoPixel(double y) const { return toShort(YtoPixelExact(y)); }

bool TPad::canPaint() const { return gVirtualX && !IsEmpty(); }

TPoint TPad::toPoint(double x, double y) const {
  return {toShort(XtoPixelExact(x)), toShort(YtoPixelExact(y))};
}

void TPad::PaintLine(double xa, double ya, double xb, double yb) const {
  if (!canPaint()) return;
  const TPoint a = toPoint(xa, ya), b = toPoint(xb, yb);
  gVirtualX->DrawLine(a.fX, a.fY, b.fX, b.fY);
}

namespace {

std::vector<TPoint> toPoints(const TPad& pad, int n, const double* x, const double* y) {
  // Negative n gives an empty vector.
  std::vector<TPoint> points(std::max(n, 0));
  for (int i = 0; i < n; ++i)
    points[i] = {toShort(pad.XtoPixelExact(x[i])), toShort(pad.YtoPixelExact(y[i]))};
  return points;
}

}  // namespace

void TPad::PaintPolyLine(int n, const double* x, const double* y) const {
  if (!canPaint() || n < 2) return;
  const std::vector<TPoint> points = toPoints(*this, n, x, y);
  gVirtualX->DrawPolyLine(n, points.data());
}

void TPad::PaintFillArea(int n, const double* x, const double* y) const {
  if (!canPaint() || n < 3) return;
  const std::vector<TPoint> points = toPoints(*this, n, x, y);
  gVirtualX->DrawFillArea(n, points.data());
}

void TPad::PaintPolyMarker(int n, const double* x, const double* y) const {
  if (!canPaint() || n < 1) return;
  const std::vector<TPoint> points = toPoints(*this, n, x, y);
  gVirtualX->DrawPolyMarker(n, points.data());
}

void TPad::PaintBox(double xa, double ya, double xb, double yb, int mode) const {
  if (!canPaint()) return;
  // The first corner is the lower left in pad coordinates, which is the larger pixel row.
  const TPoint a = toPoint(std::min(xa, xb), std::min(ya, yb));
  const TPoint b = toPoint(std::max(xa, xb), std::max(ya, yb));
  gVirtualX->DrawBox(a.fX, a.fY, b.fX, b.fY, mode);
}

void TPad::PaintText(double x, double y, const char* text) const {
  if (!canPaint() || !text) return;
  const TPoint p = toPoint(x, y);
  // Draws with the interface's current text angle, magnitude 1 and mode 0.
  gVirtualX->DrawText(p.fX, p.fY, gVirtualX->GetTextAngle(), 1.0f, text, 0);
}

void TPad::PaintFrame() const {
  if (!canPaint()) return;
  if (GetFillStyle() / 1000 == 1 || GetFillStyle() / 1000 == 3) {
    gVirtualX->SetFillColor(GetFillColor());
    gVirtualX->SetFillStyle(GetFillStyle());
    // Mode 1 is used for the fill and mode 0 for the outline; the outline comes second so it lies
    // on top of the fill.
    PaintBox(uxmin, uymin, uxmax, uymax, 1);
  }
  gVirtualX->SetLineColor(GetLineColor());
  gVirtualX->SetLineStyle(GetLineStyle());
  gVirtualX->SetLineWidth(GetLineWidth());
  PaintBox(uxmin, uymin, uxmax, uymax, 0);
}
