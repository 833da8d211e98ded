#include "toolkit/JobQueue.h"

namespace orx {

JobQueue jobQueue;

void JobQueue::push(const sigc::signal<void, json::Array&>& signal,
                    const json::Array& arguments) {
  // A copy of the signal would share its slot list, whose counts are not guarded, with the
  // worker; copied slots share nothing.
  BackgroundJob job{{}, arguments};
  for (const auto& slot : signal.slots()) job.signal.connect(slot);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopped_) return;
    jobs_.push_back(std::move(job));
  }
  changed_.notify_all();
}

// Waits for the next job. Returns false when the worker is to leave.
bool JobQueue::takeFront(BackgroundJob& job) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return stopped_ || !jobs_.empty() || leaveWhenEmpty_; });
  if (stopped_ || jobs_.empty()) return false;
  job = std::move(jobs_.front());
  jobs_.pop_front();
  running_ = true;
  return true;
}

void JobQueue::leaveWhenEmpty(bool leave) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    leaveWhenEmpty_ = leave;
  }
  changed_.notify_all();
}

void JobQueue::runWorker() {
  for (;;) {
    {
      BackgroundJob job;
      if (!takeFront(job)) return;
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

bool JobQueue::closing() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return leaveWhenEmpty_ || stopped_;
}

}  // namespace orx
