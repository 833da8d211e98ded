// The file side of the recovery of moved image folders: the missing folders of the images
// tables and their new places, which the images tables and the projects read afterwards
// take. Free of widgets; the panel asks the user (ValidateImagePathsDialog).
#pragma once
#include <map>
#include <string>
#include <vector>

#include "base/json.h"

// A missing image folder and what the recovery found for it.
struct PathCorrection {
  std::string replacement;             // the new folder with a trailing '/'; empty: none
  std::map<std::string, bool> images;  // file name to whether it was found in the new place
};
// Missing folder (with its trailing '/') to its correction, in byte order.
using PathCorrections = std::map<std::string, PathCorrection>;

namespace orx {

class ProjectTab;

// Called after each file a repair of moved folders makes, writes or removes; null in the
// program. Tests stop the process there.
extern void (*repairStepHook)();

// A cache file of a record in a moved folder and the name it takes after the new path.
struct CacheLink {
  std::string oldName;
  std::string newName;
};

// Adds each folder of the tab's images table that is missing, with the file names of its
// images (not found yet).
void collectMissingDirectories(const ProjectTab& tab, PathCorrections& corrections);
// Rewrites the tab's images table: corrected paths (a path that meets an existing record
// merges into it, counts added), cache files also named after the new path, cache names
// reduced to valid bare names. Returns the cache files' old names, which the stored tables
// name until the corrected ones are stored; they are removed after that.
std::vector<std::string> applyPathCorrections(ProjectTab& tab, const PathCorrections& corrections);
// Rewrites the image paths a stored project names by `corrections`: each of its "Images" and
// every "Path" member inside its other members (the layers of its module sections), so that
// each layer still finds its image. False when an image of "Images" lies in a missing folder
// that was given no new place.
bool correctProjectPaths(json::Object& project, const PathCorrections& corrections);
// The links that applyPathCorrections may make in the tab's folder, before it makes them:
// every valid cache name of a record in a folder given a new place.
std::vector<CacheLink> plannedCacheLinks(const ProjectTab& tab, const PathCorrections& corrections);

}  // namespace orx
