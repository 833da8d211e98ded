/*
 * Implements the curve editor. Mouse events on the pad select, add, move and drop control markers,
 * and every change rebuilds the spline from the points and emits the change signals. Points live
 * in user values, while ranges the pad shows are converted through the pad's PadtoX/XtoPad
 * helpers; remapping keeps points at the same relative place in a frame when a range changes. The
 * spline is replaced, deleted and sampled only while the toolkit lock is held, so eval and
 * fillHistogram can read it while the GUI thread rebuilds it.
 */
#include "plot/OrxCurves.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>

#include "plot/TGraph.h"
#include "plot/TH1D.h"
#include "plot/TSpline1.h"
#include "plot/TSpline2.h"
#include "plot/TSpline3.h"
#include "plot/TSpline5.h"
#include "plot/plotPainters.h"
#include "toolkit/changeMark.h"
#include "toolkit/inputBlocking.h"

namespace {

constexpr int pointStyle = 25;
// handleMove treats a marker with this style as marked, so the two styles must differ.
constexpr int hoverStyle = 21;
constexpr float pointSize = 0.8f;

TMarker pointMarker(double x, double y) {
  TMarker m(x, y, pointStyle);
  m.SetMarkerSize(pointSize);
  return m;
}

// Holds the toolkit lock for a scope.
struct ToolkitLock {
  ToolkitLock() { Fl::lock(); }
  ~ToolkitLock() { Fl::unlock(); }
};

}  // namespace

OrxCurves::OrxCurves(int X, int Y, int W, int H, const char* L) : Fl_TPad(X, Y, W, H, L) {
  SetFillStyle(0);
  box(FL_FLAT_BOX);
  // The user range starts as the pad's initial range, and setPreset below maps the preset's points
  // onto it.
  userXmin = PadtoX(GetX1());
  userXmax = PadtoX(GetX2());
  userYmin = PadtoY(GetY1());
  userYmax = PadtoY(GetY2());
  setPreset(1);
  valueAxis.SetNdivisions(510);
  valueAxis.SetOption("+C");
  valueAxis.SetLabelOffset(0.035);
  valueAxis.SetLabelSize(0.05);
}

OrxCurves::~OrxCurves() {
  ToolkitLock lock;
  // The spline is released under the lock, so a sampling call that holds the lock finishes first.
  spline.reset();
}

double OrxCurves::eval(double x) const {
  ToolkitLock lock;
  return spline ? spline->Eval(x) : 0.0;
}

void OrxCurves::fillHistogram(TH1D& histogram) const {
  const int n = histogram.GetNbinsX();
  {
    ToolkitLock lock;
    // Without a spline the histogram is left untouched, edge cells included.
    if (!spline) return;
    for (int i = 1; i <= n; ++i)
      histogram.SetBinContent(i, spline->Eval(histogram.GetBinCenter(i)));
  }
  // The edge cells are set after the lock is released because they read only the histogram, not
  // the spline.
  histogram.SetBinContent(0, histogram.GetBinContent(1));
  histogram.SetBinContent(n + 1, histogram.GetBinContent(n));
}

void OrxCurves::setSplineKind(int k) {
  kind = k;
  rebuildSpline();
}

orx::CurvePoints OrxCurves::pointValues() const {
  orx::CurvePoints values;
  for (const TMarker& p : controlPoints) values.emplace_back(p.GetX(), p.GetY());
  return values;
}

orx::CurveFrame OrxCurves::padFrame() const {
  return {PadtoX(GetX1()), PadtoY(GetY1()), PadtoX(GetX2()), PadtoY(GetY2())};
}

void OrxCurves::remapPoints(const orx::CurveFrame& from, const orx::CurveFrame& to) {
  orx::CurvePoints values = pointValues();
  orx::remapPoints(values, from, to);
  // Writes the mapped values back by index, one per marker.
  for (std::size_t i = 0; i < values.size(); ++i) {
    controlPoints[i].SetX(values[i].first);
    controlPoints[i].SetY(values[i].second);
  }
}

void OrxCurves::showFrame(const orx::CurveFrame& f) {
  // Range makes this pad current before setting the frame, which is converted from user values to
  // pad coordinates.
  Range(XtoPad(f.xmin), YtoPad(f.ymin), XtoPad(f.xmax), YtoPad(f.ymax));
}

void OrxCurves::placeAxis(double x, double ylo, double yhi) {
  // The axis stands vertically at user x and spans ylo..yhi in pad coordinates, while its labels
  // run over the user values.
  valueAxis.SetX1(XtoPad(x));
  valueAxis.SetX2(XtoPad(x));
  valueAxis.SetY1(YtoPad(ylo));
  valueAxis.SetY2(YtoPad(yhi));
  valueAxis.SetWmin(ylo);
  valueAxis.SetWmax(yhi);
}

