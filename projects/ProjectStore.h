// The project manager's stored state without widgets: the Projects and Templates tabs
// (ProjectTab) with their tables and their four files, read and written together. The panel
// shows rows of it; tests and batches use it without a display. GUI thread only.
#pragma once
#include <string>
#include <vector>

#include "projects/ProjectTab.h"

namespace orx {

class ProjectStore {
 public:
  ProjectStore();

  ProjectTab& projects() { return projects_; }
  ProjectTab& templates() { return templates_; }
  // 0 Projects, 1 Templates.
  ProjectTab& tab(int index) { return index == 1 ? templates_ : projects_; }

  void setDirectories(const std::string& projects, const std::string& templates);

  // Both tabs' images files (ProjectTab), each in the tab's folder or the default one; the
  // notices of the files that were not used, in that order. The projects files are read tab
  // by tab, since the rows of one are made before the other is read.
  std::vector<std::string> readImagesFiles();
  // Both projects files, then both images files, of the tabs that have a folder; each is
  // tried. Raises ProjectFileError with every failure's message, one per line, when any
  // failed.
  void saveAll();
  // Empties every table; the folders stay.
  void clear();

 private:
  ProjectTab projects_;
  ProjectTab templates_;
};

}  // namespace orx
