// The project manager's stored state without widgets: the Projects and Templates tabs
// (ProjectTab) with their tables and their four files, read and written together. The panel
// shows rows of it; tests and batches use it without a display. GUI thread only.
#pragma once
#include <string>
#include <vector>

#include "base/folderLock.h"
#include "projects/ProjectTab.h"
#include "projects/pathRecovery.h"

namespace orx {

// Called after each file that saveAll renames into place or removes; null in the program.
// Tests stop the process there.
extern void (*storeStepHook)();

class ProjectStore {
 public:
  ProjectStore();

  ProjectTab& projects() { return projects_; }
  ProjectTab& templates() { return templates_; }
  // 0 Projects, 1 Templates.
  ProjectTab& tab(int index) { return index == 1 ? templates_ : projects_; }

  // Gives the tabs their folders, each locked for this process (base/folderLock.h): one
  // running program at a time works on a folder's files, since each store writes its whole
  // tables. False when another running program holds one of them, which folderInUse() then
  // names: the tabs keep their folders and locks. A folder that cannot be locked here (a
  // read-only one, a file system without locks) is taken unlocked.
  bool setDirectories(const std::string& projects, const std::string& templates);
  // The folder another running program held at the last setDirectories; empty when none.
  const std::string& folderInUse() const { return folderInUse_; }

  // Both tabs' images files (ProjectTab), each in the tab's folder or the default one; the
  // notices of the files that were not used, in that order. The projects files are read tab
  // by tab, since the rows of one are made before the other is read.
  std::vector<std::string> readImagesFiles();
  // The projects file of tab `index` (ProjectTab::readProjectsFile), after the images
  // files, then the cache files that no record names go (removeUnnamedCacheFiles) unless a
  // repair is under way: for the user, the notice of a file that was not used, then the
  // names that projects named alike were given.
  std::vector<std::string> readProjectsFile(int index, const PathCorrections& corrections);
  // The files of each tab that has a folder, its projects and images files as one set
  // (ProjectTab::writeFiles); each tab is tried. Raises ProjectFileError with every
  // failure's message, one per line, when any failed.
  void saveAll();
  // Empties every table; the folders stay.
  void clear();

  // A repair of moved image folders, so that a kill at any step loses no record and leaves
  // no file behind. Its record, ".orxrepair" in the Projects folder, lists the cache links
  // it makes; it is written before the first link, marked stored before the first table
  // file is written, and removed once the cache files' old names are gone.
  //
  // Rewrites both images tables by `corrections` (applyPathCorrections), after writing the
  // record when they give any folder a new place. False, with the reason in `error`, when
  // the record could not be written: the tables are then left alone.
  bool startRepair(const PathCorrections& corrections, std::string& error);
  // Marks the record stored, writes the four files, then removes the cache files' old names
  // that no table names and the record. Raises ProjectFileError when a table file failed:
  // the record stays, so the next start writes them again.
  void finishRepair();
  // At a start, after the images files were read: a repair killed before it was marked
  // stored is undone (the links it made that no table names go) and false returned, so the
  // user is asked again; one killed after is taken up again: its corrections go into
  // `corrections`, both images tables take them, and true is returned; finishRepair then
  // ends it. False also when there is none.
  bool resumeRepair(PathCorrections& corrections);

 private:
  // A repair under way: its corrections and, per tab, the folder and the planned links.
  struct Repair {
    PathCorrections corrections;
    std::vector<std::string> folders;           // Projects, Templates
    std::vector<std::vector<CacheLink>> links;  // per tab, as `folders`
    bool stored = false;
  };
  std::string repairRecordPath();
  bool writeRepairRecord(std::string& error);
  void endRepair();
  // Each tab's folder with its images table's cache names, for the links of the record.
  bool namedInTab(int tab, const std::string& name);

  ProjectTab projects_;
  ProjectTab templates_;
  FolderLock locks_[2];  // Projects, Templates
  std::string folderInUse_;
  Repair repair_;
  bool repairing_ = false;
};

}  // namespace orx
