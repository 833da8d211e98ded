// The project manager's tables and their files: the images registry and ".orximages", the
// projects and templates files, saving all four, and copying a project's settings.
#include "projects/OrxProjectManager.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

#include "base/formatMessage.h"
#include "base/i18n.h"
#include "base/json.h"
#include "base/paths.h"
#include "base/replaceFile.h"
#include "projects/OrxProjectBrowser.h"
#include "projects/cacheFiles.h"
#include "projects/imageMetadata.h"
#include "projects/projectDocument.h"
#include "toolkit/Dialogs.h"

namespace {

using orx::json::Array;
using orx::json::Object;
using orx::json::Type;
using orx::json::Value;

// The key that opens the images file; readTableFile looks up its value as the file's version.
const char* const imagesVersionKey = "Kelvanta Project Images File";
// The key that opens the projects and templates files, read and written the same way as the images
// key.
const char* const projectsVersionKey = "Kelvanta Projects File";
// The version writeTableFile always writes; readTableFile reports any other integer version as
// foreign, so that the first write copies the old file aside.
const int fileVersion = 4;

// A linear search for the first pair of that name; it returns end() when there is none, and a
// later pair of the same name is never reached.
Object::iterator findPair(Object& table, const std::string& name) {
  return std::find_if(table.begin(), table.end(), [&](const orx::json::Pair& p) { return p.name == name; });
}

// Adds an empty "Images" array when the project has none, so callers always get an array they can
// walk or fill.
Array& imagesOf(Object& project) {
  const auto images = findPair(project, "Images");
  if (images != project.end()) return images->value.getArray();
  return orx::addArray(project, "Images");
}

// One registry record per image path: how many project uses hold it, and the names of its cached
// files.
Object imageRecord(int count, const std::string& prepared, const std::string& thumbnail,
                   const std::string& metadata) {
  return Object{{"count", count}, {"prepared", prepared}, {"thumbnail", thumbnail},
                {"metadata", metadata}};
}

// True for the empty text too, since find_first_not_of gives npos when there is nothing to search.
bool onlyBlanks(const std::string& text) {
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Sets a file aside that cannot be used, telling the user where it went.
bool setAside(const std::string& path, const std::string& why) {
  // The result tells the caller whether the file may still be written: true once the file is moved
  // away, false when it stays in place and must not be overwritten.
  std::string error;
  const std::string aside = orx::moveAside(path, path + ".damaged", error);
  if (aside.empty()) {
    orx::alert(orx::formatMessage(_("\"%s\" %s\nIt could not be set aside, so it will not be "
                                    "written during this run."),
                                  path, why) +
               "\n" + error);
    return false;
  }
  orx::alert(orx::formatMessage("\"%s\" %s", path, why) + "\n" +
             orx::formatMessage(_("It was kept unchanged as \"%s\"; its list starts empty."),
                                aside));
  return true;
}

}  // namespace

// Returns 0 when the file was read, missing, blank, unreadable or damaged, 1 when it has no
// version and 2 when its version is another integer; state.writable says whether saves may replace
// the file.
int OrxProjectManager::readTableFile(const std::string& path, const char* versionKey,
                                     Object& table, OrxTableFileState& state) {
  // The state is reset first, so every early return leaves writable false unless it sets it.
  state = OrxTableFileState();
  struct stat info;
  // A path that exists but is no regular file (a directory, for one) is neither read nor written;
  // a failing stat falls through to the open below.
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    orx::alert(orx::formatMessage(_("\"%s\" cannot be read: it is not a file.\nIt will not be "
                                    "written during this run."),
                                  path));
    return 0;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // A missing file is a fresh, empty table that may be written.
    if (errno == ENOENT) {
      state.writable = true;
      return 0;
    }
    orx::alert(orx::formatMessage(_("\"%s\" cannot be read: %s.\nIt will not be written during "
                                    "this run."),
                                  path, std::strerror(errno)));
    return 0;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    orx::alert(orx::formatMessage(_("\"%s\" cannot be read.\nIt will not be written during this "
                                    "run."),
                                  path));
    return 0;
  }
  // A blank file counts as missing rather than damaged.
  if (onlyBlanks(text)) {
    state.writable = true;
    return 0;
  }
  Value root;
  // Unparsable text or a root that is no object empties the table; the file is written later only
  // if it could be moved aside, so its content is never lost.
  if (!orx::json::read(text, root) || root.type() != Type::Object) {
    table.clear();
    state.writable = setAside(path, _("is damaged: it is not a list that can be read."));
    return 0;
  }
  const Value& version = orx::findMember(root.getObj(), versionKey);
  // A readable object without the version key also empties the table and is set aside, but returns
  // 1 to tell it apart from damage.
  if (version.isNull()) {
    table.clear();
    state.writable = setAside(path, _("is not a valid file of this program: it has no version."));
    return 1;
  }
  int result = 0;
  // A version of another type than an integer is read as the current one; only a differing integer
  // is recorded as foreign.
  if (version.type() == Type::Int && version.getInt64() != fileVersion) {
    result = 2;
    state.foreignVersion = version.getInt();
  }
  table = std::move(root.getObj());
  while (!table.empty() && table.front().name == versionKey) table.erase(table.begin());
  state.writable = true;
  return result;
}

