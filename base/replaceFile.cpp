/*
 * Replaces files by writing each one's new bytes into a registered temporary file beside its
 * target, flushing it, and only then renaming it over the target. replaceAll drives every public
 * replace: it writes all temporaries of a set first and renames them afterwards, removing the
 * temporaries still waiting when a step fails. moveAside and copyAside give a file a free name of
 * base, base-2, ... without overwriting one, and copyAside also goes through a temporary file.
 * WriteRefusal carries the errno and reason clause that writeFailureMessage turns into the user's
 * sentence.
 */
#include "base/replaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "base/regularFiles.h"
#include "base/temporaryFiles.h"

namespace {

bool writeAll(int fd, const char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing would otherwise loop forever; EIO gives the caller an errno to
      // report.
      if (n == 0) errno = EIO;
      return false;
    }
    done += std::size_t(n);
  }
  return true;
}

// Copies the rest of `from` into `to`; false with errno set.
bool copyAll(int from, int to) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // 0 is the end of from and means success; a negative read leaves read's errno.
    if (n <= 0) return n == 0;
    if (!writeAll(to, buffer, std::size_t(n))) return false;
  }
}

// Closes the temporary file, flushed to the disk first when `written`, so that a crash after
// the rename cannot leave an empty file where the old one was. The file is removed on
// failure; `refusal` is the caller's when nothing was written.
bool finish(int fd, const std::string& temporary, bool written, orx::WriteRefusal& refusal) {
  // The descriptor is closed in every case; a close failure replaces refusal only when nothing
  // failed before it.
  bool ok = written;
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    refusal = {errno, std::strerror(errno)};
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    refusal = {errno, std::strerror(errno)};
  }
  if (!ok) orx::removeTemporaryFile(temporary);
  return ok;
}

// Whose file is replaced: a user's, where a link is followed to the file it leads to, or
// the program's own, where whatever stands under the name goes.
enum class Owner { user, program };

// replaceFiles, telling which file failed in `failed` and why in `refusal`.
bool replaceAll(const std::vector<std::pair<std::string, std::string>>& files,
                std::string& failed, orx::WriteRefusal& refusal,
                const std::function<void()>& renamed = {}, Owner owner = Owner::user) {
  struct Written {
    std::string path, target, temporary;
  };
  std::vector<Written> written;
  const auto fail = [&](const std::string& path, const orx::WriteRefusal& why) {
    for (const Written& file : written) orx::removeTemporaryFile(file.temporary);
    failed = path;
    refusal = why;
    return false;
  };
  // The system's cause goes with the reason before a clean-up can change errno.
  const auto refused = [](const std::string& reason) { return orx::WriteRefusal{errno, reason}; };
  for (const auto& [path, bytes] : files) {
    std::string reason, temporary;
    // For a user's file, writeTarget follows links to the file they lead to; an empty result means
    // it refused and set reason and errno.
    const std::string target = owner == Owner::user ? orx::writeTarget(path, reason) : path;
    if (target.empty()) return fail(path, refused(reason));
    struct stat old;
    // Only an existing regular file lends its mode; a new file keeps the 0666 less umask that
    // openTemporaryFile created it with.
    const bool replacing = ::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    const int fd = orx::openTemporaryFile(target, temporary, reason);
    if (fd < 0) return fail(path, refused(reason));
    // 07777 keeps the set-id and sticky bits as well as the permissions; if fchmod fails, writeAll
    // is skipped and errno is fchmod's.
    const bool complete = (!replacing || ::fchmod(fd, old.st_mode & 07777) == 0) &&
                          writeAll(fd, bytes.data(), bytes.size());
    orx::WriteRefusal why;
    // Taken here because the close in finish could change errno.
    if (!complete) why = refused(std::strerror(errno));
    if (!finish(fd, temporary, complete, why)) return fail(path, why);
    written.push_back({path, target, temporary});
  }
  for (std::size_t k = 0; k < written.size(); ++k) {
    std::string reason;
    const bool moved =
        owner == Owner::user
            ? orx::renameTemporaryFile(written[k].temporary, written[k].target, reason)
            : orx::renameTemporaryFileInPlace(written[k].temporary, written[k].target, reason);
    if (!moved) {
      const orx::WriteRefusal why = refused(reason);
      const std::string path = written[k].path;
      // Drops entries 0 to k, either already renamed or removed by the failed rename itself, so
      // fail removes only the later temporaries. With three files and a failed rename at index 1,
      // index 0 stays replaced and index 2's temporary is removed.
      written.erase(written.begin(), written.begin() + std::ptrdiff_t(k) + 1);
      return fail(path, why);
    }
    if (renamed) renamed();
  }
  return true;
}

}  // namespace

