#include "projects/ProjectTab.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "base/formatMessage.h"
#include "base/i18n.h"
#include "base/paths.h"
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

// Copies a file aside whose entries of the wrong kind were left out; the notice lists them
// and says where the copy went. False when no copy could be made.
bool copyWrongEntriesAside(const std::string& path, const std::vector<std::string>& wrong,
                           std::string& notice) {
  // Enough to show what kind of fault it is; a file of thousands is not listed whole.
  constexpr std::size_t listed = 10;
  notice = formatMessage(_("\"%s\" holds entries of the wrong kind, which were left out:"), path);
  for (std::size_t i = 0; i < wrong.size() && i < listed; ++i) notice += "\n- " + wrong[i];
  if (wrong.size() > listed)
    notice += "\n" + formatMessage(_("and %s more"), std::to_string(wrong.size() - listed));
  std::string error;
  const std::string aside = copyAside(path, path + ".damaged", error);
  if (aside.empty()) {
    notice += "\n" + std::string(_("It could not be copied aside, so it will not be written "
                                   "during this run.")) +
              "\n" + error;
    return false;
  }
  notice += "\n" + formatMessage(_("It was copied unchanged to \"%s\"."), aside);
  return true;
}

// Removes the pairs of `object` for which `wrong` gives a description, which goes to
// `found`.
template <class Wrong>
void removeWrong(Object& object, std::vector<std::string>& found, Wrong wrong) {
  object.erase(std::remove_if(object.begin(), object.end(),
                              [&](const json::Pair& pair) {
                                std::string what = wrong(pair);
                                if (what.empty()) return false;
                                found.push_back(std::move(what));
                                return true;
                              }),
               object.end());
}

// Leaves out of a table a version pair after other entries and every entry that is no
// object, described by `notObject` (a format of the entry's name).
void keepObjects(Object& table, const char* versionKey, const char* notObject,
                 std::vector<std::string>& wrong) {
  removeWrong(table, wrong, [&](const json::Pair& entry) -> std::string {
    if (entry.name == versionKey) return _("the version stands after other entries");
    if (entry.value.type() != Type::Object) return formatMessage(notObject, entry.name);
    return "";
  });
}

bool isNumber(const Value& v) { return v.type() == Type::Int || v.type() == Type::Real; }

// The projects table's entries as the readers of the tab and its rows take them: each
// project an object whose "Images" is a list of paths, its switches bools or numbers, its
// dates numbers and its parameter set a name.
std::vector<std::string> keepSoundProjects(Object& table, const char* versionKey) {
  std::vector<std::string> wrong;
  keepObjects(table, versionKey, _("\"%s\" is not a project"), wrong);
  for (json::Pair& project : table) {
    Object& members = project.value.getObj();
    removeWrong(members, wrong, [&](const json::Pair& member) -> std::string {
      const Type type = member.value.type();
      if (member.name == "Images" && type != Type::Array)
        return formatMessage(_("the images of \"%s\" are not a list"), project.name);
      if ((member.name == "Collapsed" || member.name == "PrepareInclude" ||
           member.name == "RenderInclude") &&
          type != Type::Bool && type != Type::Int)
        return formatMessage(_("\"%s\" of \"%s\" is not a switch"), member.name, project.name);
      if ((member.name == "CreationDate" || member.name == "ModificationDate") &&
          !isNumber(member.value))
        return formatMessage(_("\"%s\" of \"%s\" is not a date"), member.name, project.name);
      if (member.name == "ParameterSet" && type != Type::String)
        return formatMessage(_("\"%s\" of \"%s\" is not a name"), member.name, project.name);
      return "";
    });
    const auto images = findPair(members, "Images");
    if (images == members.end()) continue;
    Array& paths = images->value.getArray();
    const auto notPath = [](const Value& v) { return v.type() != Type::String; };
    const std::size_t notPaths = std::size_t(std::count_if(paths.begin(), paths.end(), notPath));
    if (notPaths == 0) continue;
    paths.erase(std::remove_if(paths.begin(), paths.end(), notPath), paths.end());
    wrong.push_back(formatMessage(_("%s images of \"%s\" are not paths"),
                                  std::to_string(notPaths), project.name));
  }
  return wrong;
}

