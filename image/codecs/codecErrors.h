// Failures of the codec layer become std::runtime_error texts that name the file and say what is
// wrong with it, whatever the library underneath raised.
#pragma once
#include <stdexcept>
#include <string>

namespace orx {

// A write of a file that the system refused. `cause` is the errno of the failed write
// (ENOSPC, EFBIG, ...), 0 when nothing tells it; the message names the file and says why.
class FileWriteError : public std::runtime_error {
 public:
  FileWriteError(const std::string& message, int cause)
      : std::runtime_error(message), cause_(cause) {}
  int cause() const { return cause_; }

 private:
  int cause_;
};

// `path` in double quotes, as messages name a file.
std::string quoted(const std::string& path);

// `format` with its one "%s" replaced by `fileName`; the format is translated first.
std::string fileMessage(const char* format, const std::string& fileName);
[[noreturn]] void throwFileError(const char* format, const std::string& fileName);
// Appends a library's own explanation, such as OpenEXR's, to the message.
[[noreturn]] void throwFileError(const char* format, const std::string& fileName,
                                 const std::string& detail);
// A failed write of `fileName` in the user's words (writeFailureMessage), `cause` being errno
// as the failing write left it, 0 when the failure was found later (a file left short).
// Unless it says a full disk or a file too large, the file system is asked: a folder without
// a free block is a full disk, a file grown to the process's size limit one too large.
[[noreturn]] void throwWriteFailure(const std::string& fileName, int cause);

}  // namespace orx
