// Opening the user preferences file of this version: the first run of a version seeds it
// from the newest older file of the preferences folder or from "default.prefs", and
// every start repairs the stored folders that no longer exist.
// GUI thread only.
#pragma once
#include <memory>
#include <string>

#include "toolkit/OrxPreferences.h"
#include "toolkit/preferencesFileCheck.h"

namespace orx {

enum class PreferencesOrigin {
  Existing,      // the file of this version had root entries already
  OlderVersion,  // first run: copied from the newest file of an earlier version
  Defaults,      // first run: copied from "default.prefs"
};

struct MigrationCandidate {
  std::string name;     // file name inside the preferences folder; empty when none
  std::string version;  // its version characters, e.g. "270b1"
};

// The characters of `fileName` that are one of "0123456789ab", where an 'a' (alpha)
// swallows the next 4 characters and a 'b' (beta) the next 3: "orxgui 2.6.1alpha2.prefs"
// gives "261a2".
std::string preferencesVersionCharacters(const std::string& fileName);

// The newest "orxgui*.prefs" file of `directory` by modification time, other than
// `targetName` (a file is never its own source); of equal times the first in the
// toolkit's numeric name order wins.
MigrationCandidate findMigrationCandidate(const std::string& directory,
                                          const std::string& targetName);

// Copies the regular file `from` onto `to` byte for byte (orx::replaceFile). On failure
// returns false, sets `failedPath` to the file that could not be read or written and `why`
// to the user's sentence that says so. Two names of one file copy nothing.
bool copyPreferencesFile(const std::string& from, const std::string& to,
                         std::string& failedPath, std::string& why);

// Opens the root preferences of vendor `preferencesVendor` and application
// `preferencesApplication` (paths.h), seeding the file on a first run from the newest
// older version's file or else from `defaultsFile`. No trouble with a file ends the start,
// and each is told to the user:
// - A file of this version that the toolkit's reader cannot take or would read only in
//   part, that is cut short or lacks what this version always writes (preferencesFileFault),
//   or that exists and cannot be read (no read permission, a read error), is renamed, byte
//   for byte, to "<name>.damaged" (a free name of that start) before the reader sees it, and
//   the start goes on as a first run. When it cannot be renamed it stays as it is, and the
//   run starts from `defaultsFile` and never writes the preferences.
// - An older version's file with such a fault, judged by what every version wrote, is left
//   alone and not used.
// - When the seeded file cannot be written, the run starts from its source and never writes
//   the preferences; when `defaultsFile` cannot be read, from the built-in settings.
std::unique_ptr<OrxPreferences> openPreferencesFile(const std::string& defaultsFile,
                                                    PreferencesOrigin& origin);

// Every start: writes "application_dir_", replaces chooser folders that are no longer
// folders by the documents folder and a missing TRC folder of group "parameter" by the
// program's profiles folder.
void repairPreferenceFolders(Fl_Preferences& root);

}  // namespace orx
