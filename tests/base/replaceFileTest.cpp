// Replacing a file through a renamed copy, and keeping files aside under free names.
#include "base/replaceFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <fstream>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "base/temporaryFiles.h"

namespace fs = std::filesystem;

namespace {

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

class ReplaceFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/replaceFileTestXXXXXX";
    dir = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string file(const std::string& name) const { return dir + "/" + name; }
  std::size_t entries(const std::string& folder) const {
    return std::size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
  }
  std::size_t entries() const { return entries(dir); }
  std::string dir;
};

TEST_F(ReplaceFile, NewContentKeepsTheModeAndLeavesNoTemporary) {
  write(file("f"), "old");
  chmod(file("f").c_str(), 0604);
  std::string error;
  ASSERT_TRUE(orx::replaceFile(file("f"), "new", error)) << error;
  EXPECT_EQ(read(file("f")), "new");
  struct stat info;
  stat(file("f").c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0604u);
  EXPECT_EQ(entries(), 1u);
}

TEST_F(ReplaceFile, AFolderThatCannotTakeTheNewFileKeepsTheOld) {
  std::string error;
  EXPECT_FALSE(orx::replaceFile(dir + "/missing/f", "x", error));
  EXPECT_NE(error.find(dir + "/missing/f"), std::string::npos);
}

// A refused write leaves the system's cause with its reason, and the user's sentence made
// of them says that cause. A read-only or full file system is a tmpfs mounted in a child's
// own mount namespace; the child reports what the write said.
TEST_F(ReplaceFile, ARefusedWriteTellsItsCause) {
  enum class Place { missingFolder, readOnlyMount, fullMount, namedPipe };
  const struct {
    const char* name;
    Place place;
    int cause;
    const char* said;  // after "Can't write to \"<path>\""
  } cases[] = {
      {"missing folder", Place::missingFolder, ENOENT, ": its folder does not exist."},
      {"read-only file system", Place::readOnlyMount, EROFS, ": the file system is read-only."},
      {"full disk", Place::fullMount, ENOSPC, ": the disk is full."},
      {"named pipe", Place::namedPipe, 0, ": it is a named pipe, not a file."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = file(c.name);
    fs::create_directory(folder);
    const std::string path = folder + (c.place == Place::missingFolder ? "/gone/f" : "/f");
    if (c.place == Place::namedPipe) {
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    }
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(report[0]);
      std::string said;
      const bool mounting = c.place == Place::readOnlyMount || c.place == Place::fullMount;
      if (mounting && (unshare(CLONE_NEWNS) != 0 ||
                       mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                       mount("tmpfs", folder.c_str(), "tmpfs",
                             c.place == Place::readOnlyMount ? MS_RDONLY : 0, "size=8192") != 0)) {
        said = std::string("skip: no tmpfs of its own: ") + std::strerror(errno);
      } else {
        orx::WriteRefusal refusal;
        if (orx::replaceFile(path, std::string(65536, 'x'), refusal))
          said = "written";
        else if (refusal.cause != c.cause)
          said = "cause " + std::to_string(refusal.cause) + ": " + refusal.reason;
        else
          said = orx::writeFailureMessage(path, refusal);
      }
      const bool sent = ::write(report[1], said.data(), said.size()) == ssize_t(said.size());
      _exit(sent ? 0 : 1);
    }
    close(report[1]);
    std::string said;
    char buffer[512];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
    close(report[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (said.rfind("skip: ", 0) == 0) {
      std::cout << "[ note     ] " << c.name << " left out, " << said.substr(6) << "\n";
      continue;
    }
    EXPECT_EQ(said, "Can't write to \"" + path + "\"" + c.said);
  }
}

// Only a regular file is written over; a link stays a link and its file is replaced in
// the folder the file lies in.
TEST_F(ReplaceFile, OnlyRegularFilesAreReplacedAndLinksStayLinks) {
  fs::create_directories(file("elsewhere"));
  ASSERT_EQ(mkfifo(file("pipe").c_str(), 0644), 0);
  fs::create_directories(file("folder"));
  fs::create_symlink("/dev/null", file("device"));
  write(file("elsewhere/real"), "old");
  fs::create_symlink("elsewhere/real", file("link"));
  fs::create_symlink(file("elsewhere/new"), file("dangling"));
  fs::create_symlink("loop", file("loop"));
  const struct {
    const char* name;
    bool written;
    const char* reason;  // in the message when refused
  } cases[] = {
      {"pipe", false, "named pipe"},   {"folder", false, "folder"},
      {"device", false, "device"},     {"loop", false, ""},
      {"link", true, ""},              {"dangling", true, ""},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(orx::replaceFile(file(c.name), "new", error), c.written) << c.name;
    if (!c.written) {
      EXPECT_NE(error.find("\"" + file(c.name) + "\""), std::string::npos) << error;
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
  }
  EXPECT_TRUE(fs::is_fifo(file("pipe")));
  EXPECT_TRUE(fs::is_directory(file("folder")));
  EXPECT_EQ(fs::read_symlink(file("device")), "/dev/null");
  EXPECT_TRUE(fs::is_symlink(file("link")));
  EXPECT_TRUE(fs::is_symlink(file("dangling")));
  EXPECT_EQ(read(file("elsewhere/real")), "new");
  EXPECT_EQ(read(file("elsewhere/new")), "new");
  EXPECT_EQ(entries(), 7u);
  EXPECT_EQ(entries(file("elsewhere")), 2u);
}

// A writer killed inside its write (here by the file-size limit) leaves the old file and a
// temporary file of the program's pattern, which the next clean-up removes.
TEST_F(ReplaceFile, AWriterKilledInsideTheWriteLeavesTheOldFileAndNoTrace) {
  write(file("f"), "old");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, SIG_DFL);
    std::string error;
    orx::replaceFile(file("f"), std::string(1 << 20, 'x'), error);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
  EXPECT_EQ(read(file("f")), "old");
  ASSERT_EQ(entries(), 2u);
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename();
    EXPECT_TRUE(name == "f" || orx::isTemporaryName(name)) << name;
  }
  EXPECT_EQ(orx::removeStaleTemporaryFiles(), 1);
  EXPECT_EQ(entries(), 1u);
}

// Files that must agree are written as a set: when one cannot be written (a size limit
// reached, a named pipe in its place) none is replaced and no temporary file stays.
TEST_F(ReplaceFile, ASetIsWrittenWholeOrNotAtAll) {
  ASSERT_EQ(mkfifo(file("pipe").c_str(), 0644), 0);
  const struct {
    const char* second;
    std::size_t size;  // of the second file's new content; the limit is 4096 bytes
    bool written;
  } cases[] = {{"b", 100, true}, {"b", 1 << 20, false}, {"pipe", 100, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.second) + " " + std::to_string(c.size));
    write(file("a"), "old a");
    write(file("b"), "old b");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit limit{4096, 4096};
      setrlimit(RLIMIT_FSIZE, &limit);
      signal(SIGXFSZ, SIG_IGN);
      std::string error;
      const bool written = orx::replaceFiles(
          {{file("a"), "new a"}, {file(c.second), std::string(c.size, 'x')}}, error);
      const bool named = error.find("\"" + file(c.second) + "\"") != std::string::npos;
      _exit(written ? 0 : named ? 1 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.written ? 0 : 1);
    EXPECT_EQ(read(file("a")), c.written ? "new a" : "old a");
    EXPECT_EQ(read(file("b")), c.written ? std::string(c.size, 'x') : "old b");
    EXPECT_EQ(entries(), 3u);
  }
}

