// Writing a file so that a reader never sees it half written and a failed write leaves the
// old one as it was, and keeping a file that must not be overwritten under a free name.
// Reentrant; any thread.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/writeFailure.h"

namespace orx {

// Writes `bytes` into a temporary file beside `path` (temporaryFiles.h), flushes it to the
// disk and renames it over `path`, which keeps its permission bits (a new file gets 0666
// less the umask). Only a regular file is replaced: a symbolic link stays one and the file
// it leads to is replaced, and a folder, named pipe or device is refused. On failure the old
// file is unchanged, the new one removed, and `error` is the user's sentence for the refused
// write of `path` (writeFailureMessage).
bool replaceFile(const std::string& path, const std::string& bytes, std::string& error);
// The same, leaving the system's cause and the reason clause in `refusal` for a caller
// that tells the user (writeFailureMessage).
bool replaceFile(const std::string& path, const std::string& bytes, WriteRefusal& refusal);
// The same for a file that is the program's own (a cache file in its folder): whatever
// stands under `path` is replaced, a symbolic link itself and never the file it leads to;
// only a folder refuses. The new file gets the old one's permission bits when that was a
// regular file.
bool replaceOwnFile(const std::string& path, const std::string& bytes, std::string& error);
// Writes files that must agree with each other, (path, bytes) each, as replaceFile does but
// as one set: every new file is complete on the disk before the first rename, so a failure
// while writing leaves every file as it was. Only a failed rename, which no full disk or
// size limit causes, can leave the files before it replaced. `error` is the sentence for the
// file that failed, as replaceFile's.
bool replaceFiles(const std::vector<std::pair<std::string, std::string>>& files,
                  std::string& error);
// The same, with the file that failed in `failed`, and `renamed` called after each rename
// (tests stop the process there).
bool replaceFiles(const std::vector<std::pair<std::string, std::string>>& files,
                  std::string& error, std::string& failed,
                  const std::function<void()>& renamed);

// The first name of `base`, `base`-2, `base`-3, ... that does not exist yet.
std::string freeFileName(const std::string& base);

// Renames `path` to the first free name of `base`, `base`-2, ... without ever replacing a
// file. Returns that name; empty, with `error` set, when the file could not be moved.
std::string moveAside(const std::string& path, const std::string& base, std::string& error);

// Copies the regular file `path` byte for byte to the first free name of `base`, `base`-2,
// ... through a temporary file, so that a copy never stands half written under that name.
// Returns the name; empty, with `error` set, when no copy was made.
std::string copyAside(const std::string& path, const std::string& base, std::string& error);

}  // namespace orx
