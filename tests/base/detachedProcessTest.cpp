#include "base/detachedProcess.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace {

// The reasons the watched programs report, by the label they were started under.
class Failures {
 public:
  std::function<void(const std::string&)> reporter(const std::string& label) {
    return [this, label](const std::string& reason) {
      std::lock_guard<std::mutex> guard(lock_);
      reasons_[label] = reason;
      arrived_.notify_all();
    };
  }
  // Waits (under a generous deadline) until `count` programs have reported.
  std::map<std::string, std::string> awaited(std::size_t count) {
    std::unique_lock<std::mutex> guard(lock_);
    arrived_.wait_for(guard, std::chrono::seconds(60), [&] { return reasons_.size() >= count; });
    return reasons_;
  }

 private:
  std::mutex lock_;
  std::condition_variable arrived_;
  std::map<std::string, std::string> reasons_;
};

}  // namespace

// A failure is told by what the program wrote to its standard error, or else by how it
// ended; a success is not told, whatever the program wrote.
TEST(StartWatched, TellsAFailureWithItsReason) {
  const struct {
    const char* label;
    const char* script;
    const char* reason;  // null: no report
  } cases[] = {
      {"message and status 3",
       "echo \"xdg-open: no method available for opening 'x.htm'\" >&2; exit 3",
       "xdg-open: no method available for opening 'x.htm'"},
      {"status 2 without a word", "exit 2", "\"sh\" ended with exit status 2."},
      {"killed", "kill -9 $$", "\"sh\" was ended by signal 9."},
      {"success that warns", "echo 'a warning' >&2; exit 0", nullptr},
  };
  Failures failures;
  std::size_t expected = 0;
  for (const auto& c : cases) {
    std::string message;
    ASSERT_TRUE(orx::startWatched({"sh", "-c", c.script}, failures.reporter(c.label), message))
        << message;
    if (c.reason) ++expected;
  }
  const std::map<std::string, std::string> reasons = failures.awaited(expected);
  for (const auto& c : cases) {
    if (c.reason) EXPECT_EQ(reasons.count(c.label) ? reasons.at(c.label) : "", c.reason) << c.label;
    else EXPECT_EQ(reasons.count(c.label), 0u) << c.label;
  }
}

// A long account is cut to a few kilobytes. A descendant that keeps the stream and goes on
// writing after the program ended (the shell's own printf, which a closed pipe would end)
// is neither blocked nor stopped by it.
TEST(StartWatched, KeepsAFewKilobytesAndLeavesDescendantsAlone) {
  char folder[] = "/tmp/orxwatchedXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string done = std::string(folder) + "/done";
  const std::string script =
      "head -c 100000 /dev/zero | tr '\\0' x >&2; "
      "(sleep 0.2; i=0; while [ $i -lt 2000 ]; do printf '%050d\\n' $i >&2; i=$((i+1)); done; "
      "touch '" + done + "') & exit 1";
  Failures failures;
  std::string message;
  ASSERT_TRUE(orx::startWatched({"sh", "-c", script}, failures.reporter("long"), message))
      << message;
  const std::string reason = failures.awaited(1)["long"];
  EXPECT_GE(reason.size(), 1000u);
  EXPECT_LE(reason.size(), 16384u);
  EXPECT_EQ(reason.find_first_not_of('x'), std::string::npos);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!std::filesystem::exists(done) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(std::filesystem::exists(done));
  std::filesystem::remove_all(folder);
}

TEST(StartWatched, AProgramThatCannotStartIsToldAtOnce) {
  Failures failures;
  std::string message;
  EXPECT_FALSE(orx::startWatched({"/nonexistent/opener"}, failures.reporter("x"), message));
  EXPECT_EQ(message.rfind("\"/nonexistent/opener\": ", 0), 0u) << message;
}
