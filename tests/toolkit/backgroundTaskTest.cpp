// The background task runner, driven from the test's own event loop: the loop stays live
// during a task, re-run requests collapse into one re-run, requests during a task are
// dropped, and the idle signal and the redraws follow the task.
#include <FL/Fl_Box.H>
#include <omp.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "toolkit/Orx_Box.h"
#include "toolkit/Orx_Group.h"
#include "toolkit/Orx_Slider.h"
#include "toolkit/backgroundTask.h"
#include "toolkit/inputBlocking.h"
#include "tests/toolkit/DisplayFixture.h"
#include "tests/sanitizers.h"

namespace {

void sleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void tick(void* count) {
  ++*static_cast<std::atomic<int>*>(count);
  Fl::repeat_timeout(0.01, tick, count);
}

// What a test saw of the alert that reported a failed job.
struct SeenAlert {
  std::string text;
  bool inputFree = false;
  std::chrono::steady_clock::time_point giveUp;
};

// Timer: once the alert is up, notes its texts and whether input is free, and closes it.
void answerAlert(void* data) {
  auto* seen = static_cast<SeenAlert*>(data);
  Fl_Window* alert = Fl::modal();
  if (!alert) {
    if (std::chrono::steady_clock::now() < seen->giveUp)
      Fl::repeat_timeout(0.01, answerAlert, data);
    return;
  }
  for (int i = 0; i < alert->children(); ++i)
    if (const char* label = alert->child(i)->label()) seen->text += label;
  seen->inputFree = taskState.load() == 0;
  alert->hide();
}

}  // namespace

// The job lasts until the GUI thread's timer has fired three times: a frozen loop would
// keep it waiting.
TEST_F(ToolkitTest, EventLoopStaysLiveDuringATask) {
  show();
  std::atomic<int> ticks{0};
  Fl::add_timeout(0.01, tick, &ticks);
  bool ticked = false;
  orx::runInBackground(
      [&] { ticked = xvfb::waitOnWorker([&] { return ticks.load() >= 3; }); });
  Fl::remove_timeout(tick, &ticks);
  EXPECT_TRUE(ticked);
  EXPECT_EQ(taskState.load(), 0);
}

TEST_F(ToolkitTest, RequestDuringATaskIsDroppedAndItsJobDestroyed) {
  show();
  auto token = std::make_shared<int>(0);
  int innerRuns = 0;
  orx::runInBackground([&] {
    Fl::lock();
    orx::runInBackground([token, &innerRuns] { ++innerRuns; });
    Fl::unlock();
  });
  EXPECT_EQ(innerRuns, 0);
  EXPECT_EQ(token.use_count(), 1) << "the dropped job was destroyed";
  int runs = 0;
  orx::runInBackground([&] { ++runs; });
  EXPECT_EQ(runs, 1);
}

// A panel whose slider starts a render: three moves during the render give one re-run,
// which sees the last position.
TEST_F(ToolkitTest, ThreeRequestsFromThePanelDuringOneRunGiveOneRerun) {
  auto* panel = new Orx_Group(0, 0, 400, 100);
  panel->modal_root = true;
  auto* slider = new Orx_Slider(10, 10, 210, 20);
  slider->type(FL_HOR_SLIDER);
  slider->bounds(0, 200);
  slider->step(1);
  slider->when(FL_WHEN_CHANGED);
  panel->end();
  show();
  const int y = centreY(slider);
  push(20, y);  // brings the knob under the pointer before anything listens
  release(20, y);
  std::atomic<int> moves{0};
  std::atomic<double> setting{0};
  std::vector<double> seen;
  const auto render = [&] {
    seen.push_back(setting.load());
    if (seen.size() == 1) xvfb::waitOnWorker([&] { return moves.load() == 4; });
    EXPECT_EQ(orx::isRerunRequested(), seen.size() == 1);
  };
  slider->signal_changed.connect([&](Fl_Widget*) {
    setting = slider->value();
    ++moves;
    orx::runInBackground(render);
  });
  push(20, y);
  Fl::add_timeout(
      0.1,
      [](void* self) {  // three moves while the render runs
        auto* t = static_cast<ToolkitTest*>(self);
        t->drag(60, 20);
        t->drag(90, 20);
        t->drag(120, 20);
      },
      this);
  drag(40, y);  // the first move starts the render
  release(120, y);
  EXPECT_EQ(moves.load(), 4);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1], slider->value());
  EXPECT_EQ(emittingRoot, nullptr);
}

