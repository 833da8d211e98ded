// A marker: one point of a plot with marker attributes; the curve editor's control points.
#pragma once
#include "plot/TAttributes.h"

class TPad;

// x and y are user values (not log10 on a logarithmic pad).
class TMarker : public TAttMarker {
public:
  TMarker(double x = 0.0, double y = 0.0, int style = 1) : fX(x), fY(y) { markerStyle = style; }

  double GetX() const { return fX; }
  double GetY() const { return fY; }
  void SetX(double x) { fX = x; }
  void SetY(double y) { fY = y; }

  // Draws the marker with its colour, style and size (nothing without a back end).
  void Paint(const TPad& pad) const;

private:
  double fX;
  double fY;
};
