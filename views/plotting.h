// Stand-in for the plotting set-up until the views subsystem is built.
#pragma once

namespace orx {

void initPlotting();
void shutdownPlotting();

}  // namespace orx