bool OrxProjectManager::writeTableFile(const std::string& path, const char* versionKey,
                                       const Object& table, OrxTableFileState& state) {
  // True, so that saveAll reports no failure for a file the user was already told would not be
  // written.
  if (!state.writable) return true;
  std::string error;
  // Before the first overwrite of a foreign-version file, the old file is copied to its name plus
  // ".v" and that version; when the file is gone there is nothing to copy.
  if (state.foreignVersion != 0) {
    std::ifstream old(path);
    if (old) {
      old.close();
      const std::string aside =
          orx::copyAside(path, path + ".v" + std::to_string(state.foreignVersion), error);
      if (aside.empty()) {
        orx::alert(orx::formatMessage(_("\"%s\" holds another version and could not be copied "
                                        "aside, so it was not overwritten."),
                                      path) +
                   "\n" + error);
        // foreignVersion stays set, so the next save tries the copy again before writing.
        return false;
      }
    }
    // Cleared after the copy, so later saves in this run overwrite without copying again.
    state.foreignVersion = 0;
  }
  // The version pair is written first, then the table's members in their order.
  Object file{{versionKey, fileVersion}};
  file.insert(file.end(), table.begin(), table.end());
  if (orx::replaceFile(path, orx::json::writeFormatted(Value(std::move(file))), error))
    return true;
  orx::alert(orx::formatMessage(_("Can't write to \"%s\".\nMake sure you have permission to "
                                  "write to the file."),
                                path) +
             "\n" + error);
  return false;
}

// Reads into current_'s table and state, whatever the directory passed.
int OrxProjectManager::readImagesFile(const std::string& directory) {
  return readTableFile(directory + "/.orximages", imagesVersionKey, current_->imagesTable,
                       current_->imagesFile);
}

void OrxProjectManager::loadImagesFiles() {
  if (projectsBrowser->directory().empty())
    projectsBrowser->setDirectory(orx::defaultProjectsDirectory());
  if (templatesBrowser->directory().empty())
    templatesBrowser->setDirectory(orx::defaultTemplatesDirectory());
  // readImagesFile fills current_'s table, which is why each read comes right after showTab of the
  // tab whose directory it reads.
  showTab(0);
  readImagesFile(projectsBrowser->directory());
  showTab(1);
  readImagesFile(templatesBrowser->directory());
}

bool OrxProjectManager::writeImagesFile(const std::string& directory, OrxProjectBrowser& browser) {
  return writeTableFile(directory + "/.orximages", imagesVersionKey, browser.imagesTable,
                 browser.imagesFile);
}

