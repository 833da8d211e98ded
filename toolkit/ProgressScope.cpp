/*
 * Sends each scope's start, step and finish to the report installed through an atomic pointer.
 * When none is installed, they go to one that sets the shared bar to one unit per step and
 * min(units, 10) ticks.
 */
#include "toolkit/ProgressScope.h"

#include "toolkit/Progress.h"

#include <algorithm>
#include <atomic>

namespace {

class SharedBarReport : public orx::ProgressReport {
 public:
  void start(int units) override {
    orx::Progress* progress = orx::Progress::instance();
    progress->total = units;
    progress->ticks = std::min(units, 10);
    progress->step_size = 1;
    progress->start();
  }
  void step() override { orx::Progress::instance()->step(); }
  void finish() override { orx::Progress::instance()->finish(); }
};

SharedBarReport sharedBar;
std::atomic<orx::ProgressReport*> installed{nullptr};

orx::ProgressReport& currentReport() {
  orx::ProgressReport* r = installed.load();
  return r ? *r : sharedBar;
}

}  // namespace

orx::ProgressReport* orx::setProgressReport(ProgressReport* report) {
  return installed.exchange(report);
}

// The report is chosen once here, so a later setProgressReport leaves this scope finishing on the
// report it started.
orx::ProgressScope::ProgressScope(int units) : report(currentReport()) { report.start(units); }

orx::ProgressScope::~ProgressScope() { report.finish(); }

void orx::ProgressScope::step() { report.step(); }