void OrxCurves::showPoints() {
  const orx::CurveFrame f = orx::frameOverPoints(pointValues(), padFrame());
  showFrame(f);
  // back() needs at least one point; the axis follows the curve's right end.
  placeAxis(controlPoints.back().GetX(), f.ymin, f.ymax);
}

void OrxCurves::setUserRange(double xmin, double ymin, double xmax, double ymax) {
  // The points are remapped from the old user range before it is replaced. For example, x = 0.5
  // over 0..1 becomes 5 over 0..10.
  remapPoints({userXmin, userYmin, userXmax, userYmax}, {xmin, ymin, xmax, ymax});
  userXmin = xmin;
  userYmin = ymin;
  userXmax = xmax;
  userYmax = ymax;
  showPoints();
  rebuildSpline();
}

void OrxCurves::setRange(double xmin, double ymin, double xmax, double ymax) {
  const orx::CurveFrame wanted{xmin, ymin, xmax, ymax};
  // Unlike setUserRange, the points are mapped from the range the pad shows, and the user range
  // stays as it is.
  remapPoints(padFrame(), wanted);
  const orx::CurveFrame f = orx::frameAtLeast(pointValues(), wanted);
  showFrame(f);
  // The 0.0001 added to xmax places the axis just beyond the frame's right edge.
  placeAxis(f.xmax + 0.0001, f.ymin, f.ymax);
}

void OrxCurves::setXRange(double min, double max) {
  // The y range shown now is kept while only x changes.
  setRange(min, PadtoY(GetY1()), max, PadtoY(GetY2()));
  rebuildSpline();
}

void OrxCurves::setYRange(double min, double max) {
  setRange(PadtoX(GetX1()), min, PadtoX(GetX2()), max);
  rebuildSpline();
}

void OrxCurves::insertPoint(int position, double x, double y) {
  // Out-of-range positions are clamped, so -1 prepends and any position past the end appends.
  position = std::clamp(position, 0, int(controlPoints.size()));
  controlPoints.insert(controlPoints.begin() + position, pointMarker(x, y));
  selected = position;
}

void OrxCurves::rebuildSpline() {
  std::vector<double> x, y;
  for (int i = 0; i < int(controlPoints.size()); ++i) {
    // A middle point dragged out of the plot area is skipped, so dropping it there, which erases
    // it, leaves the curve as shown.
    if (draggedOut(i)) continue;
    x.push_back(controlPoints[i].GetX());
    y.push_back(controlPoints[i].GetY());
  }
  const int n = int(x.size());
  std::unique_ptr<TSpline> built;
  {
    ToolkitLock lock;
    if (kind == 0)
      built = std::make_unique<TSpline1>("Spline", x.data(), y.data(), n);
    else if (kind == 2)
      built = std::make_unique<TMVA::TSpline2>("Spline", TGraph(n, x.data(), y.data()));
    else if (kind == 3)
      built = std::make_unique<TSpline5>("Spline", x.data(), y.data(), n);
    else
      built = std::make_unique<TSpline3>("Spline", x.data(), y.data(), n);
    // The spline is limited to the pad's shown range in user values and gets one sample point per
    // widget pixel.
    built->SetXRange(PadtoX(GetX1()), PadtoX(GetX2()));
    built->SetYLimits(PadtoY(GetY1()), PadtoY(GetY2()));
    built->SetNpx(w());
    // The new spline is swapped in under the lock, so a concurrent eval sees either the whole old
    // spline or the whole new one.
    spline = std::move(built);
  }
  // The mark, redraw and signal come after the lock is released, so handlers do not run inside it.
  orx::setChangeMark(this);
  redraw();
  signal_changed.emit();
}

void OrxCurves::setPreset(int type) {
  presetType = type;
  controlPoints.clear();
  const orx::CurvePreset p = orx::curvePreset(type);
  // Preset points are appended in order. insertPoint selects each one, so the selection is cleared
  // below.
  for (const auto& [x, y] : p.points) insertPoint(int(controlPoints.size()), x, y);
  kind = p.kind;
  selected = -1;
  showFrame({userXmin, userYmin, userXmax, userYmax});
  // Maps the preset's points onto the user range in the same way setPoints does when it
  // denormalises.
  remapPoints({}, {userXmin, userYmin, userXmax, userYmax});
  placeAxis(userXmax, userYmin, userYmax);
  rebuildSpline();
}