// Gives the five row members a fixed form: each switch becomes a bool (absent or unreadable gives
// false) and each date becomes a whole number of seconds (absent, unreadable or not finite gives
// now); a date of 12.7 becomes 12.
void OrxProjectManager::normaliseBookkeeping(Object& project) {
  const double now = double(std::time(nullptr));
  bool on = false;
  for (const char* key : {"Collapsed", "PrepareInclude", "RenderInclude"}) {
    const auto pair = findPair(project, key);
    if (pair == project.end()) project.push_back({key, false});
    else if (orx::readSwitch(project, key, on)) pair->value = on;
    else pair->value = false;
  }
  for (const char* key : {"CreationDate", "ModificationDate"}) {
    const auto pair = findPair(project, key);
    double seconds = now;
    if (pair == project.end()) {
      project.push_back({key, seconds});
    } else {
      if (!orx::readReal(project, key, seconds) || !std::isfinite(seconds)) seconds = now;
      pair->value = std::trunc(seconds);
    }
  }
}

// A project value that is no object is replaced by an empty one before its members are normalised.
void OrxProjectManager::correctProjectImages(OrxProjectBrowser& browser) {
  for (orx::json::Pair& project : browser.projectsTable) {
    if (project.value.type() != Type::Object) project.value = Object();
    normaliseBookkeeping(project.value.getObj());
    for (Value& element : imagesOf(project.value.getObj())) {
      const std::string path = element.getStr();
      const std::size_t slash = path.rfind('/');
      if (slash == std::string::npos) continue;
      // The directory part keeps its trailing '/': with a correction from "/a/b/" to "/c/",
      // "/a/b/x.jpg" becomes "/c/x.jpg"; a path without '/' is left as it is.
      const auto found = pathCorrections.find(path.substr(0, slash + 1));
      if (found == pathCorrections.end()) continue;
      // A correction with an empty replacement leaves the path unchanged and marks the project as
      // incomplete.
      if (found->second.replacement.empty())
        browser.incompleteProjects.insert(project.name);
      else
        element = found->second.replacement + path.substr(slash + 1);
    }
  }
}

int OrxProjectManager::readProjectsFile(const std::string& fileName, OrxProjectBrowser& browser) {
  // Cleared first because correctProjectImages only adds names to it.
  browser.incompleteProjects.clear();
  const int result = readTableFile(browser.directory() + "/" + fileName, projectsVersionKey,
                                   browser.projectsTable, browser.projectsFile);
  // Corrections come before makeRows, so the rows are built from the corrected paths.
  correctProjectImages(browser);
  makeRows(browser);
  return result;
}

// Reads both tables, then leaves the projects tab shown.
int OrxProjectManager::loadProjectsFiles() {
  showTab(0);
  readProjectsFile(".orxprojects", *projectsBrowser);
  showTab(1);
  const int result = readProjectsFile(".orxtemplates", *templatesBrowser);
  showTab(0);
  fillTemplateMenu();
  reorder();
  return result;
}

bool OrxProjectManager::writeProjectsFile(const std::string& directory, const std::string& fileName,
                                          OrxProjectBrowser& browser) {
  // The rows' current values are put into the table first, so the file holds what the rows show.
  storeRowValues(browser);
  return writeTableFile(directory + "/" + fileName, projectsVersionKey, browser.projectsTable,
                 browser.projectsFile);
}

// Every file of a set directory is attempted, since &= does not stop at a failure; the result is
// false when any write failed, and an unset directory is skipped.
bool OrxProjectManager::saveAll() {
  bool written = true;
  for (OrxProjectBrowser* browser : {projectsBrowser, templatesBrowser}) {
    if (browser->directory().empty()) continue;
    written &= writeProjectsFile(browser->directory(),
                                 browser == projectsBrowser ? ".orxprojects" : ".orxtemplates",
                                 *browser);
  }
  for (OrxProjectBrowser* browser : {projectsBrowser, templatesBrowser})
    if (!browser->directory().empty()) written &= writeImagesFile(browser->directory(), *browser);
  return written;
}