TEST_F(ToolkitTest, NoRerunTaskRefusesRequestsAndRestoresRerunAllowed) {
  auto* panel = new Orx_Group(0, 0, 400, 100);
  panel->modal_root = true;
  auto* box = new Orx_Box(10, 10, 50, 50);
  panel->end();
  show();
  sigc::signal<void, Fl_Widget*> changed;
  int emitted = 0;
  changed.connect([&](Fl_Widget*) { ++emitted; });
  bool allowedDuring = true;
  int runs = 0;
  orx::runInBackgroundNoRerun([&] {
    if (++runs > 1) return;
    allowedDuring = rerunAllowed.load();
    Fl::lock();
    orx::emitWidgetSignal(changed, box);  // state 1: carried out, no request
    Fl::unlock();
    EXPECT_FALSE(orx::isRerunRequested());
    orx::requestRerun();  // as the close box would
    Fl::lock();
    orx::emitWidgetSignal(changed, box);  // state 2 without re-runs: dropped
    Fl::unlock();
  });
  EXPECT_EQ(runs, 2);
  EXPECT_FALSE(allowedDuring);
  EXPECT_TRUE(rerunAllowed.load());
  EXPECT_EQ(emitted, 1);
}

TEST_F(ToolkitTest, CloseRequestStopsTheTaskWithoutRerunAndIsWithdrawn) {
  show();
  int runs = 0;
  orx::runInBackground([&] {
    ++runs;
    closeRequested = true;  // what the main window's close box does during a task
    orx::requestRerun();
    xvfb::waitOnWorker([] { return orx::isRerunRequested(); });
  });
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(closeRequested.load());
  EXPECT_EQ(taskState.load(), 0);
}

TEST_F(ToolkitTest, IdleSignalWaitsForTheTaskAndTheMouseButton) {
  auto* box = new Fl_Box(10, 10, 50, 50);
  show();
  int idles = 0;
  signal_idle.connect([&] { ++idles; });
  Fl::wait(0);
  EXPECT_EQ(idles, 1);

  // The job lasts until the GUI side has waited for events several times.
  std::atomic<int> waits{0};
  Fl::add_timeout(0.01, tick, &waits);
  orx::runInBackground([&] { xvfb::waitOnWorker([&] { return waits.load() >= 3; }); });
  Fl::remove_timeout(tick, &waits);
  EXPECT_GE(waits.load(), 3);
  EXPECT_EQ(idles, 1);

  push(centreX(box), centreY(box));
  EXPECT_EQ(mouseButtonDown, 1);
  Fl::wait(0);
  EXPECT_EQ(idles, 1);
  release(centreX(box), centreY(box));
  EXPECT_EQ(mouseButtonDown, 0);
  Fl::wait(0);
  EXPECT_EQ(idles, 2);
}

TEST_F(ToolkitTest, ReleaseRefusedForAModalWindowStillClearsTheMouseMark) {
  show();
  Orx_Double_Window dialog(200, 100, "modal");
  dialog.set_modal();
  dialog.show();
  push(10, 10);  // refused: the modal window takes the events
  EXPECT_EQ(mouseButtonDown, 1);
  release(10, 10);
  EXPECT_EQ(mouseButtonDown, 0);
}

