#include "tests/projects/projectsFixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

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

int ExiftoolCounter::runs() const {
  std::ifstream in(folder.file("runs"));
  int count = 0;
  for (std::string line; std::getline(in, line);) ++count;
  return count;
}

}  // namespace orxtest
