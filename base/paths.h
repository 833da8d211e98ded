// Paths and system folders. Inside the program every path is UTF-8 with '/' separators,
// which is also the native form here; children get argument vectors, so no path is
// ever quoted for a shell. Folder functions return their folder without a trailing '/'.
// Everything here is reentrant and may run on any thread.
#pragma once
#include <string>
#include <vector>

namespace orx {

// Vendor identifier and application name of the toolkit's preferences files.
inline constexpr const char* preferencesVendor = "orx";
inline constexpr const char* preferencesApplication = "orxgui 2.7.0beta1";

void toForwardSlashes(std::string& path);
void toBackslashes(std::string& path);
void toNativePath(std::string& path);        // unchanged: '/' is the native separator
void toQuotedNativePath(std::string& path);  // native path between two double quotes

// There are no short or long path forms here, so both leave the path as it is. Returns
// whether the file exists; with `create` a missing file is first created empty, so that
// it exists before another program writes it.
bool toShortPath(std::string& path, bool create);
bool toLongPath(std::string& path, bool create);
// Whether `path` names an existing folder; false for the empty path.
bool isDirectory(const std::string& path);
// The text before the last '/' ("." without one, "/" for a file in the root) and after it.
std::string folderOfPath(const std::string& path);
std::string fileNameOfPath(const std::string& path);
// The absolute form of `path` against the working folder; empty when there is none (an
// empty path, or a working folder that is gone). Children are given absolute paths, so that
// no file name reads as one of their options.
std::string absolutePath(const std::string& path);
// Where a chooser asked to start in `folder` starts: that folder when it exists, else the
// nearest folder above it that does (a relative one taken against the working folder); HOME
// when no folder but the root is left, and "/" when HOME is gone too. A missing folder would
// show an empty list without "../" to climb out of it.
std::string nearestExistingFolder(const std::string& folder);

// The system's temporary folder: $TMPDIR when it names a folder whose path holds no '%'
// (exiftool reads a '%' in the names of the files it writes as a format code), else /tmp.
std::string temporaryDirectory();
// A new folder in temporaryDirectory(), named `prefix` and six random characters, that
// only this user may enter; empty when it cannot be made. The caller removes it, so that
// two running instances never share a file.
std::string makeTemporaryFolder(const std::string& prefix);

std::string programDirectory();   // folder of the running program (from /proc/self/exe)
std::string dataDirectory();      // "default.prefs" and the other data files: the program folder
std::string profilesDirectory();  // programDirectory() + "/profiles": the curves that come with it
// userDataDirectory() + "/orxgui/profiles": the response curves the user makes.
std::string userProfilesDirectory();
// The folders whose curves the TRC list shows, in the order a curve's name is looked up:
// `trcDirectory`, and beside the program's own profiles folder also the user's.
std::vector<std::string> trcDirectories(const std::string& trcDirectory);
// The folder a new curve for `trcDirectory` is written into: that folder, unless it is the
// program's profiles folder and this user may not write there (an installed program); then
// the user's profiles folder, created when missing.
std::string trcTargetDirectory(const std::string& trcDirectory);
// The XDG documents folder ($XDG_DOCUMENTS_DIR, else user-dirs.dirs, else ~/Documents).
std::string documentsDirectory();
// "orxprojects" / "orxtemplates" beside the documents folder, created when missing. A
// documents folder that is not inside HOME (HOME itself, a folder outside it, a relative
// path) counts as HOME's own default, HOME/Documents, so that both stay inside HOME.
std::string defaultProjectsDirectory();
std::string defaultTemplatesDirectory();
// The default templates folder beside a Projects folder `projects`: the one above, or, when
// that is `projects` itself (links followed), the first of "orxtemplates-2", "-3", ... that
// is not, created when missing. Two tabs in one folder would overwrite each other's files.
std::string defaultTemplatesDirectory(const std::string& projects);
// The folder that holds the user preferences files of every version.
std::string preferencesDirectory();
// $XDG_DATA_HOME (else ~/.local/share): where the user's own data lives.
std::string userDataDirectory();
// $XDG_STATE_HOME (else ~/.local/state): what the program keeps about itself between runs.
// Empty when neither names an absolute folder.
std::string userStateDirectory();

void sleepMilliseconds(int milliseconds);

}  // namespace orx
