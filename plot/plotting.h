// Start-up and shut-down of plotting: the drawing back end that every plot widget draws
// through. Called by the program's main (and the test fixtures), on the GUI thread.
#pragma once

namespace orx {

// Installs the one drawing back end as gVirtualX; a second call keeps the first.
void initPlotting();
// Deletes the installed back end, if any; plots draw nothing afterwards.
void shutdownPlotting();

}  // namespace orx
