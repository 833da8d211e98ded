// Opening the files that a user, a stored record or a command line names: only regular files
// are read, since a named pipe blocks its reader and a device such as /dev/zero never ends,
// and a file read whole is read only up to a cap, so that no file can claim the memory.
// Links are followed, except for the program's own files (Links::refused). Reentrant; any
// thread. Every failure comes with a sentence naming the file and the reason, in the user's
// words.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace orx {

enum class FileRefusal {
  none,        // read (or opened)
  unreadable,  // missing, no permission, or a read error: errno and the sentence give the cause
  notAFile,    // a folder, named pipe, device or socket
  tooLarge,    // a regular file longer than the cap
};

// Whether a symbolic link under the name leads on to its file, or is refused as a file of
// its own kind: the program's own files (caches) are never read through a link.
enum class Links { followed, refused };

// A descriptor (close-on-exec, read-only) of the regular file `path`; opening never waits on
// a pipe or a device. -1 with `refusal` and `error` set otherwise. The caller closes it.
int openRegularFile(const std::string& path, FileRefusal& refusal, std::string& error,
                    Links links = Links::followed);
int openRegularFile(const std::string& path, std::string& error, Links links = Links::followed);

// "a folder", "a named pipe", "a device", "a socket": what a file of mode `mode` (st_mode)
// that is no regular file is, for messages.
const char* fileKindName(unsigned mode);

// Whether `path` names a regular file now, for names handed on to a library or a child
// program that opens them itself. False with `error` otherwise.
bool isRegularFile(const std::string& path, std::string& error);

// The paths of `paths` that name regular files now (isRegularFile), in their order; the
// sentence of each other one is appended to `refusals`. Where a user's list of images
// enters, so that a folder is never taken for an image.
std::vector<std::string> regularFilesAmong(const std::vector<std::string>& paths,
                                           std::vector<std::string>& refusals);

// The whole of the regular file `path` into `bytes`, refused when it holds more than
// `maxBytes`. Returns FileRefusal::none on success; on failure `bytes` is undefined.
FileRefusal readRegularFile(const std::string& path, std::size_t maxBytes, std::string& bytes,
                            std::string& error, Links links = Links::followed);

}  // namespace orx
