// One tab of the project manager without its rows: the tab's folder, its projects table and
// images table, and their two files in that folder. Free of widgets, so the tables and files
// are tested without a display. GUI thread only, except where a comment says otherwise.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/json.h"
#include "projects/pathRecovery.h"

namespace orx {

// A tab's file that could not be written, or copied aside before its overwrite; the
// message names the file and gives the reason, for the user.
class ProjectFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What reading one of a tab's files found besides its table.
struct TableFileRead {
  static constexpr int unknownVersion = -1;
  // The file holds another version of the format: it was read, and it is copied aside
  // (".orxprojects.v3") before its first overwrite. 0 for the current version;
  // unknownVersion for a version that is no small whole number (a string, a real, a number
  // out of range), copied aside as ".orxprojects.unknown-version".
  int foreignVersion = 0;
  // For the user, naming the file, when the file is there but was not used: set aside as
  // damaged (its list starts empty), or not readable (not written during this run); or when
  // entries of the wrong kind were left out of it (the file was copied aside first). Empty
  // when the file was used whole or is missing or blank.
  std::string notice;
  // Projects that had the name of an earlier project of the file, each with the free name
  // it was given (old name, new name).
  std::vector<std::pair<std::string, std::string>> renamed;
};

// The target takes every member of the source but its own five row values and its "Images".
void copyProjectSettings(const json::Object& source, json::Object& target);

// The sum of two counts of an image's uses, held inside int's range: a count read from a
// file may be any int.
int addImageUses(int a, int b);

// The first pair of each name of a table, for work over all its projects or images that
// would otherwise search the table once per item. Valid while no pair is added, removed or
// renamed.
class TableIndex {
 public:
  explicit TableIndex(json::Object& table);
  // Null when the table has no pair of that name.
  json::Pair* find(const std::string& name) const;

 private:
  std::unordered_map<std::string, json::Pair*> pairs_;
};

class ProjectTab {
 public:
  // `projectsFileName` is ".orxprojects" or ".orxtemplates"; `defaultDirectory` gives the
  // folder used where none was set.
  ProjectTab(std::string projectsFileName, std::string (*defaultDirectory)());
  // The background jobs' snapshots of the tab lapse.
  ~ProjectTab();
  ProjectTab(const ProjectTab&) = delete;
  ProjectTab& operator=(const ProjectTab&) = delete;

  // UTF-8 with '/' separators, without a trailing '/'; empty until set.
  const std::string& directory() const { return directory_; }
  // The folder, where the per-image cache files lie; the default one, created when
  // missing, when none was set.
  const std::string& directoryOrDefault();
  // The projects file, in the folder or the default one.
  std::string projectsFilePath() { return directoryOrDefault() + "/" + projectsFileName_; }
  // A new folder makes the tab another one for the background jobs; the tables stay.
  void setDirectory(const std::string& directory);
  // Changed by every change of folder and by the tab's end: a background job's snapshot of
  // the tab is valid while the value it copied is current. Any thread reads it.
  const std::shared_ptr<std::atomic<unsigned>>& generation() const { return generation_; }

  // The files, ".orximages" and the projects file in the tab's folder. A file that is not
  // JSON or has no version pair is set aside unchanged under a free name
  // (".orxprojects.damaged", "-2", ...) and its table starts empty; a file that can be
  // neither read nor set aside keeps the table as it was and is not written during the
  // run. Leading version pairs are dropped from the table. An entry of the wrong kind (a
  // project that is no object, "Images" that is no list, a record that is no object, a
  // member of another type than the readers take, a version pair after other entries) is
  // left out, once the file was copied aside byte for byte under such a free name; a file
  // that could not be copied is not written during the run. Each record of the images file
  // then names its own image's cache files (cacheFileName of its path), never another
  // image's: a name it gives otherwise (another folder's, another image's, one of no rule)
  // becomes its own metadata name, which the start's jobs fill where the file is missing,
  // and its own thumbnail or developed name where that file is there, else none, so that
  // the jobs or Prepare make it. A later record of a path already recorded goes into the
  // first, which takes the names it lacks and the count. A change holds
  // storedRecordsDisagree() until the files are written.
  TableFileRead readImagesFile();
  // Also brings every project's five row values into their types (missing dates are now),
  // gives a project named as an earlier one (a hand-edited or merged file) a free name, and
  // rewrites image paths by `corrections`; a project with an image in a missing folder
  // without a replacement becomes incomplete. Then the images table's counts are taken
  // from the projects (the images file only keeps them for a reader): an image the projects
  // name without a record gets one naming its own cache files that are there (the image
  // jobs make the others), and a record no project names goes, once the projects file was
  // read whole. When that changed a record, storedRecordsDisagree() holds until the files
  // are written.
  TableFileRead readProjectsFile(const PathCorrections& corrections);
  // The stored images file holds records that the reads corrected: counts or records that
  // the projects contradict (a kill between the two files' renames, a hand-edited or merged
  // file), or cache names that are not the records' own.
  bool storedRecordsDisagree() const { return storedRecordsDisagree_; }
  // Writes the projects file and ".orximages" as one set (replaceFiles): each beside its
  // old file, one version pair first, and renamed over it once both are complete. Each
  // record's count is first taken from the projects, so that what is stored is the uses
  // they give, whatever was counted since (a record keeps its place), and an image they list
  // without a record gets one again, naming its own cache files that are there. A file that
  // would be written as it stands (its table unchanged since it was read or written) is left
  // alone: a store that changed nothing writes nothing. Then the cache files of the records
  // released since go, unless a record names them again; `step` is called after each rename
  // and each removal. A file that is not written this run is left alone. Raises
  // ProjectFileError, naming the file, when a write or the copy aside of another version
  // failed: then neither file was replaced and no cache file removed.
  void writeFiles(const std::function<void()>& step = {});
  // Removes the cache files of the tab's folder that no record names (a kill between a
  // batch's move of new metadata files into the folder and the tables' write leaves such
  // files): regular files named by 32 upper-case hex digits, never links, folders or other
  // names. Only once both files were read whole, and not the files of records released
  // since, which writeFiles removes once the tables without them are stored.
  void removeUnnamedCacheFiles();
  // Empties both tables and the incomplete projects; the folder stays.
  void clear();

