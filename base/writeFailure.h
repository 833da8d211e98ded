// The user's sentence for a file the system would not let the program write, shared by
// every writer whose failure the user meets (the image save, the Compressor's state files).
#pragma once
#include <string>

namespace orx {

// Why a write was refused: `cause` is errno as the failing call left it (0 when the path
// leads to something other than a file, or nothing tells it), `reason` the same in a
// clause such as "No space left on device" or "it is a named pipe, not a file".
struct WriteRefusal {
  int cause = 0;
  std::string reason;
};

// The alert for a write of `path` that the system refused: the file named once and the
// reason in the user's words, from `cause` (a missing folder, no permission, a full disk,
// a read-only file system, a file too large); for another cause, or none (0), the clause
// `reason` says why. Only a refused permission asks the user to check it.
std::string writeFailureMessage(const std::string& path, int cause, const std::string& reason);
inline std::string writeFailureMessage(const std::string& path, const WriteRefusal& refusal) {
  return writeFailureMessage(path, refusal.cause, refusal.reason);
}

}  // namespace orx
