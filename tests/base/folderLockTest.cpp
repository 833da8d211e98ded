// The lock by which one running program at a time holds a folder: another process is kept
// out while this one holds it, however many holders this process has, and gets it once the
// holder is released or its process is killed, also while a child program the holder
// started still runs.
#include "base/folderLock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/folderHeldElsewhere.h"

namespace {

using State = orx::FolderLock::State;

class FolderLocks : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/folderLockTestXXXXXX";
    folder = mkdtemp(pattern);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  std::string folder;
};

TEST_F(FolderLocks, AnotherProcessIsKeptOutUntilTheLastHolderOfThisOneIsReleased) {
  orx::FolderLock first, second;
  EXPECT_EQ(first.take(folder), State::held);
  EXPECT_EQ(second.take(folder), State::held);
  EXPECT_FALSE(orxtest::folderFreeElsewhere(folder));
  first.release();
  EXPECT_FALSE(orxtest::folderFreeElsewhere(folder));
  orx::FolderLock moved = std::move(second);
  EXPECT_EQ(moved.state(), State::held);
  EXPECT_EQ(second.state(), State::none);
  EXPECT_FALSE(orxtest::folderFreeElsewhere(folder));
  moved.release();
  EXPECT_TRUE(orxtest::folderFreeElsewhere(folder));
}

TEST_F(FolderLocks, AFolderHeldElsewhereIsTakenOnceItsProcessIsKilled) {
  const pid_t other = orxtest::holdFolderElsewhere(folder);
  ASSERT_GT(other, 0);
  orx::FolderLock lock;
  EXPECT_EQ(lock.take(folder), State::elsewhere);
  kill(other, SIGKILL);
  waitpid(other, nullptr, 0);
  EXPECT_EQ(lock.take(folder), State::held);
}

// A child program (exiftool, say) would otherwise keep the folder held after its parent
// ended or crashed.
TEST_F(FolderLocks, AChildProgramDoesNotKeepTheFolderHeld) {
  orx::FolderLock lock;
  ASSERT_EQ(lock.take(folder), State::held);
  char sleep[] = "sleep", seconds[] = "30";
  char* argv[] = {sleep, seconds, nullptr};
  pid_t child = -1;
  ASSERT_EQ(posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
  lock.release();
  EXPECT_TRUE(orxtest::folderFreeElsewhere(folder));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

TEST_F(FolderLocks, AFolderThatCannotHoldALockFileIsUnavailable) {
  orx::FolderLock lock;
  EXPECT_EQ(lock.take(folder + "/missing"), State::unavailable);
  std::filesystem::create_directory(folder + "/" + orx::folderLockName);
  EXPECT_EQ(lock.take(folder), State::unavailable);
  EXPECT_EQ(lock.take(""), State::none);
}

}  // namespace
