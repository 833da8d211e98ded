// Whether the toolkit's preferences reader can take a file: both programs check a file
// before they let the reader at it, since a file past its buffers aborts the process.
#pragma once
#include <string>

namespace orx {

// True when the toolkit's reader can take the file at `path` without harm: every line fits
// its 1024-byte line buffer and every group path its 128-byte path buffer, as in every file
// this program writes. A file that cannot be opened is sound: nothing of it is read.
bool preferencesFileIsSound(const std::string& path);

}  // namespace orx
