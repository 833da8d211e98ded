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

int processorCount() { return std::max(1, omp_get_num_procs()); }

int workerThreadCount() {
  if (workerShare > 0) return workerShare;
  const int pinned = workerCountOverride.load();
  if (pinned > 0) return pinned;
  const int n = processorCount();
  return n < 2 ? 2 : n;
}

void setWorkerThreadCount(int count) { workerCountOverride = count > 0 ? count : 0; }

void sideBySide(int count, const std::function<void(int)>& job, int smallestShare) {
  const int workers = workerThreadCount();
  const int perRound = jobsPerRound(smallestShare);
  TeamFailure failure;
  // In rounds, so that a last round of fewer jobs shares all the workers instead of leaving
  // the threads of finished jobs idle.
  for (int first = 0; first < count && !failure.stopped(); first += perRound) {
    const int end = std::min(count, first + perRound), threads = end - first;
    std::atomic<int> next{first};
    std::vector<std::thread> team;
    for (int t = 0; threads > 1 && t < threads; ++t) {
      const int share = workers / threads + (t < workers % threads);
      try {
        team.emplace_back([&, share] {
          workerShare = share;
          allowNestedTeams();
          takeJobs(end, next, failure, job);
        });
      } catch (const std::system_error&) {
        break;  // the threads already started, or this one, take the round's remaining jobs
      }
    }
    if (team.empty()) takeJobs(end, next, failure, job);
    for (std::thread& thread : team) thread.join();
  }
  failure.rethrow();
}

int jobsPerRound(int smallestShare) {
  return std::max(1, workerThreadCount() / std::max(1, smallestShare));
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
