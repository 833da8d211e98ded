#include "base/replaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

bool writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

bool exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

namespace orx {

bool replaceFile(const std::string& path, const std::string& bytes, std::string& error) {
  struct stat old;
  const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : newFileMode();
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    error = systemError("\"" + path + "\" could not be written");
    return false;
  }
  bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
  if (!ok) error = systemError("\"" + path + "\" could not be written");
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = systemError("\"" + path + "\" could not be written");
  }
  if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    error = systemError("\"" + path + "\" could not be replaced");
  }
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

std::string freeFileName(const std::string& base) {
  std::string name = base;
  for (int n = 2; exists(name); ++n) name = base + "-" + std::to_string(n);
  return name;
}

std::string moveAside(const std::string& path, const std::string& base, std::string& error) {
  for (int n = 1;; ++n) {
    const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
      return name;
    if (errno != EEXIST) {
      error = systemError("\"" + path + "\" could not be renamed to \"" + name + "\"");
      return "";
    }
  }
}

std::string copyAside(const std::string& path, const std::string& base, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    error = systemError("\"" + path + "\" could not be read");
    return "";
  }
  for (int n = 1;; ++n) {
    const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newFileMode());
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      error = systemError("\"" + name + "\" could not be created");
      return "";
    }
    const bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    if (::close(fd) == 0 && ok) return name;
    error = systemError("\"" + name + "\" could not be written");
    ::unlink(name.c_str());
    return "";
  }
}

}  // namespace orx
