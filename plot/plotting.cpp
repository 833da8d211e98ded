/*
 * Creates and deletes the single TGFltk back end held in gVirtualX.
 */
#include "plot/plotting.h"

#include "plot/TGFltk.h"

void orx::initPlotting() {
  if (!gVirtualX) gVirtualX = new TGFltk;
}

void orx::shutdownPlotting() {
  delete gVirtualX;
  // Resetting to null makes later painters return without drawing and lets initPlotting install a
  // new back end.
  gVirtualX = nullptr;
}
