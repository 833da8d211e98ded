// Opening the user preferences file of this version: the first run of a version seeds it
// from the newest older file of the preferences folder or from "default.prefs", and
// every start repairs the stored folders that no longer exist.
// GUI thread only; the fatal paths show their alert and end the process with status 1.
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
// returns false and sets `failedPath` to the file that could not be read or written. Two
// names of one file copy nothing.
bool copyPreferencesFile(const std::string& from, const std::string& to,
                         std::string& failedPath);

// Opens the root preferences of vendor `preferencesVendor` and application
// `preferencesApplication` (paths.h), seeding the file on a first run from the newest
// older version's file or else from `defaultsFile`. A file of this version that the
// toolkit's reader cannot take or would read only in part (preferencesFileFault), or that
// exists and cannot be read (no read permission, a read error), is renamed, byte for byte,
// to "<name>.damaged" (a free name of that start) before the reader sees it, and the start
// goes on as a first run; an older version's file with such a fault is left alone and not
// used.
// Either is told to the user. A file that cannot be copied or renamed ends the process
// (alert "Fatal Error: Can't access preferences file " and its path, status 1).
std::unique_ptr<OrxPreferences> openPreferencesFile(const std::string& defaultsFile,
                                                    PreferencesOrigin& origin);

// Every start: writes "application_dir_", replaces chooser folders that are no longer
// folders by the documents folder and a missing TRC folder of group "parameter" by the
// program's profiles folder.
void repairPreferenceFolders(Fl_Preferences& root);

}  // namespace orx
