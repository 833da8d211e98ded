#include "toolkit/ORXRedirector.h"

#include <FL/Fl.H>
#include <FL/Fl_Text_Buffer.H>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The toolkit lock is taken once, as the application does at start-up.
class ProfileOutput : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Fl::lock(); }

  // Waits in the event loop, as the profiling run does, until the run has ended.
  void waitUntilDone() {
    while (!done) Fl::wait(1.0);
  }
  std::string text() {
    char* t = buffer.text();
    const std::string s = t;
    std::free(t);
    return s;
  }

  Fl_Text_Buffer buffer;
  bool done = false;
};

}  // namespace

// Output reaches the buffer on the GUI thread in the order of writing, and the done
// flag is set only once all of it is there. A NUL byte does not hide what follows.
TEST_F(ProfileOutput, OutputArrivesThroughTheEventLoop) {
  ORXRedirector redirector;
  buffer.text("command\n\n");
  redirector.attach(&buffer, &done);
  ASSERT_TRUE(redirector.Open(
      {"sh", "-c", "echo one; echo two >&2; printf 'a\\0b\\n'; seq 1 20000 | tail -n 1"}));
  waitUntilDone();
  EXPECT_EQ(text(), "command\n\none\ntwo\nab\n20000\n");
  EXPECT_EQ(redirector.Wait(), 0);
}

// The failure text stands in the buffer when Open returns, and the run never starts.
TEST_F(ProfileOutput, ProgramThatCannotStartShowsItsErrorAtOnce) {
  ORXRedirector redirector;
  redirector.attach(&buffer, &done);
  EXPECT_FALSE(redirector.Open({"/nonexistent/orxprofiler", "-infmt", "TIFF"}));
  EXPECT_EQ(text(),
            "\n\nRedirect console error: /nonexistent/orxprofiler: No such file or directory\n");
  EXPECT_FALSE(done);
}

// A redirector destroyed mid-run leaves a queued delivery behind; it must touch
// neither the redirector nor the caller's flag (the sanitizer build checks this).
TEST_F(ProfileOutput, DestroyedMidRunLeavesNothingDangling) {
  {
    bool localDone = false;
    ORXRedirector redirector;
    redirector.attach(&buffer, &localDone);
    ASSERT_TRUE(redirector.Open({"sh", "-c", "echo started; exec cat"}));
  }
  for (int i = 0; i < 5; ++i) Fl::wait(0.05);
  EXPECT_FALSE(done);
}
