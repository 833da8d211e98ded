#include "toolkit/preferencesFileCheck.h"

#include <cstring>
#include <fstream>

namespace orx {

namespace {

// The toolkit's reader takes lines into a buffer of this size (with the line feed and the
// terminating zero) and copies group paths into one of this size (with the zero).
constexpr std::size_t toolkitLineBuffer = 1024;
constexpr std::size_t toolkitPathBuffer = 128;

}  // namespace

bool preferencesFileIsSound(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() + 2 > toolkitLineBuffer) return false;
    // The toolkit takes a group path up to the first ']', line end or zero.
    if (!line.empty() && line[0] == '[' &&
        std::strcspn(line.c_str() + 1, "]\r") + 1 > toolkitPathBuffer)
      return false;
  }
  return true;
}

}  // namespace orx
