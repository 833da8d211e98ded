// The plot widget: a toolkit widget that hosts one pad, so plot objects paint into it and
// its pad converts between user values and the widget's pixels. Base of the histogram
// widget and the curve editor; a plain one hosts a graph.
#pragma once
#include "plot/TPad.h"
#include "toolkit/Orx_Widget.h"

// The plot area is the widget's box less four margins in pixels (all 0 when built); the
// pad's pixel size is the plot area's size at the last preparation, event or resize, and 0
// on a side where the margins take more than the widget. Subclasses paint in draw() after
// preparePad(), and ask Fl_TPad::handle first in their handler. GUI thread only.
class Fl_TPad : public Orx_Widget, public TPad {
public:
  // The pad's name and title are the label; the new pad is the calling thread's current pad.
  Fl_TPad(int X, int Y, int W, int H, const char* L = nullptr);
  // A widget that is the back end's target leaves it without one.
  ~Fl_TPad() override;

  // Stored only; the next preparation, event or resize applies them.
  void setMargins(int top, int right, int bottom, int left);
  int topMargin() const { return marginTop; }
  int rightMargin() const { return marginRight; }
  int bottomMargin() const { return marginBottom; }
  int leftMargin() const { return marginLeft; }
  // Window coordinates of the plot area's top-left corner.
  int plotX() const { return x() + marginLeft; }
  int plotY() const { return y() + marginTop; }

  // Makes this pad current, sizes it to the plot area and makes this widget the target of
  // the drawing back end, active as the widget is.
  void preparePad();

  void draw() override {}
  // Current pad and plot-area size as in preparePad; the event is not used (0).
  int handle(int event) override;
  void resize(int X, int Y, int W, int H) override;

  // Makes this pad current before setting the range.
  void Range(double x1, double y1, double x2, double y2) override;
  // Schedules a redraw of the widget.
  void Update() override { redraw(); }

private:
  void fitPad();

  int marginTop = 0;
  int marginRight = 0;
  int marginBottom = 0;
  int marginLeft = 0;
};
