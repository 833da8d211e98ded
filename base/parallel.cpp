#include "base/parallel.h"

#include <omp.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

namespace orx {

namespace {
std::atomic<int> workerCountOverride{0};
// A thread of sideBySide: its share of the workers; 0 elsewhere.
thread_local int workerShare = 0;

// Takes the next job of a sideBySide run until none is left or one failed.
void takeJobs(int count, std::atomic<int>& next, TeamFailure& failure,
              const std::function<void(int)>& job) {
  for (int i = next++; i < count && !failure.stopped(); i = next++) failure.run([&] { job(i); });
}

}  // namespace

int workerThreadCount() {
  if (workerShare > 0) return workerShare;
  const int pinned = workerCountOverride.load();
  if (pinned > 0) return pinned;
  const int n = omp_get_num_procs();
  return n < 2 ? 2 : n;
}

void setWorkerThreadCount(int count) { workerCountOverride = count > 0 ? count : 0; }

void sideBySide(int count, const std::function<void(int)>& job) {
  const int workers = workerThreadCount();
  const int threads = std::min(count, workers);
  std::atomic<int> next{0};
  TeamFailure failure;
  if (threads <= 1) {
    takeJobs(count, next, failure, job);
    failure.rethrow();
    return;
  }
  std::vector<std::thread> team;
  for (int t = 0; t < threads; ++t) {
    const int share = workers / threads + (t < workers % threads);
    try {
      team.emplace_back([&, share] {
        workerShare = share;
        allowNestedTeams();
        takeJobs(count, next, failure, job);
      });
    } catch (const std::system_error&) {
      break;  // the threads already started, or this one, take the remaining jobs
    }
  }
  if (team.empty()) takeJobs(count, next, failure, job);
  for (std::thread& thread : team) thread.join();
  failure.rethrow();
}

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
