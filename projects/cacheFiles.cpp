/*
 * Builds the names of the per-image cache files, checks them, and tests for or deletes such a file
 * in a folder. hasCacheFile and removeCacheFile build a path only from a name that passes
 * isCacheFileName, and act only when lstat finds a regular file there.
 */
#include "projects/cacheFiles.h"

#include <sys/stat.h>
#include <unistd.h>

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

bool isRegularCacheFile(const std::string& path) {
  struct stat info;
  // lstat reports a link itself rather than its target, so a link to a regular file is not counted
  // as one.
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool hasCacheFile(const std::string& directory, const std::string& name) {
  const std::string path = cacheFilePath(directory, name);
  return !path.empty() && isRegularCacheFile(path);
}

void removeCacheFile(const std::string& directory, const std::string& name) {
  if (hasCacheFile(directory, name)) ::unlink(cacheFilePath(directory, name).c_str());
}

}  // namespace orx