TEST_F(ReplaceFile, FilesAreSetAsideUnderFreeNames) {
  write(file("a"), "one");
  write(file("a.damaged"), "taken");
  std::string error;
  EXPECT_EQ(orx::moveAside(file("a"), file("a.damaged"), error), file("a.damaged-2"));
  EXPECT_FALSE(fs::exists(file("a")));
  EXPECT_EQ(read(file("a.damaged-2")), "one");
  EXPECT_EQ(read(file("a.damaged")), "taken");
  EXPECT_EQ(orx::copyAside(file("a.damaged"), file("a.damaged"), error), file("a.damaged-3"));
  EXPECT_EQ(read(file("a.damaged-3")), "taken");
  EXPECT_EQ(orx::freeFileName(file("a.damaged")), file("a.damaged-4"));
  EXPECT_EQ(orx::moveAside(file("none"), file("x"), error), "");
  EXPECT_FALSE(error.empty());
  // A named pipe is not read: the copy would wait for a writer.
  ASSERT_EQ(mkfifo(file("pipe").c_str(), 0644), 0);
  error.clear();
  EXPECT_EQ(orx::copyAside(file("pipe"), file("pipe.v3"), error), "");
  EXPECT_NE(error.find("named pipe"), std::string::npos) << error;
  EXPECT_EQ(entries(), 4u);
}

}  // namespace
