// The files the program writes beside a file before renaming them over it. All share one
// hidden name, ".<target name>.orxsave-XXXXXX<target extension>", and each is recorded, with
// the process that made it, under the user's state folder until it is renamed or removed.
// A process killed inside a write leaves its file and record; a later clean-up removes the
// recorded files of processes that no longer run, and never a file by its name alone, so a
// user's file that happens to fit the name is kept. Reentrant; any thread.
// Failures leave in `error` the reason alone, a clause such as "No space left on device" or
// "it is a named pipe, not a file", for the caller's sentence about the file, and in errno
// the system's cause (0 for a path that leads to something other than a file).
#pragma once
#include <string>

namespace orx {

// Where a write of `path` goes: `path` itself when it is a regular file or does not exist,
// the file a symbolic link leads to (links stay links), or empty when that is a folder, a
// named pipe, a device or a socket, or a chain of links too long to follow.
std::string writeTarget(const std::string& path, std::string& error);

// Creates the temporary file of `target` in its folder, empty, with the mode the user's new
// files get (0666 less the umask), and records it, after removing the stale temporary files
// of that folder. Returns a descriptor open for writing
// (close-on-exec) and the file's path in `temporary`; -1 when the folder takes no new file.
int openTemporaryFile(const std::string& target, std::string& temporary, std::string& error);
// The same, closed: for writers that open the file by name.
std::string newTemporaryFile(const std::string& target, std::string& error);

// Renames a finished temporary file over `target` (writeTarget decides where a link leads)
// and drops its record. On failure the temporary file is removed and the target left as it
// was.
bool renameTemporaryFile(const std::string& temporary, const std::string& target,
                         std::string& error);
// The same for a file that is the program's own (a cache file in its folder): the rename
// replaces whatever stands under `path` itself, a symbolic link and never the file it leads
// to, a named pipe or device too; only a folder there refuses it.
bool renameTemporaryFileInPlace(const std::string& temporary, const std::string& path,
                                std::string& error);
// Removes a temporary file of this process and its record; a path that is not one does
// nothing.
void removeTemporaryFile(const std::string& temporary);
// Drops the record of a temporary file that the caller has renamed itself.
void releaseTemporaryFile(const std::string& temporary);

// A new folder in temporaryDirectory() for files staged on their way elsewhere, which only
// this user may enter. It is named and recorded like the temporary files (after `prefix`:
// ".<prefix>.orxsave-XXXXXX"), so that a later clean-up removes it with what it holds once
// its process was killed; making one first removes the stale ones there. Empty when none
// can be made.
std::string makeStagingFolder(const std::string& prefix);
// Removes a staging folder of this process with what it holds, and its record; a path that
// is not one does nothing.
void removeStagingFolder(const std::string& folder);

// Whether a file name (without folder) has the temporary files' form.
bool isTemporaryName(const std::string& name);

// A writer's failure text with the temporary file `temporary` named as the file the user
// chose, `target`: its path, and its bare name where the text gives that alone. The codecs
// name the file they write, which is the temporary one.
std::string namingTarget(std::string text, const std::string& temporary, const std::string& target);

// Removes the temporary files and staging folders, and their records, that processes no
// longer running left in `folder`, or in any folder for the overload without one. Returns
// how many were removed.
int removeStaleTemporaryFiles(const std::string& folder);
int removeStaleTemporaryFiles();

}  // namespace orx
