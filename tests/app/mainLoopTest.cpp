#include "app/mainLoop.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <omp.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <new>
#include <thread>
#include <utility>

#include "tests/app/ShellFixture.h"

using namespace orx;

namespace {

const char* const outOfMemoryText =
    "alert: There is not enough memory available to process your images. \\| Kelvanta will "
    "be terminated now. \\| Restart Kelvanta and try with smaller images.";

// The allocators of AddressSanitizer and ThreadSanitizer report a request that cannot
// succeed themselves instead of calling the handler, so those builds call it directly.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORX_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORX_SANITIZER_ALLOCATOR 1
#endif
#endif

// An allocation that cannot succeed.
void failAllocation() {
#if defined(ORX_SANITIZER_ALLOCATOR)
  newHandler();
#else
  volatile std::size_t huge = std::size_t(1) << 62;
  void* p = ::operator new(huge);  // a direct call, which the compiler may not leave out
  std::printf("allocated %p\n", p);
#endif
}

// The process as main prepares it: the GUI thread, the reserve and the handler.
void prepare() {
  setGuiThread();
  reserveEmergencyMemory();
  std::set_new_handler(newHandler);
  Fl::lock();
}

}  // namespace

TEST(OutOfMemoryDeathTest, OnTheGuiThreadTheAlertIsShownAndTheExitStatusIs1) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        orxtest::ScriptedDialogs dialogs;
        prepare();
        failAllocation();
      },
      ::testing::ExitedWithCode(1), outOfMemoryText);
}

TEST(OutOfMemoryDeathTest, OnAnotherThreadTheGuiThreadReportsIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        orxtest::ScriptedDialogs dialogs;
        prepare();
        std::thread([] { failAllocation(); }).detach();
        for (;;) Fl::wait(1.0);  // a job worker's failure must not hang the program
      },
      ::testing::ExitedWithCode(1), outOfMemoryText);
}

// The queue's jobs run beside the GUI loop on a thread of their own that is no member of a
// team, and a kernel called inside another kernel's team there still gets its threads. The
// loop ends once the GUI side has closed the last window, after the job has run.
TEST(MainLoop, JobsRunOnAPlainThreadWhoseKernelsNest) {
  setGuiThread();
  Fl::lock();
  Fl_Window window(40, 30, "main loop");
  window.show();
  std::atomic<bool> ran{false};
  std::atomic<bool> onGui{true};
  std::atomic<int> level{-1};
  std::atomic<int> nestedThreads{0};
  sigc::signal<void, json::Array&> job;
  job.connect([&](json::Array&) {
    onGui = onGuiThread();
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
    ran = true;
  });
  // Each wait of the GUI loop checks whether the job has run and then closes the window.
  std::pair<std::atomic<bool>*, Fl_Window*> seen{&ran, &window};
  const Fl_Timeout_Handler closeWhenRun = [](void* data) {
    auto* s = static_cast<std::pair<std::atomic<bool>*, Fl_Window*>*>(data);
    if (s->first->load() && s->second->shown()) s->second->hide();
  };
  Fl::add_check(closeWhenRun, &seen);
  jobQueue.push(job, json::Array());
  runMainLoop();
  Fl::remove_check(closeWhenRun, &seen);
  EXPECT_TRUE(ran.load());
  EXPECT_FALSE(onGui.load());
  EXPECT_EQ(level.load(), 0);
  EXPECT_EQ(nestedThreads.load(), 3);
}
