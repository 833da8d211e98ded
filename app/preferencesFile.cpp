#include "app/preferencesFile.h"

#include <FL/Fl_Preferences.H>
#include <FL/filename.H>
#include <sys/stat.h>

#include <filesystem>
#include <system_error>
#include <cstdlib>
#include <cstring>

#include "toolkit/Dialogs.h"
#include "base/i18n.h"
#include "image/codecs/codecErrors.h"
#include "base/paths.h"
#include "base/regularFiles.h"
#include "base/replaceFile.h"

namespace orx {

namespace {

const char* const candidatePattern = "orxgui*.prefs";

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

[[noreturn]] void failAccess(const std::string& path) {
  alert(std::string(_("Fatal Error: Can't access preferences file ")) + "\n" + path);
  std::exit(1);
}

// What is wrong with the preferences file `path`, or an empty text when the toolkit's reader
// can take it.
std::string preferencesDamage(const std::string& path) {
  std::string why;
  switch (preferencesFileFault(path, &why)) {
    case PreferencesFault::none:
      return "";
    case PreferencesFault::notAFile:
    case PreferencesFault::unreadable:
      return why;
    case PreferencesFault::tooLong:
      return fileMessage(
          N_("\"%s\" is damaged: it holds a group name or a line longer than Kelvanta writes."),
          path);
    case PreferencesFault::noGroup:
      return fileMessage(N_("\"%s\" is damaged: it ends before its first group of settings."),
                         path);
    case PreferencesFault::unplaced:
    case PreferencesFault::unreadHeader:
      break;
  }
  return fileMessage(
      N_("\"%s\" is damaged: it holds lines that belong to no group or setting Kelvanta can "
         "read."),
      path);
}

// Under a name beside `path` that is not taken and that no migration scan picks up. A named
// pipe or a device is moved aside too: the toolkit would wait on it or read it for ever. A
// file that cannot be read is renamed without being read, so it keeps its bytes.
void setAsideIfUnusable(const std::string& path) {
  const std::string damage = preferencesDamage(path);
  if (damage.empty()) return;
  std::string error;
  const std::string aside = moveAside(path, path + ".damaged", error);
  if (aside.empty()) failAccess(path);
  alert(damage + "\n" +
        fileMessage(N_("It was set aside as \"%s\", and Kelvanta starts with new preferences."),
                    aside));
}

std::unique_ptr<OrxPreferences> openRoot() {
  return std::make_unique<OrxPreferences>(Fl_Preferences::USER, preferencesVendor,
                                          preferencesApplication);
}

std::string readText(Fl_Preferences& group, const char* key) {
  char* value = nullptr;
  group.get(key, value, "");
  std::string text = value ? value : "";
  std::free(value);
  return text;
}

void replaceMissingFolder(Fl_Preferences& group, const char* key, const std::string& folder) {
  if (!isDirectory(readText(group, key))) group.set(key, folder.c_str());
}

}  // namespace

std::string preferencesVersionCharacters(const std::string& fileName) {
  std::string version;
  for (std::size_t i = 0; i < fileName.size(); ++i) {
    const char c = fileName[i];
    if (c == '\0' || !std::strchr("0123456789ab", c)) continue;
    version += c;
    if (c == 'a') i += 4;
    if (c == 'b') i += 3;
  }
  return version;
}

MigrationCandidate findMigrationCandidate(const std::string& directory,
                                          const std::string& targetName) {
  MigrationCandidate best;
  dirent** entries = nullptr;
  const int count = fl_filename_list(directory.c_str(), &entries, fl_numericsort);
  time_t latest = 0;
  for (int i = 0; i < count; ++i) {
    std::string name = entries[i]->d_name;
    struct stat st;
    if (name != targetName && fl_filename_match(name.c_str(), candidatePattern) &&
        stat((directory + name).c_str(), &st) == 0 && st.st_mtime > latest) {
      latest = st.st_mtime;
      best.name = name;
      best.version = preferencesVersionCharacters(name);
    }
  }
  if (count > 0) fl_filename_free_list(&entries, count);
  return best;
}

bool copyPreferencesFile(const std::string& from, const std::string& to,
                         std::string& failedPath) {
  if (sameFile(from, to)) return true;
  std::string bytes, error;
  if (readRegularFile(from, largestPreferencesFile, bytes, error) != FileRefusal::none) {
    failedPath = from;
    return false;
  }
  if (!replaceFile(to, bytes, error)) {
    failedPath = to;
    return false;
  }
  return true;
}

std::unique_ptr<OrxPreferences> openPreferencesFile(const std::string& defaultsFile,
                                                    PreferencesOrigin& origin) {
  const std::string folder = preferencesDirectory() + "/";
  const std::string targetName = std::string(preferencesApplication) + ".prefs";
  setAsideIfUnusable(folder + targetName);
  std::unique_ptr<OrxPreferences> root = openRoot();
  origin = PreferencesOrigin::Existing;
  if (root->entries() > 0) return root;

  root.reset();
  std::error_code ignored;  // a folder that cannot be made shows as a copy failure below
  std::filesystem::create_directories(preferencesDirectory(), ignored);
  const MigrationCandidate candidate = findMigrationCandidate(folder, targetName);
  bool fromOlder = !candidate.name.empty() && !candidate.version.empty();
  const std::string damage = fromOlder ? preferencesDamage(folder + candidate.name) : "";
  if (!damage.empty()) {
    alert(damage + "\n" + _("It is not used, and Kelvanta starts with the default preferences."));
    fromOlder = false;
  }
  const std::string source = fromOlder ? folder + candidate.name : defaultsFile;
  std::string failedPath;
  if (!copyPreferencesFile(source, folder + targetName, failedPath)) failAccess(failedPath);
  origin = fromOlder ? PreferencesOrigin::OlderVersion : PreferencesOrigin::Defaults;
  root = openRoot();
  if (origin == PreferencesOrigin::Defaults) {
    root->set("input_file_chooser_dir_", documentsDirectory().c_str());
    root->set("output_file_chooser_dir_", documentsDirectory().c_str());
  }
  return root;
}

void repairPreferenceFolders(Fl_Preferences& root) {
  root.set("application_dir_", programDirectory().c_str());
  replaceMissingFolder(root, "input_file_chooser_dir_", documentsDirectory());
  replaceMissingFolder(root, "output_file_chooser_dir_", documentsDirectory());
  Fl_Preferences parameter(root, "parameter");
  replaceMissingFolder(parameter, "param_trc_directory_", profilesDirectory());
}

}  // namespace orx
