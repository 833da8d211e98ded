// The histogram widget: an EV histogram shown as its own bar chart (one bar per pixel column,
// square-root heights, over an EV or a linear axis, with two highlight bands) or, in
// plotting mode, as a normalised copy painted with frame and axes.
#pragma once
#include <memory>

#include <FL/Enumerations.H>

#include "plot/Fl_TPad.h"
#include "plot/TH1D.h"

class Orx_Histogram;

// Owners set the public fields directly and call redraw (or setRange). Ranges and bands are
// in EV; the offset is added to the range and to both bands before drawing. The bars fill
// the inner area of the widget's box. GUI thread only; owners that refill the source on a
// worker thread redraw after the job.
class Orx_Histogram_Display : public Fl_TPad {
public:
  Orx_Histogram_Display(int X, int Y, int W, int H, const char* L = nullptr);
  ~Orx_Histogram_Display() override;

  // Stores the range and, in plotting mode, rebuilds the plot copy: (width / 2) bins over
  // [min, max] collecting the source's bins by their centres, scaled so that the largest bin
  // is 1 (an all-empty source stays all 0). Ignored without a source.
  void setRange(double min, double max);
  void draw() override;

  // The plot copy of plotting mode, or null.
  const TH1D* plotCopy() const { return plot.get(); }

  Orx_Histogram* source = nullptr;  // shown, not owned; nothing is drawn without it
  double evMin = 0.0;
  double evMax = 1.0;
  double evOffset = 0.0;
  bool band1 = false;  // full-height band
  double band1Low = 0.0;
  double band1High = 0.0;
  bool band2 = false;  // 2-pixel strip at the bottom; lifts the bars by 4 pixels
  double band2Low = 0.0;
  double band2High = 0.0;
  Fl_Color barColor = 136;
  int axisMode = 1;      // 1 EV axis, any other value linear (2 to the EV)
  int plottingMode = 0;  // 0 own bars, 1 painted plot copy

private:
  struct Inner {
    int x, y, w, h, bottom;
  };
  Inner inner() const;
  void drawBands(const Inner& in) const;
  void drawEvBars(const Inner& in) const;
  void drawLinearBars(const Inner& in) const;

  std::unique_ptr<TH1D> plot;
};
