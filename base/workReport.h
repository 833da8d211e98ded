// How engine work reports its progress without knowing the display: the caller announces the
// run's units (and shows them as it likes), the work reports what it finished.
#pragma once

namespace orx {

// Called on the thread that runs the work, never from inside a thread team.
class WorkReport {
 public:
  virtual ~WorkReport() = default;
  // `units` of the announced work are finished.
  virtual void advance(double units) = 0;
  // The run needs `units` fewer than announced (work it found it can skip).
  virtual void shrink(double units) = 0;
};

// A report that drops everything, for callers that show no progress.
class SilentReport final : public WorkReport {
 public:
  void advance(double) override {}
  void shrink(double) override {}
};

}  // namespace orx
