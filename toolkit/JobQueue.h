// The queue of background jobs that the main loop's second thread works through: the
// project manager's thumbnail and metadata work for newly added images. Unlike a
// background task, a job runs beside the windows without blocking any input.
#pragma once
#include <sigc++/signal.h>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "base/json.h"

namespace orx {

// One queued unit of work; the queue owns it until the worker has run it.
struct BackgroundJob {
  sigc::signal<void, json::Array&> signal;  // the producer's slots, copied into a list of its own
  json::Array arguments;                    // passed by reference to every slot
};

// Jobs run one at a time, strictly in push order, on the thread in runWorker. The
// queue's own lock is never held while a job runs.
class JobQueue {
 public:
  JobQueue() = default;
  JobQueue(const JobQueue&) = delete;
  JobQueue& operator=(const JobQueue&) = delete;

  // Copies the slots and the arguments into a new job at the back; the thread that owns
  // `signal`. Ignored once stop() was called.
  void push(const sigc::signal<void, json::Array&>& signal, const json::Array& arguments);

  // The worker's loop: runs jobs until stop() is called, or until leaveWhenEmpty(true) was
  // called and the queue is empty. A job pushed while the worker waits starts at once.
  void runWorker();
  // Whether the worker leaves once the queue is empty; any thread. The worker is woken.
  void leaveWhenEmpty(bool leave);

  // Drops the queued jobs unrun, waits until the running one (if any) has finished and
  // makes the worker leave. The caller must not hold a lock that a job's slots take.
  void stop();

  bool empty() const;
  // Whether the worker is to leave (leaveWhenEmpty(true) or stop()): no GUI loop is left to
  // take what a job posts back, so a job whose work only counts once taken ends early.
  bool closing() const;

 private:
  bool takeFront(BackgroundJob& job);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<BackgroundJob> jobs_;
  bool running_ = false;
  bool stopped_ = false;
  bool leaveWhenEmpty_ = false;
};

// The process's queue: the project manager pushes on the GUI thread, the main loop's worker
// runs the jobs.
extern JobQueue jobQueue;

}  // namespace orx
