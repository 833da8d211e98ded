/*
 * Defines the plotting set-up and shutdown calls; both currently do nothing.
 */
#include "views/plotting.h"

namespace orx {

void initPlotting() {}
void shutdownPlotting() {}

}  // namespace orx
