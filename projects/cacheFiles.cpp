#include "projects/cacheFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "base/md5.h"

namespace orx {

std::string cacheFileName(const std::string& imagePath, const char* suffix) {
  return md5Hex(imagePath + suffix);
}

bool isCacheFileName(const std::string& name) {
  if (name.size() != 32) return false;
  for (char c : name)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

std::string cacheFilePath(const std::string& directory, const std::string& name) {
  return isCacheFileName(name) ? directory + "/" + name : std::string();
}

void removeCacheFile(const std::string& directory, const std::string& name) {
  const std::string path = cacheFilePath(directory, name);
  struct stat info;
  if (path.empty() || ::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  ::unlink(path.c_str());
}

// mkstemp would make the file 0600; open() with 0666 lets the kernel apply the umask, which
// no thread has to read (reading it means setting it, racing every other thread's files).
std::string createCacheFile(const std::string& directory, const std::string& stem) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<int> pick(0, int(sizeof letters) - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = directory + "/" + stem;
    for (int k = 0; k < 6; ++k) path += letters[pick(random)];
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST) break;
  }
  return "";
}

}  // namespace orx
