#include "toolkit/ProgressScope.h"

#include "toolkit/Progress.h"

#include <algorithm>

orx::ProgressScope::ProgressScope(int units) {
  Progress* progress = Progress::instance();
  progress->total = units;
  progress->ticks = std::min(units, 10);
  progress->step_size = 1;
  progress->start();
}

orx::ProgressScope::~ProgressScope() { Progress::instance()->finish(); }

void orx::ProgressScope::step() { Progress::instance()->step(); }
