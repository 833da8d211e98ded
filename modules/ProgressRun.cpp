/*
 * Adapts the shared Progress instance to the WorkReport interface. The constructor sets up and
 * starts the bar, each advance becomes one step of the given size, and the destructor finishes the
 * bar.
 */
#include "modules/ProgressRun.h"

#include <algorithm>

#include "toolkit/Progress.h"

namespace orx {

ProgressRun::ProgressRun(const std::string& label, double total, double ticks)
    : progress(Progress::instance()) {
  progress->label = label;
  progress->total = total;
  progress->ticks = ticks;
  progress->step_size = 1;
  progress->start();
}

ProgressRun::~ProgressRun() { progress->finish(); }

void ProgressRun::advance(double units) {
  progress->step_size = units;
  progress->step();
}

void ProgressRun::shrink(double units) { progress->total = std::max(0.0, progress->total - units); }

}  // namespace orx
