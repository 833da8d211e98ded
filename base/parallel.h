// How many threads the image kernels use, and the helpers that open every OpenMP team of the
// image work: rows, tiles and strips shared out among the threads, and the driver for scans
// whose per-thread partial results are merged in thread order.
#pragma once
#include <omp.h>

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <vector>

namespace orx {

// The processors this process may run on, at least 1.
int processorCount();
// Threads for the calling thread's parallel regions: the processor count, at least 2, or, on a
// thread of orx::sideBySide, that thread's share of them.
int workerThreadCount();
// Tests pin the count (tile sizes depend on it); 0 restores the processor count.
void setWorkerThreadCount(int count);
// Lets a team opened inside another team on the calling thread have threads of its own.
// The parallel runtime keeps this setting per thread and a new thread starts without it,
// so every thread that runs image kernels (the GUI thread, a task's job thread, the main
// loop's job worker) calls it first.
void allowNestedTeams();
// Makes the worker threads of every team wait for work asleep instead of spinning, so that on
// a busy machine the threads that wait leave the processors to those that work, and the GUI
// thread never spins. The parallel runtime reads its wait policy once, while the program's
// libraries start, so when OMP_WAIT_POLICY is unset this sets it to passive and starts the
// program again in place with the same arguments (argv as main got it); a policy the user set
// is kept. Call it first in main, before any thread starts. It returns when the policy is in
// place, or when the restart failed (the program then runs with the runtime's default).
void startWithPassiveWait(char** argv);

// Rules every helper below shares:
// - Work is shared out statically: each thread takes one contiguous block of the indices, the
//   blocks in thread order, so results do not depend on the thread count.
// - Nothing should be thrown inside a team: callers check their preconditions before they call
//   a helper. Should a job throw all the same, the team's remaining jobs are skipped and the
//   first exception is raised again on the calling thread after the team, so that it reaches
//   the caller instead of ending the program.

// The first exception that escapes a job of a team, raised again after the team.
class TeamFailure {
 public:
  // Runs job() unless an earlier job failed; catches what it throws.
  template <class Job>
  void run(Job&& job) noexcept {
    if (failed.load(std::memory_order_relaxed)) return;
    try {
      job();
    } catch (...) {
      record(std::current_exception());
    }
  }
  bool stopped() const { return failed.load(std::memory_order_relaxed); }
  // Raises the recorded exception, if any; call it after the team.
  void rethrow() const {
    if (first) std::rethrow_exception(first);
  }