  // The first pair of that name in the projects table, or the table's end.
  json::Object::iterator findProject(const std::string& name);
  bool hasProject(const std::string& name) const;
  // The named project's "Images" array, appended when missing; the project must exist.
  json::Array& projectImages(const std::string& name);
  // The record of `path` in the images table, or the table's end.
  json::Object::iterator findImageRecord(const std::string& path);
  // `name` when no project of the tab has it, else name_1, name_2, ...
  std::string uniqueName(const std::string& name) const;

  // The images registry. Records are rewritten by removing them and appending them anew.
  // Each path counts one use more, for the project that names it now or is about to, until
  // writeFiles takes the counts from the projects; a new path gets its short metadata file
  // (exiftool) and a record of count 1.
  void registerImages(const std::vector<std::string>& paths);
  // Called once the paths were taken out of their project: the record of an image that no
  // project of the tab names goes, the others count the uses the projects give. The cache
  // files of a record that went are removed by the next writeFiles that stores the tables
  // without it: only bare names of 32 upper-case hex digits naming regular files of the
  // tab's folder.
  void releaseImages(const std::vector<std::string>& paths);
  // Leaves the cache file `name` of an image without a record for removal by the next
  // writeFiles (the stored tables may still name it until then).
  void releaseCacheFile(const std::string& name) { releasedCacheFiles_.push_back(name); }

  // Project name to project object, in file order.
  json::Object projectsTable;
  // Image path to its record {"count", "prepared", "thumbnail", "metadata"}.
  json::Object imagesTable;
  // Projects of which an image lies in a missing folder that was given no replacement.
  std::set<std::string> incompleteProjects;
  // Images whose thumbnail a queued or running job is making, so that it is made once.
  std::set<std::string> thumbnailsQueued;

 private:
  // What reading a file left for writing it.
  struct FileState {
    bool writable = false;   // the read used the file, found none or set it aside
    bool whole = false;      // the read took every entry of the file, or found none
    int foreignVersion = 0;  // copied aside before the first overwrite; 0: none
    // The file's bytes as last read or written; for no file, the text of an empty table.
    // A table whose text is these bytes is not written again.
    std::optional<std::string> stored;
  };
  // The entries of the wrong kind are left out of `table`; each is described for the user.
  using SoundEntries = std::vector<std::string> (*)(json::Object& table, const char* versionKey);
  TableFileRead readTableFile(const std::string& path, const char* versionKey,
                              SoundEntries keepSound, json::Object& table, FileState& state);
  // Adds the file's (path, text) to `files` when it is written this run and its text is not
  // what the file holds, after copying another version aside; true when it did.
  bool prepareTableFile(const std::string& path, const char* versionKey, json::Object& table,
                        FileState& state,
                        std::vector<std::pair<std::string, std::string>>& files);
  // Gives each record its own cache names and one record per path (readImagesFile). True
  // when a record changed.
  bool ownCacheNames();
  void correctProjectImages(const PathCorrections& corrections);
  // Gives each record the uses the projects give and each image they list a record; as the
  // projects file is read (`reading`) also drops the records no project names. True when a
  // record changed.
  bool countImageUses(bool reading);
  void registerNewImages(const std::vector<std::string>& paths);
  // Leaves a dropped record's cache files for removal once the tables stop naming them.
  void releaseCacheFiles(const json::Object& record);

  std::string projectsFileName_;
  std::string (*defaultDirectory_)();
  std::string directory_;
  std::shared_ptr<std::atomic<unsigned>> generation_ = std::make_shared<std::atomic<unsigned>>(0);
  FileState projectsFile_;
  FileState imagesFile_;
  // Cache files of released records, removed by the next writeFiles that succeeds.
  std::vector<std::string> releasedCacheFiles_;
  bool storedRecordsDisagree_ = false;
};

}  // namespace orx
