#include "base/parallel.h"

#include <omp.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>

namespace orx {

namespace {
std::atomic<int> workerCountOverride{0};
}  // namespace

int workerThreadCount() {
  const int pinned = workerCountOverride.load();
  if (pinned > 0) return pinned;
  const int n = omp_get_num_procs();
  return n < 2 ? 2 : n;
}

void setWorkerThreadCount(int count) { workerCountOverride = count > 0 ? count : 0; }

void TeamFailure::record(std::exception_ptr e) noexcept {
#pragma omp critical(orxTeamFailure)
  if (!first) first = e;
  failed = true;
}

void allowNestedTeams() {
  if (omp_get_max_active_levels() < omp_get_supported_active_levels())
    omp_set_max_active_levels(omp_get_supported_active_levels());
}

void startWithPassiveWait(char** argv) {
  if (getenv("OMP_WAIT_POLICY") || setenv("OMP_WAIT_POLICY", "passive", 0) != 0) return;
  execv("/proc/self/exe", argv);
}

}  // namespace orx
