#include "base/CRedirector.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

// Keeps everything the hooks receive; the tests read it after Wait or Close.
class Collector : public CRedirector {
 public:
  ~Collector() override { Close(); }
  std::string out, errorOutput, err;
  int ends = 0;
  int lastEnd = 0;

 protected:
  void OnStdOut(const char* text, std::size_t length) override { out.append(text, length); }
  void OnErrorOutput(const char* text, std::size_t length) override {
    errorOutput.append(text, length);
  }
  void OnStdErr(const char* text) override { err += text; }
  void OnEnd(int end) override {
    ++ends;
    lastEnd = end;
  }
};

std::string run(const std::vector<std::string>& arguments, int* end = nullptr) {
  Collector c;
  EXPECT_TRUE(c.Open(arguments)) << c.err;
  const int e = c.Wait();
  EXPECT_EQ(c.ends, 1);
  EXPECT_EQ(c.lastEnd, e);
  if (end) *end = e;
  return c.out;
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

}  // namespace

// Each argument arrives as one argv element, byte for byte: printf prints them back
// between brackets. The injections would create `mark` if any shell read them.
TEST(CRedirector, ArgumentsReachTheChildUnchanged) {
  char tmpl[] = "/tmp/orxredirXXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string mark = dir + "/mark";
  const std::vector<std::string> hostile = {
      "it's \"quoted\"", "$HOME", "$(touch " + mark + ")", "`touch " + mark + "`",
      "a; touch " + mark, "| touch " + mark, "-rf", "  spaced  out ", "*", "back\\slash",
      "two\nlines", ""};
  std::vector<std::string> arguments = {"printf", "[%s]"};
  std::string expected;
  for (const std::string& h : hostile) {
    arguments.push_back(h);
    expected += "[" + h + "]";
  }
  EXPECT_EQ(run(arguments), expected);
  EXPECT_FALSE(exists(mark));
  rmdir(dir.c_str());
}

TEST(CRedirector, ExitStatusIsReported) {
  struct Case {
    const char* label;
    std::vector<std::string> arguments;
    int end;
    std::string output;
  };
  const Case cases[] = {
      {"success, no output", {"true"}, 0, ""},
      {"failure", {"false"}, 1, ""},
      {"own exit code", {"sh", "-c", "echo partial; exit 3"}, 3, "partial\n"},
      {"killed", {"sh", "-c", "kill -9 $$"}, CRedirector::endedBySignal, ""},
      // Output ends long before the child does: the run waits for the exit status.
      {"closes its output, then exits", {"sh", "-c", "echo x; exec >&- 2>&-; sleep 0.2; exit 4"},
       4, "x\n"},
  };
  for (const Case& c : cases) {
    int end = 0;
    EXPECT_EQ(run(c.arguments, &end), c.output) << c.label;
    EXPECT_EQ(end, c.end) << c.label;
  }
}

// Both streams share one pipe, so the text keeps the order of writing.
TEST(CRedirector, StandardErrorInterleavesInOrder) {
  EXPECT_EQ(run({"sh", "-c", "echo out1; echo err1 >&2; echo out2; echo err2 >&2"}),
            "out1\nerr1\nout2\nerr2\n");
}

// Kept apart, standard error cannot spoil the data on standard output, even when both
// streams carry far more than a pipe buffer at once.
TEST(CRedirector, StandardErrorKeptApartFromOutput) {
  Collector c;
  ASSERT_TRUE(c.Open({"sh", "-c", "echo out1; echo err1 >&2; echo out2; echo err2 >&2"},
                     CRedirector::ErrorOutput::apart));
  EXPECT_EQ(c.Wait(), 0);
  EXPECT_EQ(c.out, "out1\nout2\n");
  EXPECT_EQ(c.errorOutput, "err1\nerr2\n");

  c.out.clear();
  c.errorOutput.clear();
  ASSERT_TRUE(c.Open({"sh", "-c", "seq 1 100000 >&2; head -c 300000 /dev/zero; seq 1 100000 >&2"},
                     CRedirector::ErrorOutput::apart));
  EXPECT_EQ(c.Wait(), 0);
  std::string numbers;
  for (int i = 1; i <= 100000; ++i) numbers += std::to_string(i) + "\n";
  EXPECT_TRUE(c.out == std::string(300000, '\0'));
  EXPECT_EQ(c.errorOutput.size(), 2 * numbers.size());
  EXPECT_TRUE(c.errorOutput == numbers + numbers);
}