// The target becomes a copy of the source, except that the six row members the target has keep the
// target's values; those it lacks take the source's values.
void OrxProjectManager::copyProjectSettings(const Object& source, Object& target) {
  static const char* const kept[] = {"Collapsed", "CreationDate", "ModificationDate",
                                     "PrepareInclude", "RenderInclude", "Images"};
  std::vector<orx::json::Pair> remembered;
  for (const char* key : kept) {
    Value value = orx::findMember(target, key);
    if (value.isNull()) continue;
    // Only the two date keys contain "Date"; their numbers are cut to whole seconds, as
    // normaliseBookkeeping does.
    if (std::strstr(key, "Date") && (value.type() == Type::Real || value.type() == Type::Int))
      value = std::trunc(value.getReal());
    remembered.push_back({key, std::move(value)});
  }
  Object copy = source;
  for (orx::json::Pair& pair : remembered) {
    const auto place = findPair(copy, pair.name);
    if (place != copy.end()) place->value = std::move(pair.value);
    else copy.push_back(std::move(pair));
  }
  target = std::move(copy);
}

// Each path raises its record's count by one and moves that record to the end; a path with no
// record is registered once with count 1, and each further occurrence of it in `paths` adds one
// more.
void OrxProjectManager::registerImages(OrxProjectBrowser& browser,
                                       const std::vector<std::string>& paths) {
  Array fresh;
  std::vector<std::string> repeated;  // further uses of new paths, counted once they exist
  for (const std::string& path : paths) {
    const auto pair = findPair(browser.imagesTable, path);
    if (pair == browser.imagesTable.end()) {
      if (orx::findString(fresh, path).isNull()) fresh.push_back(path);
      else repeated.push_back(path);
      continue;
    }
    const Object old = pair->value.getObj();
    browser.imagesTable.erase(pair);
    browser.imagesTable.push_back(
        {path, imageRecord(std::max(orx::findMember(old, "count").getInt(), 0) + 1,
                           orx::findMember(old, "prepared").getStr(),
                           orx::findMember(old, "thumbnail").getStr(),
                           orx::findMember(old, "metadata").getStr())});
  }
  registerNewImages(browser, fresh);
  // The recursion finds every repeated path registered by now: for ["a", "a"] with "a" new, "a"
  // gets count 1 above and 2 here.
  if (!repeated.empty()) registerImages(browser, repeated);
}

// One short metadata batch runs for all new paths together; their records then get count 1, no
// prepared or thumbnail file, and the metadata file name of each path.
void OrxProjectManager::registerNewImages(OrxProjectBrowser& browser, const Array& paths) {
  if (paths.empty()) return;
  std::vector<std::string> list;
  for (const Value& path : paths) list.push_back(path.getStr());
  orx::runShortMetadataBatch(browser.directory(), list);
  for (const std::string& path : list)
    browser.imagesTable.push_back({path, imageRecord(1, "", "", orx::metadataFileName(path))});
}

// Paths with no record are skipped.
void OrxProjectManager::releaseImages(OrxProjectBrowser& browser,
                                      const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    const auto pair = findPair(browser.imagesTable, path);
    if (pair == browser.imagesTable.end()) continue;
    const Object old = pair->value.getObj();
    browser.imagesTable.erase(pair);
    // A count that is not positive was never a real use: the image's last user goes now.
    const int count = std::max(orx::findMember(old, "count").getInt(), 1);
    const std::string& prepared = orx::findMember(old, "prepared").getStr();
    const std::string& thumbnail = orx::findMember(old, "thumbnail").getStr();
    const std::string& metadata = orx::findMember(old, "metadata").getStr();
    // The last use removes the image's three cached files along with its record; otherwise the
    // record goes back at the end with one use fewer.
    if (count == 1) {
      for (const std::string& name : {prepared, thumbnail, metadata})
        orx::removeCacheFile(browser.directory(), name);
    } else {
      browser.imagesTable.push_back({path, imageRecord(count - 1, prepared, thumbnail, metadata)});
    }
  }
}

// end() of the projects table when no project has that name.
Object::iterator OrxProjectManager::findProject(OrxProjectBrowser& browser, const std::string& name) {
  return findPair(browser.projectsTable, name);
}

// The named project must exist: findProject's end() is dereferenced without a check.
Array& OrxProjectManager::projectImages(OrxProjectBrowser& browser, const std::string& name) {
  return imagesOf(findProject(browser, name)->value.getObj());
}
