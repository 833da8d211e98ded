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
  ASSERT_TRUE(out.good()) << path;
}

void ExiftoolCounter::install() {
  const std::string script = folder.file("exiftool");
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

int ExiftoolCounter::runs() const {
  std::ifstream in(folder.file("runs"));
  int count = 0;
  for (std::string line; std::getline(in, line);) ++count;
  return count;
}

}  // namespace orxtest
