// How many threads the image kernels use, and the one driver for row-parallel work whose
// per-thread partial results are merged in thread order (the same result for any count).
#pragma once
#include <omp.h>

#include <cstddef>
#include <vector>

namespace orx {

// Threads for parallel regions: the processor count, at least 2.
int workerThreadCount();
// Tests pin the count (tile sizes depend on it); 0 restores the processor count.
void setWorkerThreadCount(int count);
// Lets a team opened inside another team on the calling thread have threads of its own.
// The parallel runtime keeps this setting per thread and a new thread starts without it,
// so every thread that runs image kernels (the GUI thread, a task's job thread, the main
// loop's job worker) calls it first.
void allowNestedTeams();

// Runs body() once on every thread of a team of `threads`; body must not throw. For passes
// that share work out inside the team themselves (omp for, tiles).
template <class Body>
void inTeam(int threads, Body&& body) {
#pragma omp parallel num_threads(threads)
  body();
}

// Calls rowJob(y, partial) for every row y in [0, rows) on orx::workerThreadCount threads and
// returns one Partial per thread, each starting as a copy of `start`, in thread order. Each
// thread takes one contiguous block of rows, the blocks in thread order, so that merging the
// partials in the order returned gives what one thread scanning every row would.
template <class Partial, class RowJob>
std::vector<Partial> rowsInParallel(int rows, const Partial& start, RowJob&& rowJob) {
  const int threads = workerThreadCount();
  std::vector<Partial> partials(static_cast<std::size_t>(threads), start);
#pragma omp parallel num_threads(threads)
  {
    Partial& mine = partials[static_cast<std::size_t>(omp_get_thread_num())];
#pragma omp for schedule(static)
    for (int y = 0; y < rows; ++y) rowJob(y, mine);
  }
  return partials;
}

// The same with default-made partials.
template <class Partial, class RowJob>
std::vector<Partial> rowsInParallel(int rows, RowJob&& rowJob) {
  return rowsInParallel(rows, Partial(), rowJob);
}

}  // namespace orx