std::vector<TMarker> OrxCurves::points(bool normalise) const {
  std::vector<TMarker> copy;
  for (int i = 0; i < int(controlPoints.size()); ++i) {
    if (draggedOut(i)) continue;
    TMarker m = controlPoints[i];
    if (normalise) {
      // For example, x = 5 over a user range of 0..10 is saved as 0.5.
      m.SetX((m.GetX() - userXmin) / (userXmax - userXmin));
      m.SetY((m.GetY() - userYmin) / (userYmax - userYmin));
    }
    copy.push_back(m);
  }
  return copy;
}

void OrxCurves::setPoints(const std::vector<TMarker>& newPoints, bool denormalise) {
  if (newPoints.size() < 2) return;
  controlPoints = newPoints;
  selected = -1;
  if (denormalise) remapPoints({}, {userXmin, userYmin, userXmax, userYmax});
  showPoints();
  presetType = 0;
  rebuildSpline();
}

void OrxCurves::savePoints(orx::json::Object& object, const std::string& key) const {
  orx::json::Array& array = orx::addArray(object, key);
  for (double v : storedPoints()) array.emplace_back(v);
}

std::vector<double> OrxCurves::storedPoints() const {
  std::vector<double> values;
  for (const TMarker& m : points(true)) {
    values.push_back(m.GetX());
    values.push_back(m.GetY());
  }
  return values;
}

bool OrxCurves::loadPoints(const orx::json::Object& object, const std::string& key) {
  const orx::json::Value& member = orx::findMember(object, key);
  if (member.type() != orx::json::Type::Array) return false;
  std::vector<double> values;
  for (const orx::json::Value& v : member.getArray()) {
    const orx::json::Type t = v.type();
    // Integers count as numbers. Any other element type refuses the whole array before anything
    // changes.
    if (t != orx::json::Type::Real && t != orx::json::Type::Int) return false;
    values.push_back(v.getReal());
  }
  return setStoredPoints(values);
}

bool OrxCurves::setStoredPoints(const std::vector<double>& values) {
  const orx::CurveFrame pad = padFrame();
  // orx::storedCurvePoints validates and maps the values, given both the user range and the pad's
  // shown range; an empty result means the input is refused.
  const auto loaded = orx::storedCurvePoints(values, {userXmin, userYmin, userXmax, userYmax},
                                             {pad.xmin, pad.ymin, pad.xmax, pad.ymax},
                                             maxStoredPoints);
  if (!loaded) return false;
  std::vector<TMarker> points;
  for (const auto& [x, y] : *loaded) points.push_back(pointMarker(x, y));
  setPoints(points, true);
  return true;
}

bool OrxCurves::pointerInPlotArea() const {
  // The area is widened by 3 pixels on the left and top and 4 on the right and bottom. For
  // example, a plot at x 10 that is 100 wide accepts x from 7 through 113.
  const int left = plotX() - 3, top = plotY() - 3;
  const int right = left + GetWw() + 7, bottom = top + GetWh() + 7;
  const int ex = Fl::event_x(), ey = Fl::event_y();
  return ex >= left && ex < right && ey >= top && ey < bottom;
}

void OrxCurves::draw() {
  // The label and box are repainted only for damage other than child damage.
  if (damage() & ~FL_DAMAGE_CHILD) {
    draw_label();
    draw_box();
  }
  preparePad();
  if (IsEmpty()) return;
  if (showAxis) valueAxis.Paint(*this);
  if (spline) orx::paintSpline(*this, *spline);
  for (int i = 0; i < int(controlPoints.size()); ++i)
    if (!draggedOut(i)) controlPoints[i].Paint(*this);
  if (!fixedEnds) {
    const TMarker& first = controlPoints.front();
    const TMarker& last = controlPoints.back();
    fl_color(FL_BLACK);
    // Pad pixels are relative to the plot area, so adding plotX and plotY turns them into window
    // coordinates.
    const int firstRow = plotY() + YtoPixel(YtoPad(first.GetY()));
    const int lastRow = plotY() + YtoPixel(YtoPad(last.GetY()));
    fl_line(plotX(), firstRow, plotX() + XtoPixel(XtoPad(first.GetX())), firstRow);
    // With free ends, flat lines run from the plot's left edge to the first point and from the
    // last point to the plot's right edge.
    fl_line(plotX() + XtoPixel(XtoPad(last.GetX())), lastRow, x() + w() - rightMargin(), lastRow);
  }
}

