#include "image/codecs/codecErrors.h"

#include "base/i18n.h"
#include "base/paths.h"
#include "base/writeFailure.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>

std::string orx::quoted(const std::string& path) { return "\"" + path + "\""; }

std::string orx::fileMessage(const char* format, const std::string& fileName) {
  std::string text = _(format);
  const std::string::size_type at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, fileName);
  return text;
}

void orx::throwFileError(const char* format, const std::string& fileName) {
  throw std::runtime_error(fileMessage(format, fileName));
}

void orx::throwFileError(const char* format, const std::string& fileName,
                         const std::string& detail) {
  throw std::runtime_error(fileMessage(format, fileName) + " (" + detail + ")");
}

namespace {

// The cause a write failure leaves in the file system: a folder without a free block, or a
// file grown to the process's size limit; 0 when neither.
int visibleCause(const std::string& fileName) {
  struct statvfs space;
  if (statvfs(orx::folderOfPath(fileName).c_str(), &space) == 0 && space.f_bavail == 0)
    return ENOSPC;
  struct rlimit limit;
  struct stat file;
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      stat(fileName.c_str(), &file) == 0 && rlim_t(file.st_size) >= limit.rlim_cur)
    return EFBIG;
  return 0;
}

}  // namespace

void orx::throwWriteFailure(const std::string& fileName, int cause) {
  // A library's own calls on its way out of a failed write may overwrite errno.
  if (cause != ENOSPC && cause != EDQUOT && cause != EFBIG) {
    if (const int seen = visibleCause(fileName)) cause = seen;
  }
  // Said as every refused write is; only a write found short afterwards, with nothing to
  // tell why, names the likeliest cause.
  const std::string reason =
      cause != 0 ? std::strerror(cause) : _("the write failed (the disk may be full)");
  throw FileWriteError(writeFailureMessage(fileName, cause, reason), cause);
}
