// The curve editor: control points (markers) joined by a spline, edited with the mouse. Every
// weighting, frequency and tone curve of the panels is one; owners read it by evaluating it
// or sampling it into a histogram, and set it from presets or stored points.
#pragma once
#include <sigc++/signal.h>

#include <memory>
#include <string>
#include <vector>

#include "base/curveFrame.h"
#include "base/json.h"
#include "plot/Fl_TPad.h"
#include "plot/TGaxis.h"
#include "plot/TMarker.h"

class TH1D;
class TSpline;

// Two ranges: the user range is the frame of presets and stored points (given in the unit
// square and mapped onto it); the pad's range is what is shown. Points are user values,
// ordered by x; the editor's own operations keep at least two, and a middle point dragged
// out of the plot area (3 pixels of slack left and above, 4 right and below) is left out
// of the curve, the drawing and points() until it comes back or is dropped there.
//
// Spline kinds: 0 straight segments, 2 quadratic, 3 quintic, any other value cubic (flat
// beyond the pad's x range and kept inside its y range). Presets (setPreset):
//   0, 1 and any type below 0 or above 14: (0, 1) (1, 1), cubic: constant 1
//   2: (0, 0) (1, 1), cubic: identity
//   3, 6, 9, 12: (0, 0) (p, 1) (1, 0) with p = 0.5, 0.2, 0.05, 0.01, segments: triangles
//   4, 7, 10, 13: (0, 0) (1, 1), segments;  5, 8, 11, 14: (0, 1) (1, 0), segments
// Stored form (savePoints, loadPoints): a flat JSON array of reals x0, y0, x1, y1, ...
// normalised to the user range.
//
// Threads: widgets and points belong to the GUI thread. eval and fillHistogram may run on a
// worker thread: the spline is built, deleted and sampled under the toolkit lock.
class OrxCurves : public Fl_TPad {
public:
  // Preset 1 over the user range 0..1 x 0..1, fixed ends on, axis hidden.
  OrxCurves(int X, int Y, int W, int H, const char* L = nullptr);
  ~OrxCurves() override;

  sigc::signal<void> signal_hover;                // the hovered point changed
  sigc::signal<void, Fl_Widget*> signal_edited;   // the user changed the points (guarded)
  sigc::signal<void> signal_changed;              // after every rebuild and hover marking

  // The curve's value at x (user units).
  double eval(double x) const;
  // Bins 1..n get the curve at their centres; the under- and overflow cell repeat bins 1, n.
  void fillHistogram(TH1D& histogram) const;

  void setSplineKind(int kind);
  int splineKind() const { return kind; }
  // Maps the points from the old user range onto the new one, shows x from the first to
  // the last point and y over at least the points' ends, and moves the axis along.
  void setUserRange(double xmin, double ymin, double xmax, double ymax);
  // Maps the points from the pad's range onto the given one and shows at least it; no rebuild.
  void setRange(double xmin, double ymin, double xmax, double ymax);
  void setXRange(double min, double max);
  void setYRange(double min, double max);
  // Inserts a point (style 25, size 0.8) before the position and selects it; no rebuild.
  void insertPoint(int position, double x, double y);
  void rebuildSpline();

  // Replaces the points by a preset (see above) over the user range; nothing selected.
  void setPreset(int type);
  // The preset that built the points; 0 after an edit or setPoints.
  int preset() const { return presetType; }
  // A copy of the points less a middle point being dragged out; with normalise mapped from
  // the user range onto the unit square.
  std::vector<TMarker> points(bool normalise) const;
  // Replaces the points (with denormalise mapped from the unit square onto the user range)
  // and shows them; preset 0. Fewer than two points are refused (nothing changes).
  void setPoints(const std::vector<TMarker>& newPoints, bool denormalise);
  // Appends member `key` to the object: points(true) as x, y reals.
  void savePoints(orx::json::Object& object, const std::string& key) const;
  // Reads member `key` of the object (stored form above) into the points. Outside input:
  // only an array of 2 to maxStoredPoints pairs of finite numbers is taken, each clamped to
  // the user range (0..1 stored), with strictly ascending x after clamping; otherwise (or
  // without the member) the curve stays and the result is false.
  bool loadPoints(const orx::json::Object& object, const std::string& key);
  // The same as plain values: the flat list savePoints writes, and the list loadPoints takes
  // (with its rules; false and no change when refused).
  std::vector<double> storedPoints() const;
  bool setStoredPoints(const std::vector<double>& values);
  static constexpr std::size_t maxStoredPoints = orx::maxStoredCurvePoints;

  // The selected (hovered or dragged) point, -1 for none.
  int selectedPoint() const { return selected; }
  const TGaxis& axis() const { return valueAxis; }

  void draw() override;
  int handle(int event) override;

  bool fixedEnds = true;  // the end points keep their x
  bool showAxis = false;  // paint the value axis at the curve's right end

private:
  orx::CurvePoints pointValues() const;  // every point, a dragged-out one included
  orx::CurveFrame padFrame() const;        // the pad's range in user values
  void remapPoints(const orx::CurveFrame& from, const orx::CurveFrame& to);
  void showFrame(const orx::CurveFrame& frame);
  bool pointerInPlotArea() const;
  bool isMiddle(int i) const { return i > 0 && i < int(controlPoints.size()) - 1; }
  bool draggedOut(int i) const { return i == selected && isMiddle(i) && !pointerInPlotArea(); }
  // Pad range over the points' x and at least their ends' y, axis at the last point.
  void showPoints();
  void placeAxis(double x, double ylo, double yhi);
  int handlePush(double x, double y);
  int handleDrag(double x, double y);
  int handleMove(int px);

  std::vector<TMarker> controlPoints;
  int selected = -1;
  std::unique_ptr<TSpline> spline;
  int presetType = 0;
  int kind = 1;
  TGaxis valueAxis;
  double userXmin = 0.0;
  double userXmax = 1.0;
  double userYmin = 0.0;
  double userYmax = 1.0;
};
