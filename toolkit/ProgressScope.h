// One run of the progress display (orx::Progress::instance) tied to a scope, so that the bar
// is emptied when the operation ends, also when an exception leaves it.
#pragma once

namespace orx {

// Starts the bar on construction with `units` steps of one unit each, filling in
// min(units, 10) ticks, under the label the caller set; finishes it on destruction.
class ProgressScope {
 public:
  explicit ProgressScope(int units);
  ~ProgressScope();
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;
  void step();
};

}  // namespace orx