namespace orx {

bool replaceFile(const std::string& path, const std::string& bytes, std::string& error) {
  return replaceFiles({{path, bytes}}, error);
}

bool replaceFile(const std::string& path, const std::string& bytes, WriteRefusal& refusal) {
  std::string failed;
  return replaceAll({{path, bytes}}, failed, refusal);
}

bool replaceOwnFile(const std::string& path, const std::string& bytes, std::string& error) {
  std::string failed;
  WriteRefusal refusal;
  // Owner::program skips writeTarget and renames over the name itself, whether or not a link
  // stands there.
  if (replaceAll({{path, bytes}}, failed, refusal, {}, Owner::program)) return true;
  error = writeFailureMessage(path, refusal);
  return false;
}

bool replaceFiles(const std::vector<std::pair<std::string, std::string>>& files,
                  std::string& error) {
  std::string failed;
  return replaceFiles(files, error, failed, {});
}

bool replaceFiles(const std::vector<std::pair<std::string, std::string>>& files,
                  std::string& error, std::string& failed,
                  const std::function<void()>& renamed) {
  WriteRefusal refusal;
  if (replaceAll(files, failed, refusal, renamed)) return true;
  error = writeFailureMessage(failed, refusal);
  return false;
}

std::string freeFileName(const std::string& base) {
  std::string name = base;
  struct stat info;
  // lstat also sees a dangling link, so its name counts as taken; with base and base-2 present,
  // this returns base-3.
  for (int n = 2; ::lstat(name.c_str(), &info) == 0; ++n) name = base + "-" + std::to_string(n);
  return name;
}

std::string moveAside(const std::string& path, const std::string& base, std::string& error) {
  for (int n = 1;; ++n) {
    const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
    // RENAME_NOREPLACE fails with EEXIST instead of replacing, so the name is claimed in the same
    // step that moves the file; any other error ends the search.
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
      return name;
    if (errno != EEXIST) {
      error = "\"" + path + "\" could not be renamed to \"" + name + "\": " +
              std::strerror(errno);
      return "";
    }
  }
}

std::string copyAside(const std::string& path, const std::string& base, std::string& error) {
  const int from = openRegularFile(path, error);
  if (from < 0) return "";
  std::string reason, temporary;
  // The temporary is made beside base, in the folder the copy is renamed into.
  const int to = openTemporaryFile(base, temporary, reason);
  if (to < 0) {
    const WriteRefusal refusal{errno, reason};
    ::close(from);
    error = writeFailureMessage(base, refusal);
    return "";
  }
  const bool copied = copyAll(from, to);
  WriteRefusal refusal;
  if (!copied) refusal = {errno, std::strerror(errno)};
  ::close(from);
  if (!finish(to, temporary, copied, refusal)) {
    error = writeFailureMessage(base, refusal);
    return "";
  }
  const std::string name = moveAside(temporary, base, error);
  // On success the file now stands under name, so the temporary is only released from the registry
  // and its record deleted; on failure it is removed.
  if (name.empty()) removeTemporaryFile(temporary);
  else releaseTemporaryFile(temporary);
  return name;
}

}  // namespace orx
