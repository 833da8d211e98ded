// What the recovery of moved image folders found: the missing folders of the images tables
// and their new places, which the images tables and the projects read afterwards take.
#pragma once
#include <map>
#include <string>

// A missing image folder and what the recovery found for it.
struct PathCorrection {
  std::string replacement;             // the new folder with a trailing '/'; empty: none
  std::map<std::string, bool> images;  // file name to whether it was found in the new place
};
// Missing folder (with its trailing '/') to its correction, in byte order.
using PathCorrections = std::map<std::string, PathCorrection>;
