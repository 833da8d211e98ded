// The program's temporary files: their one name, and a clean-up that removes what a killed
// process of this program left and nothing else.
#include "base/temporaryFiles.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>

#include "tests/scopedGlobals.h"

namespace fs = std::filesystem;

namespace {

class TemporaryFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/temporaryFilesTestXXXXXX";
    dir = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string file(const std::string& name) const { return dir + "/" + name; }
  std::set<std::string> names(const std::string& folder) const {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
      found.insert(entry.path().filename().string());
    return found;
  }
  // A child that makes the temporary file of `target` and is killed, or (with `wait`) waits
  // to be killed.
  pid_t leaveTemporaryFile(const std::string& target, bool wait, std::string& temporary) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
      std::string made, error;
      const int fd = orx::openTemporaryFile(target, made, error);
      if (fd < 0) _exit(1);
      (void)!::write(fd, "half", 4);
      (void)!::write(ready[1], made.c_str(), made.size());
      ::close(ready[1]);
      if (wait) pause();
      raise(SIGKILL);
    }
    ::close(ready[1]);
    char buffer[4096];
    const ssize_t n = ::read(ready[0], buffer, sizeof buffer);
    ::close(ready[0]);
    temporary = n > 0 ? std::string(buffer, std::size_t(n)) : "";
    if (!wait) waitpid(child, nullptr, 0);
    return child;
  }
  std::string dir;
};

TEST_F(TemporaryFiles, NamesAreHiddenCarryTheMarkAndTheExtensionAndFitTheFolder) {
  const struct {
    std::string target;
    std::string extension;
  } cases[] = {
      {"holiday.jpg", ".jpg"},
      {".orxprojects", ""},
      {"F00D0000000000000000000000000000", ""},
      {"archive.tar.gz", ".gz"},
      {std::string(250, 'n') + ".tif", ".tif"},
      {[] {
         std::string accents;
         for (int k = 0; k < 125; ++k) accents += "\xC3\xA9";  // "é", cut between characters
         return accents + ".exr";
       }(),
       ".exr"},
  };
  for (const auto& c : cases) {
    std::string temporary, error;
    temporary = orx::newTemporaryFile(file(c.target), error);
    ASSERT_FALSE(temporary.empty()) << error;
    const std::string name = fs::path(temporary).filename().string();
    EXPECT_TRUE(orx::isTemporaryName(name)) << name;
    EXPECT_EQ(name[0], '.');
    EXPECT_EQ(fs::path(temporary).parent_path(), dir);
    EXPECT_EQ(name.substr(name.size() - c.extension.size()), c.extension);
    EXPECT_LE(name.size(), 255u);
    EXPECT_EQ(std::count(name.begin(), name.end(), '\xC3'),
              std::count(name.begin(), name.end(), '\xA9'));
    orx::removeTemporaryFile(temporary);
    EXPECT_FALSE(fs::exists(temporary));
  }
  for (const char* name : {"holiday.jpg", ".holiday.jpg.AbC123.jpg", ".holiday.jpg.orxsave-AB.jpg",
                           "holiday.jpg.orxsave-ABCDEF", ".orxsave-ABCDEF", ".a.orxsave-ABC!EF"})
    EXPECT_FALSE(orx::isTemporaryName(name)) << name;
}

// The user's file that fits the name and the files of running processes stay; the files of
// killed processes go, in the folder asked for only or, at a start, everywhere. (Making a
// temporary file cleans its own folder, so each kind is made in a folder of its own.)
TEST_F(TemporaryFiles, OnlyFilesThatKilledProcessesOfThisProgramMadeAreRemoved) {
  fs::create_directories(file("other"));
  fs::create_directories(file("live"));
  const std::string users = file(".holiday.jpg.orxsave-abc123.jpg");
  std::ofstream(users) << "the user's own";
  fs::last_write_time(users, fs::file_time_type::clock::now() - std::chrono::hours(1));
  std::string error, waiting, killed, killedElsewhere;
  const std::string running = orx::newTemporaryFile(file("live/d.exr"), error);
  const pid_t alive = leaveTemporaryFile(file("live/c.png"), true, waiting);
  leaveTemporaryFile(file("a.tif"), false, killed);
  leaveTemporaryFile(file("other/b.json"), false, killedElsewhere);
  for (const std::string& made : {killed, killedElsewhere, waiting, running})
    ASSERT_TRUE(fs::exists(made)) << made;

  EXPECT_EQ(orx::removeStaleTemporaryFiles(dir), 1);
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_TRUE(fs::exists(killedElsewhere));
  EXPECT_TRUE(fs::exists(users));

  kill(alive, SIGKILL);
  waitpid(alive, nullptr, 0);
  EXPECT_EQ(orx::removeStaleTemporaryFiles(), 2);
  EXPECT_EQ(names(dir),
            (std::set<std::string>{".holiday.jpg.orxsave-abc123.jpg", "other", "live"}));
  EXPECT_TRUE(names(file("other")).empty());
  EXPECT_EQ(names(file("live")), std::set<std::string>{fs::path(running).filename().string()});
  orx::removeTemporaryFile(users);  // not one of ours: kept
  EXPECT_TRUE(fs::exists(users));
  orx::removeTemporaryFile(running);
  EXPECT_TRUE(names(file("live")).empty());
}

