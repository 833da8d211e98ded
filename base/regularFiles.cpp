/*
 * Opens and reads only regular files: the kind of the name is checked with stat or lstat before
 * opening, then again with fstat on the descriptor, so a name given to another file in between is
 * still refused. Each refusal goes through one of three helpers that fill the caller's error
 * sentence and return the matching FileRefusal. isRegularFile and regularFilesAmong only look at
 * names. readRegularFile opens through openRegularFile, then reads with a byte cap that is checked
 * both against the file's size and while reading.
 */
#include "base/regularFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/formatMessage.h"
#include "base/i18n.h"
#include "base/shownText.h"

namespace orx {

namespace {

FileRefusal unreadable(const std::string& path, int cause, std::string& error) {
  error = formatMessage(_("\"%s\" could not be read: %s."), shownText(path),
                        std::strerror(cause));
  errno = cause;  // for callers with texts of their own
  return FileRefusal::unreadable;
}

FileRefusal notAFile(const std::string& path, mode_t mode, std::string& error) {
  error = formatMessage(_("\"%s\" cannot be read: it is %s, not a file."), shownText(path),
                        fileKindName(mode));
  return FileRefusal::notAFile;
}

FileRefusal tooLarge(const std::string& path, std::size_t maxBytes, std::string& error) {
  const std::size_t mebibyte = std::size_t(1) << 20;
  // Whole units, rounded down: a cap of 5242880 reads "5 MiB", 1536 reads "1 KiB" and 3000000
  // reads "2 MiB".
  const std::string limit = maxBytes >= mebibyte ? std::to_string(maxBytes / mebibyte) + " MiB"
                            : maxBytes >= 1024   ? std::to_string(maxBytes / 1024) + " KiB"
                                                 : std::to_string(maxBytes) + " bytes";
  error = formatMessage(_("\"%s\" cannot be read: it is larger than %s."), shownText(path), limit);
  return FileRefusal::tooLarge;
}

}  // namespace

const char* fileKindName(unsigned mode) {
  if (S_ISDIR(mode)) return _("a folder");
  if (S_ISFIFO(mode)) return _("a named pipe");
  if (S_ISCHR(mode) || S_ISBLK(mode)) return _("a device");
  if (S_ISSOCK(mode)) return _("a socket");
  // Anything not matched above is named a link; that is what lstat reports under Links::refused
  // when a symbolic link stands under the name.
  return _("a link");
}

int openRegularFile(const std::string& path, FileRefusal& refusal, std::string& error,
                    Links links) {
  struct stat info;
  // Looked at before opening: opening a named pipe would wait for a writer, and opening
  // some devices has effects of its own.
  const int looked =
      links == Links::followed ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
  if (looked != 0) {
    refusal = unreadable(path, errno, error);
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    refusal = notAFile(path, info.st_mode, error);
    return -1;
  }
  // With Links::refused, O_NOFOLLOW makes the open fail rather than pass through a link put under
  // the name after lstat. O_NONBLOCK keeps the open from waiting should a pipe stand there by
  // then.
  const int noFollow = links == Links::followed ? 0 : O_NOFOLLOW;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | noFollow);
  if (fd < 0) {
    refusal = unreadable(path, errno, error);
    return -1;
  }
  // The name may have been given to another file between the two looks.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    refusal = notAFile(path, info.st_mode, error);
    ::close(fd);
    return -1;
  }
  refusal = FileRefusal::none;
  return fd;
}

int openRegularFile(const std::string& path, std::string& error, Links links) {
  FileRefusal refusal;
  return openRegularFile(path, refusal, error, links);
}

bool isRegularFile(const std::string& path, std::string& error) {
  struct stat info;
  // The comma operator drops the helper's FileRefusal and yields false; stat follows links, so a
  // link to a regular file passes.
  if (::stat(path.c_str(), &info) != 0) return unreadable(path, errno, error), false;
  if (!S_ISREG(info.st_mode)) return notAFile(path, info.st_mode, error), false;
  return true;
}

std::vector<std::string> regularFilesAmong(const std::vector<std::string>& paths,
                                           std::vector<std::string>& refusals) {
  std::vector<std::string> files;
  for (const std::string& path : paths) {
    std::string error;
    // Each path gets a fresh error string; refusals is only appended to, so it may already hold
    // the caller's earlier sentences.
    if (isRegularFile(path, error)) files.push_back(path);
    else refusals.push_back(error);
  }
  return files;
}

FileRefusal readRegularFile(const std::string& path, std::size_t maxBytes, std::string& bytes,
                            std::string& error, Links links) {
  FileRefusal refusal;
  const int fd = openRegularFile(path, refusal, error, links);
  if (fd < 0) return refusal;
  struct stat info;
  bytes.clear();
  // When fstat fails the size check is skipped, and only the cap in the read loop applies.
  if (::fstat(fd, &info) == 0 && std::size_t(info.st_size) > maxBytes) {
    ::close(fd);
    return tooLarge(path, maxBytes, error);
  }
  // Files of /proc tell no size, and a file may grow while it is read.
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) refusal = unreadable(path, errno, error);
    else if (bytes.size() + std::size_t(n) > maxBytes) refusal = tooLarge(path, maxBytes, error);
    // A read of 0 is the end of the file and leaves refusal at none, as openRegularFile set it.
    if (n <= 0 || refusal != FileRefusal::none) break;
    bytes.append(buffer, std::size_t(n));
  }
  ::close(fd);
  return refusal;
}

}  // namespace orx
