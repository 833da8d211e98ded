#include "app/preferencesFile.h"

#include <FL/Fl_Preferences.H>
#include <FL/filename.H>
#include <sys/stat.h>

#include <filesystem>
#include <system_error>
#include <cstdlib>
#include <cstring>

#include "toolkit/Dialogs.h"
#include "base/formatMessage.h"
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

// What is wrong with the preferences file `path`, judged as `writer` wrote it, or an empty
// text when the toolkit's reader can take it whole.
std::string preferencesDamage(const std::string& path, PreferencesWriter writer) {
  std::string why;
  PreferencesGap gap;
  switch (preferencesFileFault(path, writer, &why, &gap)) {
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
    case PreferencesFault::cutShort:
      return fileMessage(
          N_("\"%s\" is damaged: it ends inside a line, as a file that was cut short does."),
          path);
    case PreferencesFault::incomplete:
      if (gap.group.empty())
        return fileMessage(
            N_("\"%s\" is damaged: its first group holds no settings, though Kelvanta always "
               "writes some there."),
            path);
      if (gap.key.empty())
        return formatMessage(
            _("\"%s\" is damaged: it lacks the group \"%s\", which Kelvanta always writes."),
            path, gap.group);
      return formatMessage(
          _("\"%s\" is damaged: its group \"%s\" lacks the setting \"%s\", which Kelvanta "
            "always writes."),
          path, gap.group, gap.key);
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
// file that cannot be read is renamed without being read, so it keeps its bytes. Returns
// false when the file is unusable and could not be moved: it stays as it is, and the start
// must not write over the settings it holds.
bool setAsideIfUnusable(const std::string& path) {
  const std::string damage = preferencesDamage(path, PreferencesWriter::thisVersion);
  if (damage.empty()) return true;
  std::string error;
  const std::string aside = moveAside(path, path + ".damaged", error);
  if (aside.empty()) {
    alert(damage + "\n" +
          _("It could not be set aside, and Kelvanta does not write over it: it starts with the "
            "default preferences, and the settings of this run cannot be kept.") +
          "\n" + error);
    return false;
  }
  alert(damage + "\n" +
        fileMessage(N_("It was set aside as \"%s\", and Kelvanta starts with new preferences."),
                    aside));
  return true;
}

std::unique_ptr<OrxPreferences> openRoot() {
  return std::make_unique<OrxPreferences>(Fl_Preferences::USER, preferencesVendor,
                                          preferencesApplication);
}

// The preferences of the file `file` (a folder, a name and ".prefs"), for a run that keeps
// nothing: they are never written, there or to the user's file.
std::unique_ptr<OrxPreferences> openUnwritten(const std::string& file) {
  const std::filesystem::path path(file);
  auto root = std::make_unique<OrxPreferences>(path.parent_path().c_str(), preferencesVendor,
                                               path.stem().c_str());
  root->disable_write_back();
  return root;
}

// The first run of this version: the file `targetName` of `folder` is made a copy of the
// newest earlier version's file, or of `defaultsFile`, and opened. When the copy cannot be
// written, the run starts from the source itself and keeps nothing; when the defaults cannot
// be read, from the built-in settings. Either is told.
std::unique_ptr<OrxPreferences> seedPreferencesFile(const std::string& folder,
                                                    const std::string& targetName,
                                                    const std::string& defaultsFile,
                                                    PreferencesOrigin& origin) {
  std::error_code ignored;  // a folder that cannot be made shows as a copy failure below
  std::filesystem::create_directories(folder, ignored);
  const MigrationCandidate candidate = findMigrationCandidate(folder, targetName);
  bool fromOlder = !candidate.name.empty() && !candidate.version.empty();
  const std::string damage =
      fromOlder ? preferencesDamage(folder + candidate.name, PreferencesWriter::earlierVersion)
                : "";
  if (!damage.empty()) {
    alert(damage + "\n" + _("It is not used, and Kelvanta starts with the default preferences."));
    fromOlder = false;
  }
  const std::string source = fromOlder ? folder + candidate.name : defaultsFile;
  origin = fromOlder ? PreferencesOrigin::OlderVersion : PreferencesOrigin::Defaults;
  std::string failedPath, why;
  if (copyPreferencesFile(source, folder + targetName, failedPath, why)) return openRoot();
  if (failedPath == source) {
    alert(why + "\n" + _("Kelvanta starts with its built-in settings."));
    origin = PreferencesOrigin::Defaults;
    return openRoot();
  }
  alert(why + "\n" +
        formatMessage(_("Kelvanta starts with the preferences of \"%s\", and the settings of "
                        "this run cannot be kept."),
                      source));
  return openUnwritten(source);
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
                         std::string& failedPath, std::string& why) {
  if (sameFile(from, to)) return true;
  std::string bytes;
  if (readRegularFile(from, largestPreferencesFile, bytes, why) != FileRefusal::none) {
    failedPath = from;
    return false;
  }
  if (!replaceFile(to, bytes, why)) {
    failedPath = to;
    return false;
  }
  return true;
}

std::unique_ptr<OrxPreferences> openPreferencesFile(const std::string& defaultsFile,
                                                    PreferencesOrigin& origin) {
  const std::string folder = preferencesDirectory() + "/";
  const std::string targetName = std::string(preferencesApplication) + ".prefs";
  const std::string target = folder + targetName;
  std::unique_ptr<OrxPreferences> root;
  origin = PreferencesOrigin::Existing;
  if (!setAsideIfUnusable(target)) {
    origin = PreferencesOrigin::Defaults;
    root = openUnwritten(defaultsFile);
  } else {
    root = openRoot();
    if (root->entries() > 0) return root;
    root.reset();
    root = seedPreferencesFile(folder, targetName, defaultsFile, origin);
  }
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
