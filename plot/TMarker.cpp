/*
 * Loads the marker's attributes onto the interface and paints it as one point, through
 * XtoPad/YtoPad so logarithmic pads work.
 */
#include "plot/TMarker.h"

#include "plot/TPad.h"

void TMarker::Paint(const TPad& pad) const {
  if (!gVirtualX) return;
  gVirtualX->SetMarkerColor(GetMarkerColor());
  gVirtualX->SetMarkerSize(GetMarkerSize());
  gVirtualX->SetMarkerStyle(GetMarkerStyle());
  const double x = pad.XtoPad(fX), y = pad.YtoPad(fY);
  pad.PaintPolyMarker(1, &x, &y);
}