TEST_F(TemporaryFiles, ARenamedFileReplacesItsTargetOrIsRemoved) {
  std::string error;
  std::ofstream(file("t.txt")) << "old";
  std::string temporary = orx::newTemporaryFile(file("t.txt"), error);
  std::ofstream(temporary) << "new";
  ASSERT_TRUE(orx::renameTemporaryFile(temporary, file("t.txt"), error)) << error;
  std::ifstream in(file("t.txt"));
  std::string text;
  in >> text;
  EXPECT_EQ(text, "new");
  ASSERT_EQ(mkfifo(file("pipe").c_str(), 0644), 0);
  temporary = orx::newTemporaryFile(file("pipe"), error);
  EXPECT_FALSE(orx::renameTemporaryFile(temporary, file("pipe"), error));
  EXPECT_NE(error.find("named pipe"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_fifo(file("pipe")));
  EXPECT_EQ(names(dir), (std::set<std::string>{"t.txt", "pipe"}));
}

// A staging folder goes with what it holds once its process was killed, at the next staging
// or a start; a running process's folder stays, and so do folders the program did not make,
// also one of the same form of name.
TEST_F(TemporaryFiles, OnlyStagingFoldersThatKilledProcessesMadeAreRemoved) {
  // Records of its own, so that the other tests' clean-ups run side by side take none.
  const std::string temporary = file("tmp");
  fs::create_directories(temporary);
  const orxtest::ScopedEnvironment state("XDG_STATE_HOME", file("state").c_str());
  const orxtest::ScopedEnvironment temporaryFolder("TMPDIR", temporary.c_str());
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::string made = orx::makeStagingFolder("orxmeta");
    std::ofstream(made + "/staged") << "half";
    (void)!::write(ready[1], made.c_str(), made.size());
    raise(SIGKILL);
  }
  ::close(ready[1]);
  char buffer[4096];
  const ssize_t n = ::read(ready[0], buffer, sizeof buffer);
  ::close(ready[0]);
  waitpid(child, nullptr, 0);
  ASSERT_GT(n, 0);
  const std::string killed(buffer, std::size_t(n));
  ASSERT_TRUE(fs::exists(killed + "/staged"));
  EXPECT_EQ(fs::path(killed).parent_path(), temporary);
  EXPECT_TRUE(orx::isTemporaryName(fs::path(killed).filename().string()));
  for (const char* name : {".orxmeta.orxsave-AbC123", "orxmetaAbC123"}) {
    fs::create_directories(temporary + "/" + name);
    std::ofstream(temporary + "/" + name + "/kept") << "the user's own";
  }

  const std::string running = orx::makeStagingFolder("orxmeta");
  ASSERT_FALSE(running.empty());
  EXPECT_EQ(fs::status(running).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(names(temporary), (std::set<std::string>{".orxmeta.orxsave-AbC123", "orxmetaAbC123",
                                               fs::path(running).filename().string()}));
  EXPECT_EQ(orx::removeStaleTemporaryFiles(), 0);  // its own folder's process still runs
  EXPECT_TRUE(fs::exists(running));
  for (const char* name : {".orxmeta.orxsave-AbC123", "orxmetaAbC123"}) {
    orx::removeStagingFolder(temporary + "/" + name);  // not one of ours
    EXPECT_TRUE(fs::exists(temporary + "/" + name + "/kept")) << name;
  }
  std::ofstream(running + "/staged") << "whole";
  orx::removeStagingFolder(running);
  EXPECT_FALSE(fs::exists(running));
}

}  // namespace
