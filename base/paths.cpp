/*
 * Works out the program's file-system locations on a POSIX system. The user folders come from XDG
 * environment variables, the user-dirs.dirs file and HOME, and the program folder comes from
 * /proc/self/exe; stat and std::filesystem tell whether paths exist or name one folder. The
 * projects and templates defaults go through besideDocuments, which takes documentsDirectory and
 * falls back to HOME/Documents when that lies outside HOME. The templates form then steps to
 * numbered names until it differs from the projects folder. The curve folders compare against
 * profilesDirectory and fall back to the user's profiles folder under userDataDirectory. Nothing
 * is cached, so each call reads the environment again.
 */
#include "base/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "base/regularFiles.h"

namespace orx {

namespace {

void replaceAll(std::string& s, char from, char to) {
  for (char& c : s)
    if (c == from) c = to;
}

std::string environment(const char* name) {
  const char* v = std::getenv(name);
  // An unset variable and an empty one both give the empty string, so every caller treats them
  // alike.
  return v ? v : "";
}

std::string homeDirectory() { return environment("HOME"); }

// A lone "/" is kept so the root stays the root: "a//" becomes "a", and "/" stays "/".
void dropTrailingSlash(std::string& s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
}

// The value of XDG_DOCUMENTS_DIR in user-dirs.dirs, with $HOME expanded. The file is read
// only when it is a regular one of a sane size: it is read at every start.
std::string documentsFromUserDirs() {
  std::string config = environment("XDG_CONFIG_HOME");
  if (config.empty()) config = homeDirectory() + "/.config";
  std::string text, error;
  // Any refusal from readRegularFile, with its limit of 1 << 16 = 65536 bytes, gives the empty
  // string, and documentsDirectory then falls back to HOME/Documents.
  if (readRegularFile(config + "/user-dirs.dirs", 1 << 16, text, error) != FileRefusal::none)
    return "";
  std::istringstream in(text);
  std::string line;
  const std::string key = "XDG_DOCUMENTS_DIR=";
  while (std::getline(in, line)) {
    // Only a line that starts exactly with the key counts, so a commented or indented line is
    // skipped; the first matching line wins.
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string value = line.substr(key.size());
    // One pair of surrounding quotes is removed, so "\"$HOME/Docs\"" becomes $HOME/Docs, and the
    // $HOME prefix then turns it into HOME + "/Docs".
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    // Only a leading $HOME is expanded; any other variable stays as written.
    if (value.compare(0, 5, "$HOME") == 0) value = homeDirectory() + value.substr(5);
    return value;
  }
  return "";
}

// Whether `path` is absolute and lies below `home` (after "." and ".." are worked out).
bool isInside(const std::string& path, const std::string& home) {
  if (path.empty() || path[0] != '/' || home.empty() || home[0] != '/') return false;
  const std::string inner = std::filesystem::path(path).lexically_normal().string();
  std::string outer = std::filesystem::path(home).lexically_normal().string();
  dropTrailingSlash(outer);
  // The length test and the '/' test together reject HOME itself and its siblings: with home
  // /home/a, /home/a/Docs is inside, but /home/a, /home/a/ and /home/ab/x are not.
  return inner.size() > outer.size() + 1 && inner.compare(0, outer.size(), outer) == 0 &&
         inner[outer.size()] == '/';
}

// `name` beside the documents folder, which counts only when it lies inside HOME: a
// documents folder set to HOME itself (as a disabled one is written), to the root or to a
// relative path would put the folder where the user cannot write or cannot find it.
std::string besideDocuments(const char* name) {
  std::string docs = documentsDirectory();
  std::string home = homeDirectory();
  dropTrailingSlash(home);
  // When HOME is unset, relative or the root, docs is kept as it is.
  if (!home.empty() && home[0] == '/' && home != "/" && !isInside(docs, home))
    docs = home + "/Documents";
  docs = std::filesystem::path(docs).lexically_normal().string();
  dropTrailingSlash(docs);
  // The new folder is a sibling of the documents folder, so /home/a/Documents gives
  // /home/a/orxprojects. A docs value without any '/' gives the bare name, taken against the
  // working folder.
  const std::size_t slash = docs.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : docs.substr(0, slash + 1);
  dir += name;
  // The mode 0755 is further masked by the process umask.
  mkdir(dir.c_str(), 0755);  // an existing folder or a failure shows when it is used
  return dir;
}

// Whether two paths name one folder: the same file when both exist, else the same text.
bool sameFolder(const std::string& a, const std::string& b) {
  struct stat first, second;
  // When both paths exist, device and inode decide, so a symbolic link and its target count as one
  // folder.
  if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0)
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  // Otherwise the normalised text decides, so "a/./b/" and "a/b" match.
  std::string x = std::filesystem::path(a).lexically_normal().string();
  std::string y = std::filesystem::path(b).lexically_normal().string();
  dropTrailingSlash(x);
  dropTrailingSlash(y);
  return x == y;
}

bool fileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Whether `folder` is the program's own profiles folder.
bool isProgramProfiles(std::string folder) {
  dropTrailingSlash(folder);
  std::error_code error;
  // The text comparison covers a missing folder, where equivalent sets an error and answers false.
  return folder == profilesDirectory() ||
         std::filesystem::equivalent(folder, profilesDirectory(), error);
}

bool sameOrCreate(std::string& path, bool create) {
  if (fileExists(path)) return true;
  if (!create) return false;
  // Append mode creates a missing file empty and never truncates an existing one.
  std::FILE* f = std::fopen(path.c_str(), "ab");
  if (!f) return false;
  // A failed close also counts as failure.
  return std::fclose(f) == 0;
}

}  // namespace

