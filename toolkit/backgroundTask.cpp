#include "toolkit/backgroundTask.h"

#include <FL/Fl.H>
#include <FL/Fl_Widget.H>
#include <pthread.h>

#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "base/i18n.h"
#include "base/parallel.h"
#include "toolkit/Dialogs.h"

std::atomic<int> taskState{taskIdle};
std::atomic<bool> rerunAllowed{true};
Fl_Widget* emittingRoot = nullptr;
std::atomic<bool> closeRequested{false};
std::set<Fl_Widget*> redrawAfterTask;
sigc::signal<void> signal_idle;
sigc::signal<void> signal_task_ended;
int mouseButtonDown = 0;
std::atomic<bool> outOfMemory{false};
sigc::signal<void> signal_out_of_memory;

namespace {

constexpr double guiWaitSeconds = 1.0;  // the longest the GUI side goes without checking

// Runs inside every Fl::wait, just before it waits for events.
void emitIdle(void*) {
  if (mouseButtonDown == 0 && taskState.load() == taskIdle) signal_idle.emit();
}

// Every event passes here: the mouse-button mark brackets the toolkit's own dispatch.
int dispatchEvent(int event, Fl_Window* window) {
  if (event == FL_PUSH) mouseButtonDown = 1;
  const int used = Fl::handle_(event, window);
  if (event == FL_RELEASE) mouseButtonDown = 0;
  return used;
}

// The idle signal and the mouse-button mark are part of the toolkit's wait and dispatch
// for the whole run, modal dialogs included.
struct LoopHooks {
  LoopHooks() {
    Fl::add_check(emitIdle);
    Fl::event_dispatch(dispatchEvent);
  }
} loopHooks;

// One task's job side: runs the job until no re-run is pending. Returns the text of an
// exception that escaped the job, none when none did.
std::optional<std::string> runJob(const orx::Job& job) {
  try {
    for (;;) {
      if (!job.empty() && !job.blocked()) job();
      int rerun = taskRerunPending;
      // A close request that arrived during the run stops the task instead of re-running it.
      if (closeRequested.load() && taskState.compare_exchange_strong(rerun, taskRunning))
        closeRequested = false;
      if (taskState.fetch_sub(1) == taskRunning) return std::nullopt;
    }
  } catch (const std::exception& e) {
    taskState = taskIdle;
    return std::string(e.what());
  } catch (...) {
    taskState = taskIdle;
    return std::string(_("unknown error"));
  }
}

// The thread that runs every task's job, made at the first task and kept for the life of the
// process: a thread made per task would also make a fresh pool of the parallel runtime's
// workers, and fresh thread-local tables, for every task. Tasks run one at a time, so it
// holds at most one piece of work. Never destroyed; when the process ends with the thread
// idle, the thread ends first, so that the runtime can end the workers it made for it.
class JobThread {
 public:
  // Runs `work` on the thread; false when the thread cannot be started.
  bool run(std::function<void()> work) {
    std::unique_lock<std::mutex> hold(lock_);
    if (!thread_.joinable()) {
      try {
        thread_ = std::thread([this] { serve(); });
      } catch (const std::system_error&) {
        return false;
      }
      static const bool endsAtExit = std::atexit([] { current->endIfIdle(); }) == 0;
      (void)endsAtExit;
    }
    work_ = std::move(work);
    busy_ = true;
    wake_.notify_one();
    return true;
  }

  // Waits until the work given last has returned and been released, as joining a thread
  // made for it would.
  void finish() {
    std::unique_lock<std::mutex> hold(lock_);
    done_.wait(hold, [this] { return !busy_; });
  }

  // Ends the thread unless it is running work (a job that ends the process, or one that the
  // process ends without waiting for): joining that could wait for ever.
  void endIfIdle() {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      if (!thread_.joinable() || busy_ || thread_.get_id() == std::this_thread::get_id()) return;
      ending_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  static JobThread& instance() {
    static const bool forkHandled = [] {
      // A child made by fork() has none of the parent's threads: it makes its own.
      pthread_atfork(nullptr, nullptr, [] { current = new JobThread; });
      return true;
    }();
    (void)forkHandled;
    return *current;
  }

 private:
  void serve() {
    orx::allowNestedTeams();
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      wake_.wait(hold, [this] { return bool(work_) || ending_; });
      if (ending_) return;
      std::function<void()> work = std::move(work_);
      work_ = nullptr;
      hold.unlock();
      work();
      work = nullptr;
      hold.lock();
      busy_ = false;
      done_.notify_all();
    }
  }

  static JobThread* current;
  std::mutex lock_;
  std::condition_variable wake_, done_;
  std::function<void()> work_;
  std::thread thread_;
  bool busy_ = false;
  bool ending_ = false;
};

JobThread* JobThread::current = new JobThread;

// The GUI side: dispatches events until the job side is done.
void dispatchUntilDone(const std::atomic<bool>& done) {
  do {
    Fl::wait(guiWaitSeconds);
    if (outOfMemory.load()) {
      emittingRoot = nullptr;
      taskState = taskIdle;
      signal_out_of_memory.emit();
    }
  } while (!done.load());
}

}  // namespace

void orx::runTask(Job job) {
  int idle = taskIdle;
  if (!taskState.compare_exchange_strong(idle, taskRunning)) return;
  std::atomic<bool> done{false};
  std::optional<std::string> failure;
  JobThread& jobThread = JobThread::instance();
  if (jobThread.run([&] {
        failure = runJob(job);
        done = true;
        Fl::awake();
      })) {
    dispatchUntilDone(done);
    jobThread.finish();
  } else {
    // Without a second thread the job runs here, with the windows frozen meanwhile.
    failure = runJob(job);
  }
  for (Fl_Widget* widget : redrawAfterTask) widget->redraw();
  if (failure)
    orx::alert(std::string(_("A background task stopped because of an error:\n")) + *failure);
  if (taskState.load() == taskIdle) signal_task_ended.emit();
}

void orx::runInBackground(Job job) {
  runTask(std::move(job));
}

void orx::runInBackgroundNoRerun(Job job) {
  if (taskState.load() != taskIdle) return;
  rerunAllowed = false;
  runTask(std::move(job));
  rerunAllowed = true;
}

bool orx::isRerunRequested() {
  return taskState.load() == taskRerunPending;
}

bool orx::requestRerun() {
  int running = taskRunning;
  return taskState.compare_exchange_strong(running, taskRerunPending) ||
         running == taskRerunPending;
}
