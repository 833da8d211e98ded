/*
 * Gives the project tests a checked text writer, a PATH wrapper that counts exiftool runs, and two
 * ways to cap file size. One cap runs a check in a forked child; the other lowers this process's
 * soft limit until its destructor restores it.
 */
#include "tests/projects/projectsFixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace orxtest {

void writeText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  // The assertion only returns from writeText, so callers go on after a failed write unless they
  // check for fatal failures.
  ASSERT_TRUE(out.good()) << path;
}

void ExiftoolCounter::install() {
  const std::string script = folder.file("exiftool");
  // Each run appends one line to "runs", which runs() counts.
  writeText(script, "#!/bin/sh\necho run >> '" + folder.file("runs") +
                        "'\nexec /usr/bin/exiftool \"$@\"\n");
  chmod(script.c_str(), 0755);
  const char* path = getenv("PATH");
  oldPath = path ? path : "";
  setenv("PATH", (folder.folder() + ":" + oldPath).c_str(), 1);
  installed = true;
}

ExiftoolCounter::~ExiftoolCounter() {
  if (installed) setenv("PATH", oldPath.c_str(), 1);
}

bool trueUnderFileSizeLimit(long bytes, const std::function<bool()>& check) {
  const pid_t child = fork();
  if (child < 0) return false;
  // The child lowers the hard limit too; the parent's limits stay untouched.
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{rlim_t(bytes), rlim_t(bytes)};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(check() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

FileSizeLimit::FileSizeLimit(long bytes) : handler(std::signal(SIGXFSZ, SIG_IGN)) {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return;
  previous = limit.rlim_cur == RLIM_INFINITY ? -1 : long(limit.rlim_cur);
  // Only the soft limit drops, so the destructor can raise it back.
  limit.rlim_cur = rlim_t(bytes);
  limited = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0) {
    limit.rlim_cur = previous < 0 ? RLIM_INFINITY : rlim_t(previous);
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  std::signal(SIGXFSZ, handler);
}

// A missing runs file reads as zero runs.
int ExiftoolCounter::runs() const {
  std::ifstream in(folder.file("runs"));
  int count = 0;
  for (std::string line; std::getline(in, line);) ++count;
  return count;
}

}  // namespace orxtest