// The images table's entries as the registry takes them: each record an object whose
// "count" is a whole number and whose cache names are texts.
std::vector<std::string> keepSoundRecords(Object& table, const char* versionKey) {
  std::vector<std::string> wrong;
  keepObjects(table, versionKey, _("the record of \"%s\" is not an image record"), wrong);
  for (json::Pair& record : table)
    removeWrong(record.value.getObj(), wrong, [&](const json::Pair& member) -> std::string {
      const Type type = member.value.type();
      if (member.name == "count" && type != Type::Int)
        return formatMessage(_("\"count\" of \"%s\" is not a whole number"), record.name);
      if ((member.name == "prepared" || member.name == "thumbnail" ||
           member.name == "metadata") &&
          type != Type::String)
        return formatMessage(_("\"%s\" of \"%s\" is not a file name"), member.name,
                             record.name);
      return "";
    });
  return wrong;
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

// The kind of cache file a record's member names, null for "count" and other members.
const CacheKind* cacheKindOf(const std::string& key) {
  for (const CacheKind& kind : cacheKinds)
    if (key == kind.key) return &kind;
  return nullptr;
}

// The name of the cache file of `kind` that the record of image `path` keeps of the name
// it stored: none, or its own (cacheFileName of the path), never another image's file.
std::string ownCacheName(const std::string& directory, const std::string& path,
                         const CacheKind& kind, const std::string& stored) {
  if (stored.empty()) return stored;
  const std::string own = cacheFileName(path, kind.suffix);
  // The start makes a missing text again under the record's name. A thumbnail or a
  // developed file is named only where its own file is there, a regular file and not a
  // link; otherwise the record names none until the thumbnail job or Prepare makes it.
  const bool madeAtStart = std::strcmp(kind.key, "metadata") == 0;
  return madeAtStart || hasCacheFile(directory, own) ? own : std::string();
}

// A later record of the same path joins the first: the first keeps its names and place,
// takes the names it lacks, and counts the uses of both.
void joinRecord(Object& first, const Object& later) {
  for (const CacheKind& kind : cacheKinds) {
    const std::string& name = findMember(later, kind.key).getStr();
    const auto field = findPair(first, kind.key);
    if (field == first.end()) first.push_back({kind.key, name});
    else if (field->value.getStr().empty()) field->value = name;
  }
  const int uses =
      addImageUses(findMember(first, "count").getInt(), findMember(later, "count").getInt());
  const auto count = findPair(first, "count");
  if (count == first.end()) first.insert(first.begin(), {"count", uses});
  else count->value = uses;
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
  storedRecordsDisagree_ = false;
}

TableFileRead ProjectTab::readTableFile(const std::string& path, const char* versionKey,
                                        SoundEntries keepSound, Object& table,
                                        FileState& state) {
  state = FileState();
  Object none;
  state.stored = tableFileText(versionKey, none);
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
  state.stored = std::move(text);
  // Only a small whole number names a version; anything else is a format this program
  // does not know, kept as it was before the first overwrite.
  const bool known = version.type() == Type::Int && version.getInt64() > 0 &&
                     version.getInt64() <= largestVersion;
  if (!known || version.getInt64() != fileVersion)
    read.foreignVersion = state.foreignVersion =
        known ? version.getInt() : TableFileRead::unknownVersion;
  table = std::move(root.getObj());
  while (!table.empty() && table.front().name == versionKey) table.erase(table.begin());
  const std::vector<std::string> wrong = keepSound(table, versionKey);
  state.whole = wrong.empty();
  state.writable = wrong.empty() || copyWrongEntriesAside(path, wrong, read.notice);
  return read;
}

bool ProjectTab::prepareTableFile(const std::string& path, const char* versionKey,
                                  Object& table, FileState& state,
                                  std::vector<std::pair<std::string, std::string>>& files) {
  if (!state.writable) return false;
  std::string text = tableFileText(versionKey, table);
  if (text == state.stored) return false;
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
  files.emplace_back(path, std::move(text));
  return true;
}

TableFileRead ProjectTab::readImagesFile() {
  const TableFileRead read = readTableFile(directoryOrDefault() + "/" + imagesFileName,
                                           imagesVersionKey, keepSoundRecords, imagesTable,
                                           imagesFile_);
  storedRecordsDisagree_ = ownCacheNames();
  return read;
}

TableFileRead ProjectTab::readProjectsFile(const PathCorrections& corrections) {
  incompleteProjects.clear();
  TableFileRead read = readTableFile(projectsFilePath(), projectsVersionKey, keepSoundProjects,
                                     projectsTable, projectsFile_);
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
  if (countImageUses(true)) storedRecordsDisagree_ = true;
  return read;
}

void ProjectTab::writeFiles(const std::function<void()>& step) {
  if (directory_.empty()) return;
  countImageUses(false);
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<FileState*> written;
  if (prepareTableFile(directory_ + "/" + projectsFileName_, projectsVersionKey, projectsTable,
                       projectsFile_, files))
    written.push_back(&projectsFile_);
  if (prepareTableFile(directory_ + "/" + imagesFileName, imagesVersionKey, imagesTable,
                       imagesFile_, files))
    written.push_back(&imagesFile_);
  std::string error, failed;
  if (!files.empty() && !replaceFiles(files, error, failed, step)) throw ProjectFileError(error);
  for (std::size_t i = 0; i < written.size(); ++i) written[i]->stored = std::move(files[i].second);
  if (imagesFile_.writable) storedRecordsDisagree_ = false;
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

void ProjectTab::removeUnnamedCacheFiles() {
  if (directory_.empty() || !projectsFile_.whole || !imagesFile_.whole) return;
  std::unordered_set<std::string> named(releasedCacheFiles_.begin(), releasedCacheFiles_.end());
  for (const json::Pair& record : imagesTable)
    for (const char* key : {"prepared", "thumbnail", "metadata"})
      named.insert(fileNameOfPath(findMember(record.value.getObj(), key).getStr()));
  std::error_code error;
  std::vector<std::string> unnamed;
  for (std::filesystem::directory_iterator entry(directory_, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename();
    if (isCacheFileName(name) && !named.count(name)) unnamed.push_back(name);
  }
  for (const std::string& name : unnamed) removeCacheFile(directory_, name);
}

bool ProjectTab::ownCacheNames() {
  bool changed = false;
  std::unordered_map<std::string, std::size_t> first;  // each path's first record, by place
  first.reserve(imagesTable.size());
  for (std::size_t i = 0; i < imagesTable.size();) {
    json::Pair& record = imagesTable[i];
    for (json::Pair& field : record.value.getObj()) {
      const CacheKind* kind = cacheKindOf(field.name);
      if (!kind) continue;
      const std::string name = ownCacheName(directory_, record.name, *kind, field.value.getStr());
      if (field.value.getStr() == name) continue;
      field.value = name;
      changed = true;
    }
    const auto [place, added] = first.emplace(record.name, i);
    if (added) {
      ++i;
      continue;
    }
    joinRecord(imagesTable[place->second].value.getObj(), record.value.getObj());
    imagesTable.erase(imagesTable.begin() + std::ptrdiff_t(i));
    changed = true;
  }
  return changed;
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

bool ProjectTab::countImageUses(bool reading) {
  const std::vector<std::pair<std::string, int>> uses = imageUses(projectsTable);
  std::unordered_map<std::string, int> count(uses.begin(), uses.end());
  std::unordered_set<std::string> recorded;
  bool changed = false;
  for (auto record = imagesTable.begin(); record != imagesTable.end();) {
    // A later record of a path is never looked up: it keeps what it holds.
    if (!recorded.insert(record->name).second) {
      ++record;
      continue;
    }
    const auto found = count.find(record->name);
    const int n = found == count.end() ? 0 : found->second;
    // A projects file not read whole may have named it in an entry left out. Between
    // reads a record without uses is one registered for a project about to name it.
    if (n == 0 && reading && projectsFile_.whole) {
      releaseCacheFiles(record->value.getObj());
      record = imagesTable.erase(record);
      changed = true;
      continue;
    }
    Object& fields = record->value.getObj();
    const auto field = findPair(fields, "count");
    if (field == fields.end()) {
      fields.insert(fields.begin(), {"count", n});
      changed = true;
    } else if (field->value != Value(n)) {
      field->value = n;
      changed = true;
    }
    ++record;
  }
  // An image a project lists keeps a record, whatever road dropped it: with the image's own
  // cache files that are there, which are then not removed as released ones.
  for (const auto& [path, n] : uses) {
    if (recorded.count(path)) continue;
    std::string names[3];  // as cacheKinds: prepared, thumbnail, metadata
    for (int k = 0; k < 3; ++k) {
      const std::string name = cacheFileName(path, cacheKinds[k].suffix);
      if (hasCacheFile(directory_, name)) names[k] = name;
    }
    imagesTable.push_back({path, imageRecord(n, names[0], names[1], names[2])});
    changed = true;
  }
  return changed;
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
    // The projects decide, not a count that may disagree with them.
    const auto named = uses.find(path);
    if (named == uses.end()) {
      releaseCacheFiles(old);
      continue;
    }
    imagesTable.push_back({path, imageRecord(named->second, findMember(old, "prepared").getStr(),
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
