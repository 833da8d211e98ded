/*
 * Holds the Projects and Templates tabs and works on both together: it locks their folders, reads
 * and saves their table files, and repairs moved image folders. A repair goes through startRepair,
 * then finishRepair; at a later start, resumeRepair undoes or takes up a repair left by a kill.
 * All three share repair_ and repairing_, and the record file that writeRepairRecord makes is the
 * only state that outlives the process. Each file change during a repair calls repairStepHook when
 * one is set, and saveAll also calls storeStepHook, so tests can stop the process between changes.
 */
#include "projects/ProjectStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "base/formatMessage.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "base/regularFiles.h"
#include "base/replaceFile.h"
#include "projects/cacheFiles.h"

namespace orx {

void (*storeStepHook)() = nullptr;

namespace {

const char* const repairRecordName = ".orxrepair";
const char* const repairVersionKey = "Kelvanta Folder Repair";
// Two names per cache file of a tab's records: far below this for any user's tabs.
constexpr std::size_t largestRepairRecord = std::size_t(256) << 20;

void repairStep() {
  if (repairStepHook) repairStepHook();
}

// True only when both paths are regular files (lstat, so a symbolic link never counts) with the
// same device and inode, that is two hard links to one file; an empty path or a failed lstat gives
// false.
bool sameFile(const std::string& a, const std::string& b) {
  struct stat first, second;
  return !a.empty() && !b.empty() && ::lstat(a.c_str(), &first) == 0 &&
         ::lstat(b.c_str(), &second) == 0 && S_ISREG(first.st_mode) &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

ProjectStore::ProjectStore()
    : projects_(".orxprojects", defaultProjectsDirectory),
      templates_(".orxtemplates", defaultTemplatesDirectory) {}

bool ProjectStore::setDirectories(const std::string& projects, const std::string& templates) {
  // The new folders are locked before the old ones are let go: a folder kept stays held.
  const std::string folders[] = {projects, templates};
  // Locks go into a local array first: on a refusal the function returns before locks_ or the
  // tabs' folders change, so the old locks stay held.
  FolderLock taken[2];
  for (int i = 0; i < 2; ++i)
    if (taken[i].take(folders[i]) == FolderLock::State::elsewhere) {
      folderInUse_ = folders[i];
      return false;
    }
  folderInUse_.clear();
  for (int i = 0; i < 2; ++i) locks_[i] = std::move(taken[i]);
  projects_.setDirectory(projects);
  templates_.setDirectory(templates);
  return true;
}

std::vector<std::string> ProjectStore::readImagesFiles() {
  std::vector<std::string> notices;
  for (ProjectTab* tab : {&projects_, &templates_}) {
    const TableFileRead read = tab->readImagesFile();
    if (!read.notice.empty()) notices.push_back(read.notice);
  }
  return notices;
}

std::vector<std::string> ProjectStore::readProjectsFile(int index,
                                                       const PathCorrections& corrections) {
  const TableFileRead read = tab(index).readProjectsFile(corrections);
  // A repair under way keeps the old names of its cache files until its tables are stored.
  if (!repairing_) tab(index).removeUnnamedCacheFiles();
  std::vector<std::string> notices;
  if (!read.notice.empty()) notices.push_back(read.notice);
  if (!read.renamed.empty()) {
    std::string names;
    // Each rename adds a line such as "A" -> "A_1" below the heading.
    for (const auto& [old, given] : read.renamed) names += "\n\"" + old + "\" -> \"" + given + "\"";
    notices.push_back(formatMessage(_("\"%s\" names several projects alike; the later ones "
                                      "were renamed:"),
                                    tab(index).projectsFilePath()) +
                      names);
  }
  return notices;
}

void ProjectStore::saveAll() {
  std::string failures;
  // Runs after each file replaced or removed: the test hook always, the repair hook only while a
  // repair is under way.
  const auto step = [this] {
    if (storeStepHook) storeStepHook();
    if (repairing_) repairStep();
  };
  for (ProjectTab* tab : {&projects_, &templates_}) {
    // The second tab is written even when the first failed; the messages are joined one per line
    // into one error.
    try {
      tab->writeFiles(step);
    } catch (const ProjectFileError& e) {
      failures += (failures.empty() ? "" : "\n") + std::string(e.what());
    }
  }
  if (!failures.empty()) throw ProjectFileError(failures);
}

void ProjectStore::clear() {
  projects_.clear();
  templates_.clear();
}

std::string ProjectStore::repairRecordPath() {
  return projects_.directoryOrDefault() + "/" + repairRecordName;
}

bool ProjectStore::writeRepairRecord(std::string& error) {
  json::Object corrections;
  // Only corrections that give a folder a new place are recorded. The version key, set to 1, is
  // what resumeRepair checks to know the file as a record.
  for (const auto& [folder, correction] : repair_.corrections)
    if (!correction.replacement.empty()) corrections.push_back({folder, correction.replacement});
  json::Array tabs;
  for (std::size_t t = 0; t < repair_.folders.size(); ++t) {
    json::Array links;
    for (const CacheLink& link : repair_.links[t])
      links.push_back(json::Array{link.oldName, link.newName});
    tabs.push_back(json::Object{{"folder", repair_.folders[t]}, {"links", std::move(links)}});
  }
  const json::Object record{{repairVersionKey, 1},
                            {"stored", repair_.stored},
                            {"corrections", std::move(corrections)},
                            {"tabs", std::move(tabs)}};
  return replaceFile(repairRecordPath(), json::writeFormatted(json::Value(record)), error);
}

bool ProjectStore::namedInTab(int index, const std::string& name) {
  for (const json::Pair& record : tab(index).imagesTable)
    for (const char* key : {"prepared", "thumbnail", "metadata"})
      if (findMember(record.value.getObj(), key).getStr() == name) return true;
  return false;
}

void ProjectStore::endRepair() {
  ::unlink(repairRecordPath().c_str());
  repair_ = Repair();
  repairing_ = false;
}

bool ProjectStore::startRepair(const PathCorrections& corrections, std::string& error) {
  // A record is needed only when some folder gets a new place. Otherwise the corrections are
  // applied directly, with no record and no repairing state.
  const bool moves = std::any_of(corrections.begin(), corrections.end(),
                                 [](const auto& c) { return !c.second.replacement.empty(); });
  if (moves) {
    repair_ = Repair();
    repair_.corrections = corrections;
    for (ProjectTab* tab : {&projects_, &templates_}) {
      repair_.folders.push_back(tab->directory());
      repair_.links.push_back(plannedCacheLinks(*tab, corrections));
    }
    // The record must exist before any link or table change. When it cannot be written, repair_ is
    // reset and the tables are left uncorrected.
    if (!writeRepairRecord(error)) {
      repair_ = Repair();
      return false;
    }
    repairing_ = true;
    repairStep();
  }
  for (ProjectTab* tab : {&projects_, &templates_}) applyPathCorrections(*tab, corrections);
  return true;
}

void ProjectStore::finishRepair() {
  std::string unmarked;
  // The record is marked stored only once. After a failed save, a later finishRepair finds stored
  // already set and goes straight to the save.
  if (repairing_ && !repair_.stored) {
    repair_.stored = true;
    // Unmarked, the record only undoes links that no table names: the files below are
    // still written, and the old names are kept.
    if (writeRepairRecord(unmarked)) repairStep();
    else repair_.stored = false;
  }
  // If this throws, repairing_ and the stored record remain, so the next start resumes the repair
  // and saves again.
  saveAll();
  if (!repairing_) return;
  // The record could not be marked stored, yet the tables were saved. The repair state is dropped
  // without removing any old names, and the error names why.
  if (!repair_.stored) {
    repair_ = Repair();
    repairing_ = false;
    throw ProjectFileError(
        _("The repair of the moved folders was stored without its record; the old names of "
          "its cache files are kept.") +
        std::string("\n") + unmarked);
  }
  for (int t = 0; t < int(repair_.folders.size()); ++t) {
    // A tab that has moved to another folder since the record was made is skipped; the recorded
    // names belong to the recorded folder.
    if (repair_.folders[t] != tab(t).directory()) continue;
    for (const CacheLink& link : repair_.links[t]) {
      if (namedInTab(t, link.oldName)) continue;
      removeCacheFile(repair_.folders[t], link.oldName);
      repairStep();
    }
  }
  endRepair();
}

bool ProjectStore::resumeRepair(PathCorrections& corrections) {
  repair_ = Repair();
  repairing_ = false;
  std::string text, error;
  json::Value root;
  // A file that is missing, unreadable, over largestRepairRecord (256 MiB), not a JSON object or
  // without the version key counts as no repair and is not removed.
  if (readRegularFile(repairRecordPath(), largestRepairRecord, text, error) != FileRefusal::none ||
      !json::read(text, root) || root.type() != json::Type::Object ||
      findMember(root.getObj(), repairVersionKey).isNull())
    return false;  // none, or not a record of ours: left alone
  const json::Object& record = root.getObj();
  repair_.stored = findMember(record, "stored").getBool();
  for (const json::Pair& correction : findMember(record, "corrections").getObj())
    if (!correction.value.getStr().empty())
      repair_.corrections[correction.name].replacement = correction.value.getStr();
  const json::Array& tabs = findMember(record, "tabs").getArray();
  // Two entries are always built, Projects then Templates, so t matches tab(t); a record with
  // fewer tabs gives an empty folder and no links.
  for (std::size_t t = 0; t < 2; ++t) {
    const json::Object& entry = t < tabs.size() ? tabs[t].getObj() : json::Object();
    repair_.folders.push_back(findMember(entry, "folder").getStr());
    repair_.links.emplace_back();
    for (const json::Value& link : findMember(entry, "links").getArray())
      if (link.getArray().size() == 2)
        repair_.links.back().push_back({link.getArray()[0].getStr(), link.getArray()[1].getStr()});
  }
  if (!repair_.stored) {
    // No table file was written: the links are the repair's only trace. A new name is
    // removed only while it is still the old file's link and no table names it.
    for (int t = 0; t < 2; ++t) {
      const std::string& folder = repair_.folders[t];
      if (folder.empty() || folder != tab(t).directory()) continue;
      for (const CacheLink& link : repair_.links[t])
        if (!namedInTab(t, link.newName) &&
            sameFile(cacheFilePath(folder, link.oldName), cacheFilePath(folder, link.newName)))
          removeCacheFile(folder, link.newName);
    }
    endRepair();
    return false;
  }
  // The record was stored, so the tables were being written with these corrections. They are
  // applied again, and finishRepair then writes the files and removes the old names.
  repairing_ = true;
  corrections = repair_.corrections;
  for (ProjectTab* tab : {&projects_, &templates_}) applyPathCorrections(*tab, corrections);
  return true;
}

}  // namespace orx