TEST_F(ToolkitTest, WidgetsShowingResultsAreRedrawnAfterEveryTask) {
  auto* box = new Fl_Box(10, 10, 50, 50);
  show();
  redrawAfterTask.insert(box);
  ASSERT_EQ(box->damage(), 0);
  orx::runInBackground(orx::Job());  // an empty job still makes a task
  EXPECT_EQ(box->damage(), FL_DAMAGE_ALL);
}

TEST_F(ToolkitTest, JobsGetTeamsOfTheirOwn) {
  show();
  int kernelThreads = 0;
  orx::runInBackground([&] {
#pragma omp parallel num_threads(4)
    {
#pragma omp single
      kernelThreads = omp_get_num_threads();
    }
  });
  EXPECT_EQ(kernelThreads, 4);
}

// The job runs on a thread of its own that is no member of a team, and a kernel called
// inside another kernel's team there still gets the threads it asks for.
TEST_F(ToolkitTest, JobThreadIsNoTeamMemberAndNestedKernelsGetTheirThreads) {
  show();
  const std::thread::id gui = std::this_thread::get_id();
  std::thread::id job;
  int level = -1;
  int nestedThreads = 0;
  orx::runInBackground([&] {
    job = std::this_thread::get_id();
    level = omp_get_level();
#pragma omp parallel num_threads(2)
    {
#pragma omp single
      {
#pragma omp parallel num_threads(3)
        {
#pragma omp single
          nestedThreads = omp_get_num_threads();
        }
      }
    }
  });
  EXPECT_NE(job, gui);
  EXPECT_EQ(level, 0);
  EXPECT_EQ(nestedThreads, 3);
}

// An exception that escapes a job ends the task cleanly and is reported in an alert.
TEST_F(ToolkitTest, ExceptionFromAJobIsReportedAndEndsTheTaskCleanly) {
  auto* box = new Orx_Box(10, 10, 50, 50);
  show();
  SeenAlert seen;
  seen.giveUp = xvfb::deadline(xvfb::patience);
  Fl::add_timeout(0.01, answerAlert, &seen);
  int runs = 0;
  orx::runInBackground([&] {
    ++runs;
    orx::requestRerun();  // a pending re-run must not outlive the failure
    throw std::runtime_error("\"dusk.tif\" is truncated");
  });
  EXPECT_EQ(runs, 1);
  EXPECT_NE(seen.text.find("\"dusk.tif\" is truncated"), std::string::npos) << seen.text;
  EXPECT_TRUE(seen.inputFree);
  EXPECT_EQ(taskState.load(), 0);
  EXPECT_FALSE(orx::isInputBlocked(box));
}

TEST_F(ToolkitTest, OutOfMemoryDuringATaskEndsTheProcessThroughItsSignal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        show();
        signal_out_of_memory.connect([] {
          if (taskState.load() == 0 && emittingRoot == nullptr) std::_Exit(1);
          std::_Exit(2);
        });
        orx::runInBackground([] {
          outOfMemory = true;  // the allocation-failure handler's flag; the thread stays here
          for (;;) sleepMs(10);
        });
      },
      ::testing::ExitedWithCode(1), "");
}

// A child made by fork() has none of its parent's threads, that which runs the parent's jobs
// among them: its tasks still run (an alarm ends a child that would wait for ever).
TEST(BackgroundTaskFork, ATaskRunsInAChildMadeByFork) {
#if defined(ORX_THREAD_SANITIZER)
  GTEST_SKIP() << "ThreadSanitizer starts no thread in a child forked from several threads";
#endif
  GTEST_FLAG_SET(death_test_style, "fast");
  std::atomic<int> parentRan{0};
  orx::runInBackground([&] { parentRan = 1; });
  ASSERT_EQ(parentRan.load(), 1);
  EXPECT_EXIT(
      {
        alarm(30);
        std::atomic<int> ran{0};
        orx::runInBackground([&] { ran = 1; });
        std::_Exit(ran.load() == 1 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}