int OrxCurves::handlePush(double x, double y) {
  const int n = int(controlPoints.size());
  if (selected < 0) {
    // With nothing selected, a press at or left of the first point's x does nothing.
    if (x <= controlPoints.front().GetX()) return 1;
    int q = 1;
    while (q < n && x > controlPoints[q].GetX()) ++q;
    // A press past the last point inserts nothing; it only rebuilds the curve and reports the
    // edit.
    if (q == n) {
      rebuildSpline();
      orx::emitWidgetSignal(signal_edited, this);
      return 1;
    }
    // A press at exactly a point's x moves that point's y instead of adding a second point at the
    // same x.
    if (controlPoints[q].GetX() == x) {
      controlPoints[q].SetY(y);
      selected = q;
    } else {
      insertPoint(q, x, y);
    }
    controlPoints[selected].SetMarkerStyle(hoverStyle);
  } else if (!fixedEnds || isMiddle(selected)) {
    controlPoints[selected].SetX(x);
    controlPoints[selected].SetY(y);
  }
  rebuildSpline();
  orx::emitWidgetSignal(signal_edited, this);
  return 1;
}

int OrxCurves::handleDrag(double x, double y) {
  if (selected < 0) return 1;
  const int n = int(controlPoints.size());
  TMarker& p = controlPoints[selected];
  // The neighbours' x values bound the drag, so points stay strictly ordered by x. An end's outer
  // bound lies 1 beyond the pad's range, so the clamped pointer can reach the pad's edge.
  const double lower = selected > 0 ? controlPoints[selected - 1].GetX() : PadtoX(GetX1()) - 1.0;
  const double upper =
      selected < n - 1 ? controlPoints[selected + 1].GetX() : PadtoX(GetX2()) + 1.0;
  const bool keepX = fixedEnds && !isMiddle(selected);
  // Outside the bounds x stays put while y still follows the pointer.
  if (!keepX && lower < x && x < upper) p.SetX(x);
  p.SetY(y);
  rebuildSpline();
  orx::emitWidgetSignal(signal_edited, this);
  return 1;
}

// Marks the point within 9 pixels of the pointer's column (the first one found while none
// is selected) and unmarks the points farther away.
int OrxCurves::handleMove(int px) {
  int remembered = -1;
  for (int i = 0; i < int(controlPoints.size()); ++i) {
    TMarker& p = controlPoints[i];
    const int column = XtoPixel(XtoPad(p.GetX()));
    if (std::abs(column - px) >= 10) {
      if (p.GetMarkerStyle() == hoverStyle) {
        p.SetMarkerStyle(pointStyle);
        remembered = i;
      }
    } else if (p.GetMarkerStyle() == pointStyle && selected < 0 && remembered < 0) {
      p.SetMarkerStyle(hoverStyle);
      remembered = i;
    }
  }
  if (remembered >= 0) {
    // When the point just unmarked was the selected one, the selection clears; otherwise the newly
    // marked point becomes selected.
    selected = remembered == selected ? -1 : remembered;
    redraw();
    signal_changed.emit();
    signal_hover.emit();
  }
  return 1;
}

int OrxCurves::handle(int event) {
  // The base widget handles the event first, and only events it leaves unused reach the editor.
  if (Orx_Widget::handle(event)) return 1;
  Fl_TPad::handle(event);
  const int px = Fl::event_x() - plotX(), py = Fl::event_y() - plotY();
  // The pointer is converted to user values and clamped to the pad's shown range, so a press or
  // drag outside never places a point beyond it.
  const double x = std::clamp(PadtoX(PixeltoX(px)), PadtoX(GetX1()), PadtoX(GetX2()));
  const double y = std::clamp(PadtoY(PixeltoY(py)), PadtoY(GetY1()), PadtoY(GetY2()));
  if (Fl_Window* win = window())
    win->cursor(pointerInPlotArea() ? FL_CURSOR_CROSS : FL_CURSOR_DEFAULT, FL_BLACK, FL_WHITE);
  switch (event) {
    case FL_PUSH: return handlePush(x, y);
    case FL_DRAG: return handleDrag(x, y);
    case FL_RELEASE:
      // Releasing a middle point outside the plot area deletes it; end points are never deleted
      // this way.
      if (selected >= 0 && isMiddle(selected) && !pointerInPlotArea()) {
        controlPoints.erase(controlPoints.begin() + selected);
        selected = -1;
        rebuildSpline();
        orx::emitWidgetSignal(signal_edited, this);
      }
      // Any release counts as an edit, so preset() reports 0 afterwards.
      presetType = 0;
      return 1;
    case FL_ENTER: return 1;
    case FL_LEAVE:
      // Leaving the widget unmarks and deselects the point without rebuilding the spline.
      if (selected >= 0) {
        controlPoints[selected].SetMarkerStyle(pointStyle);
        selected = -1;
        redraw();
        signal_changed.emit();
      }
      return 1;
    case FL_MOVE: return handleMove(px);
    default: return 0;
  }
}
