// Writing a file so that a reader never sees it half written and a failed write leaves the
// old one as it was, and keeping a file that must not be overwritten under a free name.
// Reentrant; any thread.
#pragma once
#include <string>

namespace orx {

// Writes `bytes` into a temporary file beside `path` (temporaryFiles.h), flushes it to the
// disk and renames it over `path`, which keeps its permission bits (a new file gets 0666
// less the umask). Only a regular file is replaced: a symbolic link stays one and the file
// it leads to is replaced, and a folder, named pipe or device is refused. On failure the old
// file is unchanged, the new one removed, and `error` names `path` and the reason.
bool replaceFile(const std::string& path, const std::string& bytes, std::string& error);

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
