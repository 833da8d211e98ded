#include "app/mainLoop.h"

#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <new>
#include <thread>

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
