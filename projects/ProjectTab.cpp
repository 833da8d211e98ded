#include "projects/ProjectTab.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

#include "base/formatMessage.h"
#include "base/i18n.h"
#include "base/regularFiles.h"
#include "base/replaceFile.h"
#include "projects/cacheFiles.h"
#include "projects/imageMetadata.h"
#include "projects/projectDocument.h"

namespace orx {

namespace {

using json::Array;
using json::Object;
using json::Type;
using json::Value;

const char* const imagesFileName = ".orximages";
const char* const imagesVersionKey = "Kelvanta Project Images File";
const char* const projectsVersionKey = "Kelvanta Projects File";
const int fileVersion = 4;
// Versions are counted up one by one; a larger number is no version of this format.
const int largestVersion = 1000;
// Far above the tables of any user's tab; a larger file is not read into memory.
constexpr std::size_t largestTableFile = std::size_t(256) << 20;

Object::iterator findPair(Object& table, const std::string& name) {
  return std::find_if(table.begin(), table.end(), [&](const json::Pair& p) { return p.name == name; });
}

Array& imagesOf(Object& project) {
  const auto images = findPair(project, "Images");
  if (images != project.end()) return images->value.getArray();
  return addArray(project, "Images");
}

Object imageRecord(int count, const std::string& prepared, const std::string& thumbnail,
                   const std::string& metadata) {
  return Object{{"count", count}, {"prepared", prepared}, {"thumbnail", thumbnail},
                {"metadata", metadata}};
}

bool onlyBlanks(const std::string& text) {
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Sets a file aside that cannot be used; the notice says where it went. False when it
// could not be moved.
bool setAside(const std::string& path, const std::string& why, std::string& notice) {
  std::string error;
  const std::string aside = moveAside(path, path + ".damaged", error);
  if (aside.empty()) {
    notice = formatMessage(_("\"%s\" %s\nIt could not be set aside, so it will not be written "
                             "during this run."),
                           path, why) +
             "\n" + error;
    return false;
  }
  notice = formatMessage("\"%s\" %s", path, why) + "\n" +
           formatMessage(_("It was kept unchanged as \"%s\"; its list starts empty."), aside);
  return true;
}

// The text of a table's file: one version pair, then the table's pairs in order.
std::string tableFileText(const char* versionKey, Object& table) {
  // The version pair goes in front for the write only; the table is moved, not copied.
  Value file{Object{{versionKey, fileVersion}}};
  Object& pairs = file.getObj();
  pairs.reserve(table.size() + 1);
  std::move(table.begin(), table.end(), std::back_inserter(pairs));
  std::string text;
  try {
    text = json::writeFormatted(file);
  } catch (...) {
    std::move(pairs.begin() + 1, pairs.end(), table.begin());
    throw;
  }
  std::move(pairs.begin() + 1, pairs.end(), table.begin());
  return text;
}

// Each path's uses: how many times the projects' lists name it, in the order first named.
std::vector<std::pair<std::string, int>> imageUses(const Object& projectsTable) {
  std::vector<std::pair<std::string, int>> uses;
  std::unordered_map<std::string, std::size_t> place;
  for (const json::Pair& project : projectsTable)
    for (const Value& image : findMember(project.value.getObj(), "Images").getArray()) {
      if (image.type() != Type::String) continue;
      const auto [at, added] = place.emplace(image.getStr(), uses.size());
      if (added) uses.emplace_back(image.getStr(), 0);
      uses[at->second].second = addImageUses(uses[at->second].second, 1);
    }
  return uses;
}

// The five row values in their types: switches as bools, dates as whole seconds (now when
// missing or no date readSeconds takes).
void normaliseBookkeeping(Object& project) {
  const double now = double(std::time(nullptr));
  bool on = false;
  for (const char* key : {"Collapsed", "PrepareInclude", "RenderInclude"}) {
    const auto pair = findPair(project, key);
    if (pair == project.end()) project.push_back({key, false});
    else if (readSwitch(project, key, on)) pair->value = on;
    else pair->value = false;
  }
  for (const char* key : {"CreationDate", "ModificationDate"}) {
    const auto pair = findPair(project, key);
    int64_t seconds = int64_t(now);
    if (pair == project.end()) {
      project.push_back({key, now});
    } else {
      if (!readSeconds(project, key, seconds)) seconds = int64_t(now);
      pair->value = double(seconds);
    }
  }
}

}  // namespace

TableIndex::TableIndex(Object& table) {
  pairs_.reserve(table.size());
  for (json::Pair& pair : table) pairs_.emplace(pair.name, &pair);
}

json::Pair* TableIndex::find(const std::string& name) const {
  const auto found = pairs_.find(name);
  return found == pairs_.end() ? nullptr : found->second;
}

void copyProjectSettings(const Object& source, Object& target) {
  static const char* const kept[] = {"Collapsed", "CreationDate", "ModificationDate",
                                     "PrepareInclude", "RenderInclude", "Images"};
  std::vector<json::Pair> remembered;
  for (const char* key : kept) {
    Value value = findMember(target, key);
    if (value.isNull()) continue;
    if (std::strstr(key, "Date") && (value.type() == Type::Real || value.type() == Type::Int))
      value = std::trunc(value.getReal());
    remembered.push_back({key, std::move(value)});
  }
  Object copy = source;
  for (json::Pair& pair : remembered) {
    const auto place = findPair(copy, pair.name);
    if (place != copy.end()) place->value = std::move(pair.value);
    else copy.push_back(std::move(pair));
  }
  target = std::move(copy);
}

int addImageUses(int a, int b) {
  const int64_t sum = int64_t(a) + b;
  return int(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

ProjectTab::ProjectTab(std::string projectsFileName, std::string (*defaultDirectory)())
    : projectsFileName_(std::move(projectsFileName)), defaultDirectory_(defaultDirectory) {}

ProjectTab::~ProjectTab() { ++*generation_; }

const std::string& ProjectTab::directoryOrDefault() {
  if (directory_.empty()) setDirectory(defaultDirectory_());
  return directory_;
}

void ProjectTab::setDirectory(const std::string& directory) {
  directory_ = directory;
  ++*generation_;
  thumbnailsQueued.clear();
}

void ProjectTab::clear() {
  projectsTable.clear();
  imagesTable.clear();
  incompleteProjects.clear();
  releasedCacheFiles_.clear();  // names of the folder that is left
}

TableFileRead ProjectTab::readTableFile(const std::string& path, const char* versionKey,
                                        Object& table, FileState& state) {
  state = FileState();
  TableFileRead read;
  std::string text, error;
  const FileRefusal refusal = readRegularFile(path, largestTableFile, text, error);
  if (refusal != FileRefusal::none) {
    if (refusal == FileRefusal::unreadable && errno == ENOENT) state.writable = state.whole = true;
    else read.notice = error + "\n" + _("It will not be written during this run.");
    return read;
  }
  if (onlyBlanks(text)) {
    state.writable = state.whole = true;
    return read;
  }
  Value root;
  if (!json::read(text, root) || root.type() != Type::Object) {
    table.clear();
    state.writable = setAside(path, _("is damaged: it is not a list that can be read."), read.notice);
    return read;
  }
  const Value& version = findMember(root.getObj(), versionKey);
  if (version.isNull()) {
    table.clear();
    state.writable =
        setAside(path, _("is not a valid file of this program: it has no version."), read.notice);
    return read;
  }
  // Only a small whole number names a version; anything else is a format this program
  // does not know, kept as it was before the first overwrite.
  const bool known = version.type() == Type::Int && version.getInt64() > 0 &&
                     version.getInt64() <= largestVersion;
  if (!known || version.getInt64() != fileVersion)
    read.foreignVersion = state.foreignVersion =
        known ? version.getInt() : TableFileRead::unknownVersion;
  table = std::move(root.getObj());
  while (!table.empty() && table.front().name == versionKey) table.erase(table.begin());
  state.writable = state.whole = true;
  return read;
}

void ProjectTab::prepareTableFile(const std::string& path, const char* versionKey,
                                  Object& table, FileState& state,
                                  std::vector<std::pair<std::string, std::string>>& files) {
  if (!state.writable) return;
  if (state.foreignVersion != 0) {
    struct stat info;
    if (::stat(path.c_str(), &info) == 0) {
      const std::string suffix = state.foreignVersion == TableFileRead::unknownVersion
                                     ? ".unknown-version"
                                     : ".v" + std::to_string(state.foreignVersion);
      std::string error;
      const std::string aside = copyAside(path, path + suffix, error);
      if (aside.empty())
        throw ProjectFileError(formatMessage(_("\"%s\" holds another version and could not be "
                                               "copied aside, so it was not overwritten."),
                                             path) +
                               "\n" + error);
    }
    state.foreignVersion = 0;
  }
  files.emplace_back(path, tableFileText(versionKey, table));
}

TableFileRead ProjectTab::readImagesFile() {
  return readTableFile(directoryOrDefault() + "/" + imagesFileName, imagesVersionKey,
                       imagesTable, imagesFile_);
}

TableFileRead ProjectTab::readProjectsFile(const PathCorrections& corrections) {
  incompleteProjects.clear();
  TableFileRead read =
      readTableFile(projectsFilePath(), projectsVersionKey, projectsTable, projectsFile_);
  // Rows and operations find a project by its name: a second one of that name would reach
  // the first one's record.
  std::unordered_set<std::string> earlier;
  earlier.reserve(projectsTable.size());
  for (json::Pair& pair : projectsTable) {
    if (earlier.insert(pair.name).second) continue;
    const std::string old = pair.name;
    pair.name = uniqueName(old);
    earlier.insert(pair.name);
    read.renamed.emplace_back(old, pair.name);
  }
  correctProjectImages(corrections);
  countImageUses();
  return read;
}

void ProjectTab::writeFiles(const std::function<void()>& step) {
  if (directory_.empty()) return;
  std::vector<std::pair<std::string, std::string>> files;
  prepareTableFile(directory_ + "/" + projectsFileName_, projectsVersionKey, projectsTable,
                   projectsFile_, files);
  prepareTableFile(directory_ + "/" + imagesFileName, imagesVersionKey, imagesTable,
                   imagesFile_, files);
  std::string error, failed;
  if (!files.empty() && !replaceFiles(files, error, failed, step))
    throw ProjectFileError(formatMessage(_("Can't write to \"%s\"."), failed) + "\n" + error);
  // A projects file not written this run may name the images still.
  if (!projectsFile_.writable || !imagesFile_.writable) return;
  const std::vector<std::string> released = std::move(releasedCacheFiles_);
  releasedCacheFiles_.clear();
  std::unordered_set<std::string> named;
  for (const json::Pair& record : imagesTable)
    for (const char* key : {"prepared", "thumbnail", "metadata"})
      named.insert(findMember(record.value.getObj(), key).getStr());
  for (const std::string& name : released) {
    if (named.count(name) || cacheFilePath(directory_, name).empty()) continue;
    removeCacheFile(directory_, name);
    named.insert(name);  // listed twice, removed once
    if (step) step();
  }
}

void ProjectTab::correctProjectImages(const PathCorrections& corrections) {
  for (json::Pair& project : projectsTable) {
    if (project.value.type() != Type::Object) project.value = Object();
    normaliseBookkeeping(project.value.getObj());
    imagesOf(project.value.getObj());  // appended when missing
    if (!correctProjectPaths(project.value.getObj(), corrections))
      incompleteProjects.insert(project.name);
  }
}

void ProjectTab::countImageUses() {
  const std::vector<std::pair<std::string, int>> uses = imageUses(projectsTable);
  std::unordered_map<std::string, int> count(uses.begin(), uses.end());
  std::unordered_set<std::string> recorded;
  for (auto record = imagesTable.begin(); record != imagesTable.end();) {
    // A later record of a path is never looked up: it keeps what it holds.
    if (!recorded.insert(record->name).second) {
      ++record;
      continue;
    }
    const auto found = count.find(record->name);
    const int n = found == count.end() ? 0 : found->second;
    // A projects file not read whole may name it.
    if (n == 0 && projectsFile_.whole) {
      releaseCacheFiles(record->value.getObj());
      record = imagesTable.erase(record);
      continue;
    }
    Object& fields = record->value.getObj();
    const auto field = findPair(fields, "count");
    if (field == fields.end()) fields.insert(fields.begin(), {"count", n});
    else field->value = n;
    ++record;
  }
  for (const auto& [path, n] : uses)
    if (!recorded.count(path)) imagesTable.push_back({path, imageRecord(n, "", "", "")});
}

Object::iterator ProjectTab::findProject(const std::string& name) {
  return findPair(projectsTable, name);
}

bool ProjectTab::hasProject(const std::string& name) const {
  return std::any_of(projectsTable.begin(), projectsTable.end(),
                     [&](const json::Pair& p) { return p.name == name; });
}

Array& ProjectTab::projectImages(const std::string& name) {
  return imagesOf(findProject(name)->value.getObj());
}

Object::iterator ProjectTab::findImageRecord(const std::string& path) {
  return findPair(imagesTable, path);
}

std::string ProjectTab::uniqueName(const std::string& name) const {
  if (!hasProject(name)) return name;
  for (int n = 1;; ++n) {
    const std::string candidate = name + "_" + std::to_string(n);
    if (!hasProject(candidate)) return candidate;
  }
}

void ProjectTab::registerImages(const std::vector<std::string>& paths) {
  std::vector<std::string> fresh;
  std::vector<std::string> repeated;  // further uses of new paths, counted once they exist
  for (const std::string& path : paths) {
    const auto pair = findPair(imagesTable, path);
    if (pair == imagesTable.end()) {
      if (std::find(fresh.begin(), fresh.end(), path) == fresh.end()) fresh.push_back(path);
      else repeated.push_back(path);
      continue;
    }
    const Object old = pair->value.getObj();
    imagesTable.erase(pair);
    imagesTable.push_back(
        {path, imageRecord(addImageUses(std::max(findMember(old, "count").getInt(), 0), 1),
                           findMember(old, "prepared").getStr(),
                           findMember(old, "thumbnail").getStr(),
                           findMember(old, "metadata").getStr())});
  }
  registerNewImages(fresh);
  if (!repeated.empty()) registerImages(repeated);
}

void ProjectTab::registerNewImages(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  runShortMetadataBatch(directory_, paths);
  for (const std::string& path : paths)
    imagesTable.push_back({path, imageRecord(1, "", "", metadataFileName(path))});
}

void ProjectTab::releaseImages(const std::vector<std::string>& paths) {
  const std::vector<std::pair<std::string, int>> listed = imageUses(projectsTable);
  const std::unordered_map<std::string, int> uses(listed.begin(), listed.end());
  for (const std::string& path : paths) {
    const auto pair = findPair(imagesTable, path);
    if (pair == imagesTable.end()) continue;
    const Object old = pair->value.getObj();
    imagesTable.erase(pair);
    // A count that is not positive was never a real use: the image's last user goes now.
    int count = std::max(findMember(old, "count").getInt(), 1) - 1;
    // The projects decide, not a count that disagrees with them.
    const auto named = uses.find(path);
    if (named != uses.end()) count = std::max(count, named->second);
    if (count == 0) {
      releaseCacheFiles(old);
      continue;
    }
    imagesTable.push_back({path, imageRecord(count, findMember(old, "prepared").getStr(),
                                             findMember(old, "thumbnail").getStr(),
                                             findMember(old, "metadata").getStr())});
  }
}

void ProjectTab::releaseCacheFiles(const Object& record) {
  for (const char* key : {"prepared", "thumbnail", "metadata"}) {
    const std::string& name = findMember(record, key).getStr();
    if (!name.empty()) releasedCacheFiles_.push_back(name);
  }
}

}  // namespace orx
