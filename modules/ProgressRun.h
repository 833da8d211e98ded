// The shared progress bar set up for one run of engine work: the label, total and ticks
// every module task gives it, the work's reports turned into steps, and the bar emptied when
// the run's scope ends (also when an exception leaves it).
#pragma once
#include <string>

#include "base/workReport.h"

namespace orx {

class Progress;

// Lives on the thread that runs the work.
class ProgressRun final : public WorkReport {
 public:
  // `label` already translated; the bar fills in `ticks` steps over `total` units.
  ProgressRun(const std::string& label, double total, double ticks);
  ~ProgressRun() override;
  ProgressRun(const ProgressRun&) = delete;
  ProgressRun& operator=(const ProgressRun&) = delete;

  void advance(double units) override;
  // Lowers the total, never below 0.
  void shrink(double units) override;

 private:
  Progress* progress;
};

}  // namespace orx