 private:
  void record(std::exception_ptr e) noexcept;
  std::atomic<bool> failed{false};
  std::exception_ptr first;
};

// Calls job() once on each thread of a team of `threads` threads.
template <class Job>
void inTeam(int threads, Job&& job) {
  TeamFailure failure;
#pragma omp parallel num_threads(threads)
  failure.run(job);
  failure.rethrow();
}

// Calls f(y) for every row y in [0, rows) on workerThreadCount() threads; with `parallel`
// false, on the calling thread (for work too small to pay for a team).
template <class RowJob>
void forEachRow(int rows, RowJob&& f, bool parallel = true) {
  TeamFailure failure;
#pragma omp parallel for schedule(static) num_threads(workerThreadCount()) if (parallel)
  for (int y = 0; y < rows; ++y) failure.run([&] { f(y); });
  failure.rethrow();
}

// Shares the tiles [0, count) out among a team of `threads` threads: each thread first calls
// makeWorker() once, for what it keeps from tile to tile (its views, its own levels, scratch
// memory), and then worker(tile) for each tile of its block.
template <class MakeWorker>
void forEachTile(int count, int threads, MakeWorker&& makeWorker) {
  TeamFailure failure;
#pragma omp parallel num_threads(threads)
  {
    auto worker = makeWorker();
#pragma omp for schedule(static)
    for (int tile = 0; tile < count; ++tile) failure.run([&] { worker(tile); });
  }
  failure.rethrow();
}

// Strips [0, count) on a team of at most `threads` threads, one strip after the other on each
// thread when the team is smaller than the count; worker as for forEachTile.
template <class MakeWorker>
void forEachStrip(int count, int threads, MakeWorker&& makeWorker) {
  TeamFailure failure;
#pragma omp parallel num_threads(threads)
  {
    auto worker = makeWorker();
    for (int strip = omp_get_thread_num(); strip < count; strip += omp_get_num_threads())
      failure.run([&] { worker(strip); });
  }
  failure.rethrow();
}

// Rows [0, rows) in blocks of blockRows: the team converts the rows of each block, each row
// alone (convertRow(y), dynamic schedule), while its first thread hands the previous block to
// writeBlock(b) in order and then joins the conversion. After a failure the remaining rows
// and blocks are skipped, every thread still passing every block so that the team stays
// together; the first failure is raised again after the team.
template <class WriteBlock, class ConvertRow>
void convertAndWriteBlocks(int rows, int blockRows, WriteBlock&& writeBlock,
                           ConvertRow&& convertRow) {
  const int blocks = (rows + blockRows - 1) / blockRows;
  TeamFailure failure;
#pragma omp parallel num_threads(workerThreadCount())
  for (int b = 0; b <= blocks; ++b) {
    if (omp_get_thread_num() == 0 && b > 0) failure.run([&] { writeBlock(b - 1); });
    if (b == blocks) break;
    const int end = b * blockRows + blockRows < rows ? b * blockRows + blockRows : rows;
#pragma omp for schedule(dynamic, 1)
    for (int y = b * blockRows; y < end; ++y) failure.run([&] { convertRow(y); });
  }
  failure.rethrow();
}

// Calls rowJob(y, partial) for every row y in [0, rows) on orx::workerThreadCount threads and
// returns one Partial per thread, each starting as a copy of `start`, in thread order. Each
// thread takes one contiguous block of rows, the blocks in thread order, so that merging the
// partials in the order returned gives what one thread scanning every row would.
// With `parallel` false (work too small to pay for a team) one thread scans every row into
// the first partial, and the others stay as `start`.
template <class Partial, class RowJob>
std::vector<Partial> rowsInParallel(int rows, const Partial& start, RowJob&& rowJob,
                                    bool parallel = true) {
  const int threads = workerThreadCount();
  std::vector<Partial> partials(static_cast<std::size_t>(threads), start);
  TeamFailure failure;
#pragma omp parallel num_threads(threads) if (parallel)
  {
    Partial& mine = partials[static_cast<std::size_t>(omp_get_thread_num())];
#pragma omp for schedule(static)
    for (int y = 0; y < rows; ++y) failure.run([&] { rowJob(y, mine); });
  }
  failure.rethrow();
  return partials;
}

// The same with default-made partials.
template <class Partial, class RowJob>
std::vector<Partial> rowsInParallel(int rows, RowJob&& rowJob) {
  return rowsInParallel(rows, Partial(), rowJob);
}

// Adds partial counts of rowsInParallel cell by cell into `total`, whose cells they match;
// whole counts add exactly, so the sum does not depend on how the rows were shared out.
template <class Partials, class Cells>
void addPartialCounts(const Partials& partials, Cells& total) {
  for (const auto& partial : partials)
    for (std::size_t k = 0; k < partial.size(); ++k) total[k] += partial[k];
}

// Runs job(i) once for every i in [0, count), several jobs at once when there are workers to
// spare: in index order, in rounds of as many jobs as give each at least `smallestShare`
// workers (at least one job), each job of a round on a plain thread of its own whose teams
// take its share of the workers (the shares differ by at most one and sum to the count), so
// the jobs' teams together stay within the workers. A round of one job runs on the calling
// thread with all the workers. Each job's thread
// starts as a new thread does (see allowNestedTeams); jobs should not throw, as team jobs
// should not: after a failure no further job starts, and the first exception is raised again
// on the calling thread once every started job has ended.
void sideBySide(int count, const std::function<void(int)>& job, int smallestShare = 1);
// The jobs of one sideBySide round: as many as give each at least `smallestShare` workers, at
// least one. One: sideBySide runs the jobs one after the other on the calling thread.
int jobsPerRound(int smallestShare);

// The tiles of `size` pixels that cover `extent` pixels along one axis: ceil(extent / size),
// none for an empty extent or size.
inline int tileCount(int extent, int size) {
  return extent > 0 && size > 0 ? extent / size + (extent % size != 0) : 0;
}

}  // namespace orx
