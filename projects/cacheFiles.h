// The cache files the project manager keeps per image in a tab's folder: named after the
// image path's MD5 and a suffix, 32 upper-case hex digits. Records read from a file may
// name anything, so every name is checked before a file is read, renamed or deleted. The
// files are the program's own: only a regular file under a cache name is one, and what
// else stands there (a link, whether its file exists or not, a folder, a named pipe) is
// never read or followed; a cache file is written over the name itself
// (renameTemporaryFileInPlace, replaceOwnFile), never through a link.
#pragma once
#include <string>

namespace orx {

// The three cache files of an image record: the record's member that names the file, and
// the suffix of its name.
struct CacheKind {
  const char* key;
  const char* suffix;
};
inline constexpr CacheKind cacheKinds[] = {
    {"prepared", ".prepared"}, {"thumbnail", ".thumbnail"}, {"metadata", ".metadata"}};

// md5Hex(imagePath + suffix); suffix ".metadata", ".thumbnail" or ".prepared".
std::string cacheFileName(const std::string& imagePath, const char* suffix);
// 32 upper-case hex digits and nothing else.
bool isCacheFileName(const std::string& name);
// directory + "/" + name for a valid name, else empty.
std::string cacheFilePath(const std::string& directory, const std::string& name);
// Whether `path` is a regular file itself, not a link to one.
bool isRegularCacheFile(const std::string& path);
// Whether the valid name `name` names a regular file (not a link) in `directory`.
bool hasCacheFile(const std::string& directory, const std::string& name);
// Deletes the named cache file when the name is valid and names a regular file (not a link);
// creates nothing, and a failure is not reported.
void removeCacheFile(const std::string& directory, const std::string& name);

}  // namespace orx