// The old end-of-run marker is ordinary text now; nothing after it may be lost.
TEST(CRedirector, OutputContainingTheOldEndMarkerIsKeptWhole) {
  const std::string text = "before CRedirector::Close()\r\nafter\n";
  EXPECT_EQ(run({"printf", "%s", text}), text);
}

// Far more than a pipe buffer (64 KiB), while the parent only waits: the reader
// drains the pipe, so the child never blocks. NUL bytes pass through as well.
TEST(CRedirector, LargeOutputDoesNotDeadlock) {
  std::string expected;
  for (int i = 1; i <= 200000; ++i) expected += std::to_string(i) + "\n";
  const std::string numbers = run({"seq", "1", "200000"});
  EXPECT_EQ(numbers.size(), expected.size());
  EXPECT_TRUE(numbers == expected);
  EXPECT_EQ(run({"head", "-c", "300000", "/dev/zero"}), std::string(300000, '\0'));
}

TEST(CRedirector, ProgramThatCannotStartFailsOpen) {
  struct Case {
    std::vector<std::string> arguments;
    int error;
    std::string message;
  };
  const Case cases[] = {
      {{"orx-no-such-program", "x"}, ENOENT,
       "\n\nRedirect console error: orx-no-such-program: No such file or directory\n"},
      {{"/dev/null"}, EACCES, "\n\nRedirect console error: /dev/null: Permission denied\n"},
      {{}, EINVAL, "\n\nRedirect console error: Invalid argument\n"},
  };
  for (const Case& c : cases) {
    Collector r;
    EXPECT_FALSE(r.Open(c.arguments));
    EXPECT_EQ(errno, c.error);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.Wait(), CRedirector::notStarted);
    EXPECT_EQ(r.ends, 0);
  }
}

// cat ends only at end of file on its input, which the run keeps open: Close must
// neither wait for the child nor kill it, and the run ends as stopped.
TEST(CRedirector, CloseStopsARunWhoseChildStillRuns) {
  Collector c;
  ASSERT_TRUE(c.Open({"cat"}));
  c.Close();
  EXPECT_EQ(c.ends, 1);
  EXPECT_EQ(c.lastEnd, CRedirector::stoppedByClose);
  EXPECT_EQ(c.Wait(), CRedirector::stoppedByClose);
}

// A grandchild that keeps the output pipe open does not hold the run past the child's exit.
TEST(CRedirector, RunEndsWhenTheChildExitsThoughAGrandchildHoldsThePipe) {
  int end = -100;
  const std::string pid = run({"sh", "-c", "sleep 60 & echo $!"}, &end);
  EXPECT_EQ(end, 0);
  const pid_t grandchild = std::stoi(pid);
  EXPECT_EQ(kill(grandchild, 0), 0) << "the grandchild is still running";
  kill(grandchild, SIGTERM);
}

// The pipes of one run are close-on-exec: a child started meanwhile inherits none of them.
TEST(CRedirector, ConcurrentRunsShareNoDescriptors) {
  const std::vector<std::string> listFds = {"ls", "/proc/self/fd"};
  const std::string alone = run(listFds);
  Collector other;
  ASSERT_TRUE(other.Open({"cat"}));
  EXPECT_EQ(run(listFds), alone);
  other.Close();
}

TEST(CRedirector, RedirectorRunsAgainAfterARun) {
  Collector c;
  ASSERT_TRUE(c.Open({"printf", "one"}));
  ASSERT_TRUE(c.Open({"printf", "two"}));  // closes the first run, whatever its state
  EXPECT_EQ(c.Wait(), 0);
  EXPECT_EQ(c.out.substr(c.out.size() - 3), "two");
  EXPECT_EQ(c.ends, 2);
}
