// One run of the progress display tied to a scope, so that the bar is emptied when the
// operation ends, also when an exception leaves it. Runs are reported to the shared bar
// (orx::Progress::instance) unless another report is installed, as tests do.
#pragma once

namespace orx {

// Receives the runs of progress scopes; start, step and finish come from any thread.
class ProgressReport {
 public:
  virtual ~ProgressReport() = default;
  virtual void start(int units) = 0;
  virtual void step() = 0;
  virtual void finish() = 0;
};

// Installs `report` for the scopes made from now on and returns the one it replaces; null
// stands for the shared bar, which is also the default.
ProgressReport* setProgressReport(ProgressReport* report);

// Starts the report on construction with `units` steps of one unit each (the bar fills in
// min(units, 10) ticks, under the label the caller set); finishes it on destruction.
class ProgressScope {
 public:
  explicit ProgressScope(int units);
  ~ProgressScope();
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;
  void step();

 private:
  ProgressReport& report;
};

}  // namespace orx
