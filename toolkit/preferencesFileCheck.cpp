#include "toolkit/preferencesFileCheck.h"

#include <cstring>

#include "base/regularFiles.h"

namespace orx {

namespace {

// The toolkit's reader takes lines into a buffer of this size (with the line feed and the
// terminating zero) and copies group paths into one of this size (with the zero).
constexpr std::size_t toolkitLineBuffer = 1024;
constexpr std::size_t toolkitPathBuffer = 128;

}  // namespace

bool preferencesFileIsSound(const std::string& path, std::string* why) {
  std::string text, error;
  const FileRefusal refusal = readRegularFile(path, largestPreferencesFile, text, error);
  if (refusal == FileRefusal::unreadable) return true;  // nor can the toolkit open it
  if (refusal != FileRefusal::none) {
    if (why) *why = error;
    return false;
  }
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end - start + 2 > toolkitLineBuffer) return false;
    // The toolkit takes a group path up to the first ']', line end or zero.
    if (text[start] == '[') {
      const std::string line = text.substr(start + 1, end - start - 1);
      if (std::strcspn(line.c_str(), "]\r") + 1 > toolkitPathBuffer) return false;
    }
    start = end + 1;
  }
  return true;
}

}  // namespace orx
