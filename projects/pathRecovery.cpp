/*
 * Rewrites a tab's images table and its projects once moved image folders have been found.
 * collectMissingDirectories gathers each missing folder with its image names, and the recovery
 * fills in the new places. plannedCacheLinks then lists the cache files that would take new names.
 * applyPathCorrections renames the records and hard-links their cache files under names derived
 * from the new paths, and correctProjectPaths rewrites a project's image paths. Corrections are
 * keyed by folder with its trailing '/', so a path without '/' is never corrected.
 */
#include "projects/pathRecovery.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/json.h"
#include "base/paths.h"
#include "projects/ProjectTab.h"
#include "projects/cacheFiles.h"

namespace orx {

// Called, when set, right after each new hard link is made, before the old name joins
// `superseded`.
void (*repairStepHook)() = nullptr;

namespace {

using json::Object;

// A stored cache name as a valid bare name, else empty.
std::string bareCacheName(const std::string& stored) {
  const std::string name = fileNameOfPath(stored);
  return isCacheFileName(name) ? name : std::string();
}

// lstat does not follow a symbolic link, so a link counts as no regular file.
bool regularFile(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Equal device and inode: the two names are hard links of one file, as linkCacheFile leaves them.
bool sameFile(const std::string& a, const std::string& b) {
  struct stat first, second;
  return ::lstat(a.c_str(), &first) == 0 && ::lstat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The cache file `name` also named after the image's new path; the name the record keeps.
// The old name stays until the corrected tables are stored, since the stored ones name it:
// it joins `superseded`. A link left by an earlier repair that was killed is taken as made.
std::string linkCacheFile(const std::string& directory, const std::string& name,
                          const std::string& newPath, const char* suffix,
                          std::vector<std::string>& superseded) {
  if (name.empty()) return name;
  const std::string renamed = cacheFileName(newPath, suffix);
  if (renamed == name) return name;
  const std::string from = directory + "/" + name;
  const std::string to = directory + "/" + renamed;
  // A missing or non-regular old file gives an empty name, so the record names no cache file of
  // that kind.
  if (!regularFile(from)) return "";
  if (::link(from.c_str(), to.c_str()) != 0) {
    // Any other failure keeps the old name, and the old name is not superseded, so the record
    // still finds its file.
    if (!(errno == EEXIST && sameFile(from, to))) return name;
  } else if (repairStepHook) {
    repairStepHook();
  }
  superseded.push_back(name);
  return renamed;
}

// The correction of the folder of `path`, null when its folder is not a missing one.
const PathCorrection* folderCorrection(const std::string& path,
                                       const PathCorrections& corrections) {
  // The folder part keeps its '/': for "/a/b/x.cr2" the key looked up is "/a/b/".
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return nullptr;
  const auto found = corrections.find(path.substr(0, slash + 1));
  return found == corrections.end() ? nullptr : &found->second;
}

// The new path of `path` by `corrections`, empty when its folder was given no new place.
std::string correctedPath(const std::string& path, const PathCorrections& corrections) {
  const PathCorrection* correction = folderCorrection(path, corrections);
  if (!correction || correction->replacement.empty()) return "";
  // With "/a/b/" corrected to "/c/", the path "/a/b/x.cr2" becomes "/c/x.cr2".
  return correction->replacement + path.substr(path.rfind('/') + 1);
}

// Every "Path" member of the objects inside `value`, at any depth.
void correctPathMembers(json::Value& value, const PathCorrections& corrections) {
  if (value.type() == json::Type::Array) {
    for (json::Value& element : value.getArray()) correctPathMembers(element, corrections);
    return;
  }
  if (value.type() != json::Type::Object) return;
  for (json::Pair& member : value.getObj()) {
    // A "Path" that is no string is searched deeper like any other member.
    if (member.name != "Path" || member.value.type() != json::Type::String) {
      correctPathMembers(member.value, corrections);
      continue;
    }
    const std::string path = correctedPath(member.value.getStr(), corrections);
    if (!path.empty()) member.value = path;
  }
}

}  // namespace

bool correctProjectPaths(json::Object& project, const PathCorrections& corrections) {
  bool complete = true;
  for (json::Pair& member : project) {
    // Only an "Images" array holds bare path strings; every other member is searched for "Path"
    // members.
    if (member.name != "Images" || member.value.type() != json::Type::Array) {
      correctPathMembers(member.value, corrections);
      continue;
    }
    for (json::Value& element : member.value.getArray()) {
      const PathCorrection* correction = folderCorrection(element.getStr(), corrections);
      if (!correction) continue;
      // The element keeps its old path; the project is then reported as incomplete.
      if (correction->replacement.empty()) complete = false;
      else element = correctedPath(element.getStr(), corrections);
    }
  }
  return complete;
}

std::vector<CacheLink> plannedCacheLinks(const ProjectTab& tab,
                                         const PathCorrections& corrections) {
  std::vector<CacheLink> links;
  for (const json::Pair& record : tab.imagesTable) {
    const std::string path = correctedPath(record.name, corrections);
    // The same names applyPathCorrections would link, without looking at the disk, so an entry may
    // name a file that does not exist.
    if (path.empty() || record.value.type() != json::Type::Object) continue;
    for (int k = 0; k < 3; ++k) {
      const std::string name =
          bareCacheName(findMember(record.value.getObj(), cacheKinds[k].key).getStr());
      const std::string renamed = cacheFileName(path, cacheKinds[k].suffix);
      if (!name.empty() && name != renamed) links.push_back({name, renamed});
    }
  }
  return links;
}

void collectMissingDirectories(const ProjectTab& tab, PathCorrections& corrections) {
  for (const json::Pair& record : tab.imagesTable) {
    const std::size_t slash = record.name.rfind('/');
    if (slash == std::string::npos) continue;
    const std::string directory = record.name.substr(0, slash + 1);
    if (isDirectory(directory)) continue;
    // emplace keeps an entry already present, so an image already marked found stays true on a
    // second call.
    corrections[directory].images.emplace(record.name.substr(slash + 1), false);
  }
}

std::vector<std::string> applyPathCorrections(ProjectTab& tab,
                                              const PathCorrections& corrections) {
  std::vector<std::string> superseded;
  Object& table = tab.imagesTable;
  const std::string directory = tab.directory();
  for (std::size_t i = 0; i < table.size();) {
    std::string path = table[i].name;
    // A copy, since table[i].value is replaced below while these names are still read.
    const Object old = table[i].value.getObj();
    std::string names[3];
    for (int k = 0; k < 3; ++k)
      names[k] = bareCacheName(findMember(old, cacheKinds[k].key).getStr());
    const int count = findMember(old, "count").getInt();

    const std::size_t slash = path.rfind('/');
    const auto found = slash == std::string::npos ? corrections.end()
                                                  : corrections.find(path.substr(0, slash + 1));
    const bool moved = found != corrections.end() && !found->second.replacement.empty();
    // A folder with an empty replacement leaves the path, and so its record, as it was.
    if (moved) path = found->second.replacement + path.substr(slash + 1);

    auto other = std::find_if(table.begin(), table.end(), [&](const json::Pair& p) {
      return p.name == path && &p != &table[i];
    });
    if (moved && other != table.end()) {
      // The image is already known under its new path: one record with both counts; a cache
      // file the known record lacks is taken over, the others go.
      Object& kept = other->value.getObj();
      const int keptCount = findMember(kept, "count").getInt();
      std::string keptNames[3];
      for (int k = 0; k < 3; ++k) {
        keptNames[k] = bareCacheName(findMember(kept, cacheKinds[k].key).getStr());
        if (keptNames[k].empty())
          keptNames[k] = linkCacheFile(directory, names[k], path, cacheKinds[k].suffix, superseded);
        else if (!names[k].empty() && names[k] != keptNames[k])
          superseded.push_back(names[k]);
      }
      kept = Object{{"count", addImageUses(keptCount, count)}, {"prepared", keptNames[0]},
                    {"thumbnail", keptNames[1]}, {"metadata", keptNames[2]}};
      // No ++i: the next record moves into place i. For example, [/old/x, /new/x] with /old/
      // corrected to /new/ merges the first record into the second, which then sits at 0 and is
      // kept unchanged.
      table.erase(table.begin() + std::ptrdiff_t(i));
      continue;
    }
    if (moved)
      for (int k = 0; k < 3; ++k)
        names[k] = linkCacheFile(directory, names[k], path, cacheKinds[k].suffix, superseded);
    table[i].name = path;
    // The count member is copied as stored; the three cache names are written in cacheKinds order.
    table[i].value = Object{{"count", findMember(old, "count")}, {"prepared", names[0]},
                            {"thumbnail", names[1]}, {"metadata", names[2]}};
    ++i;
  }
  return superseded;
}

}  // namespace orx
