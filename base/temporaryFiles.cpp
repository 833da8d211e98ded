#include "base/temporaryFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <vector>

#include "base/formatMessage.h"
#include "base/i18n.h"
#include "base/md5.h"
#include "base/paths.h"
#include "base/regularFiles.h"

namespace orx {

namespace {

const char temporaryMark[] = ".orxsave-";
constexpr std::size_t randomLength = 6;
constexpr std::size_t longestExtension = 16;  // longer tails are no extension of a format
constexpr int linkHops = 40;                   // as the kernel follows them
// A record that cannot be read this long after it was written is one whose writer died
// between creating and filling it: the temporary file is made only after the record.
constexpr std::time_t unreadableRecordSeconds = 600;
constexpr std::size_t recordCap = 4 * PATH_MAX;
const char recordHeader[] = "orx temporary file\n";
// A staging folder's record: a file's is never taken for one, so no folder goes for it.
const char folderRecordHeader[] = "orx temporary folder\n";

// The records of this process's temporary files that are still to be renamed or removed:
// the temporary path and its record's path (empty when none could be written).
std::mutex registryLock;
std::map<std::string, std::string>& registry() {
  static std::map<std::string, std::string> files;
  return files;
}

// A process by its boot, number and start time: numbers are given again, start times not.
struct Owner {
  std::string boot;
  long pid = 0;
  unsigned long long start = 0;
};

std::string firstLine(const std::string& path) {
  std::string text, ignored;
  if (readRegularFile(path, 4096, text, ignored) != FileRefusal::none) return "";
  return text.substr(0, text.find('\n'));
}

const std::string& bootId() {
  static const std::string id = firstLine("/proc/sys/kernel/random/boot_id");
  return id;
}

// Field 22 of /proc/<pid>/stat; the name in field 2 may hold blanks and parentheses.
bool startTimeOf(long pid, unsigned long long& start) {
  const std::string stat = firstLine("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t name = stat.rfind(')');
  if (name == std::string::npos) return false;
  std::istringstream fields(stat.substr(name + 1));
  std::string field;
  for (int k = 3; k < 22; ++k) fields >> field;
  return bool(fields >> start);
}

// Asked again each time: a forked child is another process.
bool currentOwner(Owner& owner) {
  owner.boot = bootId();
  owner.pid = long(::getpid());
  return !owner.boot.empty() && startTimeOf(owner.pid, owner.start);
}

// A process whose start cannot be looked up counts as running: its files are kept.
bool isRunning(const Owner& owner) {
  if (bootId().empty()) return true;
  if (owner.boot != bootId()) return false;
  unsigned long long start = 0;
  struct stat info;
  if (!startTimeOf(owner.pid, start))
    return ::stat(("/proc/" + std::to_string(owner.pid)).c_str(), &info) == 0 ||
           ::stat("/proc/self", &info) != 0;
  return start == owner.start;
}

std::string recordFolder() {
  const std::string state = userStateDirectory();
  return state.empty() ? "" : state + "/orx/temporaries";
}

bool makeRecordFolder(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

std::string recordText(const Owner& owner, const std::string& path, bool staging) {
  return (staging ? folderRecordHeader : recordHeader) + owner.boot + "\n" +
         std::to_string(owner.pid) + " " + std::to_string(owner.start) + "\n" + path + '\0';
}

// A complete record ends with a NUL, which no path holds.
bool parseRecord(const std::string& text, Owner& owner, std::string& path, bool& staging) {
  staging = text.compare(0, sizeof folderRecordHeader - 1, folderRecordHeader) == 0;
  const std::size_t header = staging ? sizeof folderRecordHeader - 1 : sizeof recordHeader - 1;
  if ((!staging && text.compare(0, header, recordHeader) != 0) || text.back() != '\0')
    return false;
  std::istringstream lines(text.substr(header));
  if (!std::getline(lines, owner.boot) || !(lines >> owner.pid >> owner.start) ||
      lines.get() != '\n' || !std::getline(lines, path, '\0'))
    return false;
  return !path.empty() && path[0] == '/';
}

// The record of `temporary`, written before the file is made, so that no file of ours is
// ever without one. Empty when the state folder takes none; false only when the name is in
// use by another record.
bool writeRecord(const std::string& temporary, std::string& record, bool staging = false) {
  record.clear();
  Owner owner;
  const std::string folder = recordFolder();
  const std::string path = absolutePath(temporary);
  if (folder.empty() || path.empty() || !currentOwner(owner) || !makeRecordFolder(folder))
    return true;
  const std::string name = folder + "/" + md5Hex(path);
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno != EEXIST;
  const std::string text = recordText(owner, path, staging);
  const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
  if (::close(fd) == 0 && written) record = name;
  else ::unlink(name.c_str());
  return true;
}

}  // namespace

void releaseTemporaryFile(const std::string& temporary) {
  std::string record;
  {
    const std::lock_guard<std::mutex> guard(registryLock);
    const auto entry = registry().find(temporary);
    if (entry == registry().end()) return;
    record = entry->second;
    registry().erase(entry);
  }
  if (!record.empty()) ::unlink(record.c_str());
}

namespace {

bool isRegistered(const std::string& temporary) {
  const std::lock_guard<std::mutex> guard(registryLock);
  return registry().count(temporary) != 0;
}

// "." + name + ".orxsave-" + `letters` + extension, the name shortened so that the whole
// fits the folder's limit of 255 bytes (cut between UTF-8 characters).
std::string temporaryName(const std::string& name, const std::string& letters) {
  const std::size_t dot = name.rfind('.');
  std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
  if (extension.size() > longestExtension) extension.clear();
  const std::size_t room = NAME_MAX - 1 - (sizeof temporaryMark - 1) - randomLength -
                           extension.size();
  std::size_t cut = std::min(name.size(), room);
  while (cut < name.size() && cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
    --cut;
  return "." + name.substr(0, cut) + temporaryMark + letters + extension;
}

std::string randomLetters() {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<int> pick(0, int(sizeof letters) - 2);
  std::string text;
  for (std::size_t k = 0; k < randomLength; ++k) text += letters[pick(random)];
  return text;
}

bool sameFolder(const std::string& a, const struct stat& b) {
  struct stat info;
  return ::stat(a.c_str(), &info) == 0 && info.st_dev == b.st_dev && info.st_ino == b.st_ino;
}

// Removes the file or staging folder of one record when its process is gone, then the
// record unless the process still runs. Returns whether one was removed.
bool sweepRecord(const std::string& folder, const std::string& name, const struct stat* only) {
  const std::string record = folder + "/" + name;
  std::string text, ignored;
  Owner owner;
  std::string path;
  bool staging = false;
  if (readRegularFile(record, recordCap, text, ignored) != FileRefusal::none ||
      !parseRecord(text, owner, path, staging) || md5Hex(path) != name) {
    struct stat info;
    if (::lstat(record.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        std::time(nullptr) - info.st_mtime > unreadableRecordSeconds)
      ::unlink(record.c_str());
    return false;
  }
  if ((only && !sameFolder(folderOfPath(path), *only)) || isRunning(owner)) return false;
  struct stat info;
  bool removed = false;
  if (::lstat(path.c_str(), &info) == 0 && isTemporaryName(fileNameOfPath(path))) {
    if (!staging && S_ISREG(info.st_mode)) {
      removed = ::unlink(path.c_str()) == 0;
    } else if (staging && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()) {
      std::error_code error;
      std::filesystem::remove_all(path, error);
      removed = !error;
      // A child of the killed process (exiftool) may still be writing into the folder: the
      // record stays for the next sweep, since a folder without one would stay for good.
      if (!removed) return false;
    }
  }
  ::unlink(record.c_str());
  return removed;
}

int sweep(const struct stat* only) {
  const std::string folder = recordFolder();
  if (folder.empty()) return 0;
  DIR* directory = ::opendir(folder.c_str());
  if (!directory) return 0;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string name = entry->d_name;
    if (name.size() == 32 && name.find_first_not_of("0123456789ABCDEF") == std::string::npos)
      names.push_back(name);
  }
  ::closedir(directory);
  int removed = 0;
  for (const std::string& name : names) removed += sweepRecord(folder, name, only);
  return removed;
}

}  // namespace

std::string writeTarget(const std::string& path, std::string& error) {
  std::string current = path;
  for (int hop = 0; hop <= linkHops; ++hop) {
    struct stat info;
    if (::lstat(current.c_str(), &info) != 0) {
      if (errno == ENOENT) return current;
      error = std::strerror(errno);
      return "";
    }
    if (S_ISREG(info.st_mode)) return current;
    if (!S_ISLNK(info.st_mode)) {
      error = formatMessage(_("it is %s, not a file"), fileKindName(info.st_mode));
      errno = 0;
      return "";
    }
    std::string link(PATH_MAX, '\0');
    const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
    if (n < 0 || std::size_t(n) >= link.size()) {
      errno = n < 0 ? errno : ENAMETOOLONG;
      error = std::strerror(errno);
      return "";
    }
    link.resize(std::size_t(n));
    current = link[0] == '/' ? link : folderOfPath(current) + "/" + link;
  }
  errno = ELOOP;
  error = std::strerror(errno);
  return "";
}

int openTemporaryFile(const std::string& target, std::string& temporary, std::string& error) {
  const std::string folder = folderOfPath(target);
  const std::string name = fileNameOfPath(target);
  removeStaleTemporaryFiles(folder);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = folder + "/" + temporaryName(name, randomLetters());
    std::string record;
    if (!writeRecord(path, record)) continue;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    const int cause = errno;
    if (fd < 0) {
      if (!record.empty()) ::unlink(record.c_str());
      if (cause == EEXIST) continue;
      error = std::strerror(cause);
      errno = cause;
      return -1;
    }
    {
      const std::lock_guard<std::mutex> guard(registryLock);
      registry()[path] = record;
    }
    temporary = path;
    return fd;
  }
  errno = EEXIST;
  error = std::strerror(errno);
  return -1;
}

std::string newTemporaryFile(const std::string& target, std::string& error) {
  std::string temporary;
  const int fd = openTemporaryFile(target, temporary, error);
  if (fd < 0) return "";
  if (::close(fd) != 0) {
    const int cause = errno;
    error = std::strerror(cause);
    removeTemporaryFile(temporary);
    errno = cause;
    return "";
  }
  return temporary;
}

namespace {

// Renames the temporary file over `destination` (none: `error` already says why) and lets
// it go either way.
bool renameOver(const std::string& temporary, const std::string& destination, std::string& error) {
  if (!destination.empty() && ::rename(temporary.c_str(), destination.c_str()) == 0) {
    releaseTemporaryFile(temporary);
    return true;
  }
  const int cause = errno;
  if (!destination.empty()) error = std::strerror(cause);
  removeTemporaryFile(temporary);
  errno = cause;
  return false;
}

}  // namespace

bool renameTemporaryFile(const std::string& temporary, const std::string& target,
                         std::string& error) {
  return renameOver(temporary, writeTarget(target, error), error);
}

bool renameTemporaryFileInPlace(const std::string& temporary, const std::string& path,
                                std::string& error) {
  return renameOver(temporary, path, error);
}

void removeTemporaryFile(const std::string& temporary) {
  if (!isRegistered(temporary)) return;
  ::unlink(temporary.c_str());
  releaseTemporaryFile(temporary);
}

std::string makeStagingFolder(const std::string& prefix) {
  const std::string folder = temporaryDirectory();
  removeStaleTemporaryFiles(folder);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = folder + "/" + temporaryName(prefix, randomLetters());
    std::string record;
    if (!writeRecord(path, record, true)) continue;
    if (::mkdir(path.c_str(), 0700) != 0) {
      const int cause = errno;
      if (!record.empty()) ::unlink(record.c_str());
      if (cause == EEXIST) continue;
      return "";
    }
    const std::lock_guard<std::mutex> guard(registryLock);
    registry()[path] = record;
    return path;
  }
  return "";
}

void removeStagingFolder(const std::string& folder) {
  if (!isRegistered(folder)) return;
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  releaseTemporaryFile(folder);
}

bool isTemporaryName(const std::string& name) {
  if (name.size() < 2 || name[0] != '.') return false;
  const std::size_t mark = name.rfind(temporaryMark);
  if (mark == std::string::npos || mark < 2) return false;
  const std::size_t x = mark + sizeof temporaryMark - 1;
  if (name.size() < x + randomLength) return false;
  for (std::size_t i = x; i < x + randomLength; ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  const std::string rest = name.substr(x + randomLength);
  return rest.empty() || (rest[0] == '.' && rest.find('/') == std::string::npos);
}

int removeStaleTemporaryFiles(const std::string& folder) {
  struct stat info;
  if (::stat(folder.empty() ? "." : folder.c_str(), &info) != 0) return 0;
  return sweep(&info);
}

int removeStaleTemporaryFiles() { return sweep(nullptr); }

std::string namingTarget(std::string text, const std::string& temporary,
                         const std::string& target) {
  const std::pair<std::string, std::string> names[] = {
      {temporary, target}, {fileNameOfPath(temporary), fileNameOfPath(target)}};
  for (const auto& [written, chosen] : names) {
    if (written.empty()) continue;
    for (std::size_t at = 0; (at = text.find(written, at)) != std::string::npos;
         at += chosen.size())
      text.replace(at, written.size(), chosen);
  }
  return text;
}

}  // namespace orx