void toForwardSlashes(std::string& path) { replaceAll(path, '\\', '/'); }
void toBackslashes(std::string& path) { replaceAll(path, '/', '\\'); }
void toNativePath(std::string&) {}
void toQuotedNativePath(std::string& path) { path = '"' + path + '"'; }

bool toShortPath(std::string& path, bool create) { return sameOrCreate(path, create); }
bool toLongPath(std::string& path, bool create) { return sameOrCreate(path, create); }

bool isDirectory(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string programDirectory() {
  char buf[PATH_MAX];
  // readlink writes no terminator, so the length n builds the string; a failed read gives "." as
  // the folder.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  return folderOfPath(std::string(buf, std::size_t(n)));
}

std::string folderOfPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // A file in the root has its slash at 0, so "/prog" gives "/", while "a/b" gives "a".
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string fileNameOfPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string absolutePath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  // An empty path gives the empty string, whatever absolute reports for it.
  return error || path.empty() ? std::string() : absolute.string();
}

std::string nearestExistingFolder(const std::string& folder) {
  std::string path = folder.empty() || folder[0] == '/' ? folder : absolutePath(folder);
  path = std::filesystem::path(path).lexically_normal().string();
  dropTrailingSlash(path);
  while (path.size() > 1 && !isDirectory(path)) path = folderOfPath(path);
  // Reaching the root means no folder below it existed, so "/" is returned only when "/" itself
  // was asked for. An empty or unresolvable folder also ends here.
  if (path.size() > 1 || (path == "/" && folder == "/")) return path;
  std::string home = homeDirectory();
  dropTrailingSlash(home);
  return isDirectory(home) ? home : "/";
}

std::string temporaryDirectory() {
  std::error_code error;
  const std::string folder = std::filesystem::temp_directory_path(error).string();
  return error || folder.empty() || folder.find('%') != std::string::npos ? "/tmp" : folder;
}

std::string makeTemporaryFolder(const std::string& prefix) {
  std::string pattern = temporaryDirectory() + "/" + prefix + "XXXXXX";
  // mkdtemp replaces the six X characters in place, so on success pattern holds the new folder's
  // name.
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

std::string dataDirectory() { return programDirectory(); }
std::string profilesDirectory() { return programDirectory() + "/profiles"; }

std::string userProfilesDirectory() { return userDataDirectory() + "/orxgui/profiles"; }

std::vector<std::string> trcDirectories(const std::string& trcDirectory) {
  std::vector<std::string> folders{trcDirectory};
  // The user's folder is added only when it is not the program's own folder, so no folder is
  // listed twice.
  if (isProgramProfiles(trcDirectory) && !isProgramProfiles(userProfilesDirectory()))
    folders.push_back(userProfilesDirectory());
  return folders;
}

std::string trcTargetDirectory(const std::string& trcDirectory) {
  // Any folder other than the program's profiles folder is returned unchecked. The program's own
  // folder is used only when it exists and access grants write permission.
  if (!isProgramProfiles(trcDirectory) ||
      (isDirectory(trcDirectory) && access(trcDirectory.c_str(), W_OK) == 0))
    return trcDirectory;
  const std::string folder = userProfilesDirectory();
  std::error_code error;
  std::filesystem::create_directories(folder, error);  // a failure shows when the curve is written
  return folder;
}

std::string documentsDirectory() {
  std::string dir = environment("XDG_DOCUMENTS_DIR");
  if (dir.empty()) dir = documentsFromUserDirs();
  // When HOME is unset as well, the result stays empty.
  if (dir.empty() && !homeDirectory().empty()) dir = homeDirectory() + "/Documents";
  return dir;
}

std::string defaultProjectsDirectory() { return besideDocuments("orxprojects"); }
std::string defaultTemplatesDirectory() { return besideDocuments("orxtemplates"); }

std::string defaultTemplatesDirectory(const std::string& projects) {
  const std::string first = defaultTemplatesDirectory();
  std::string dir = first;
  // Numbering starts at 2: if first is the projects folder, the next names tried are first-2, then
  // first-3, until sameFolder answers false.
  for (int n = 2; sameFolder(dir, projects); ++n) dir = first + "-" + std::to_string(n);
  mkdir(dir.c_str(), 0755);
  return dir;
}

std::string preferencesDirectory() {
  // Where the toolkit keeps user preferences: $HOME/.fltk/<vendor>, else the system folder.
  std::string home = environment("HOME");
  if (home.empty()) return std::string("/etc/fltk/") + preferencesVendor;
  dropTrailingSlash(home);
  return home + "/.fltk/" + preferencesVendor;
}

std::string userDataDirectory() {
  std::string dir = environment("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is kept as written, unlike in userStateDirectory.
  if (dir.empty()) dir = homeDirectory() + "/.local/share";
  dropTrailingSlash(dir);
  return dir;
}

std::string userStateDirectory() {
  std::string dir = environment("XDG_STATE_HOME");
  // A relative XDG_STATE_HOME is ignored; an empty or relative HOME then gives "".
  if (dir.empty() || dir[0] != '/') {
    const std::string home = homeDirectory();
    if (home.empty() || home[0] != '/') return "";
    dir = home + "/.local/state";
  }
  dropTrailingSlash(dir);
  return dir;
}

void sleepMilliseconds(int milliseconds) {
  // A zero or negative count returns at once.
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace orx
