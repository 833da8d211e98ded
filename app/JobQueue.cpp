#include "JobQueue.h"

#include <chrono>

namespace orx {

void JobQueue::push(const sigc::signal<void, json::Array&>& signal,
                    const json::Array& arguments) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopped_) return;
    jobs_.push_back(BackgroundJob{signal, arguments});
  }
  changed_.notify_all();
}

// Waits for the next job. Returns false when the worker is to leave. The wait wakes
// every 10 ms as well, since `leaveWhenEmpty` is set without notifying this queue.
bool JobQueue::takeFront(BackgroundJob& job, const std::atomic<bool>& leaveWhenEmpty) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (stopped_) return false;
    if (!jobs_.empty()) break;
    if (leaveWhenEmpty) return false;
    changed_.wait_for(lock, std::chrono::milliseconds(10));
  }
  job = std::move(jobs_.front());
  jobs_.pop_front();
  running_ = true;
  return true;
}

void JobQueue::runWorker(const std::atomic<bool>& leaveWhenEmpty) {
  for (;;) {
    {
      BackgroundJob job;
      if (!takeFront(job, leaveWhenEmpty)) return;
      job.signal.emit(job.arguments);
    }  // the arguments go first, then the signal
    {
      std::lock_guard<std::mutex> lock(mutex_);
      running_ = false;
    }
    changed_.notify_all();
  }
}

void JobQueue::stop() {
  std::deque<BackgroundJob> dropped;
  std::unique_lock<std::mutex> lock(mutex_);
  stopped_ = true;
  dropped.swap(jobs_);
  changed_.notify_all();
  changed_.wait(lock, [this] { return !running_; });
}

bool JobQueue::empty() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return jobs_.empty();
}

}  // namespace orx
