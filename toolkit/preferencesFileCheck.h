// Whether the toolkit's preferences reader can take a file: both programs check a file
// before they let the reader at it, since a file past its buffers aborts the process, and a
// named pipe or a device would keep the reader waiting or reading for ever.
#pragma once
#include <cstddef>
#include <string>

namespace orx {

// Far above any preferences file the program writes.
inline constexpr std::size_t largestPreferencesFile = std::size_t(16) << 20;

// True when the toolkit's reader can take the file at `path` without harm: a regular file
// (after links) of at most 16 MiB whose every line fits the reader's 1024-byte line buffer
// and every group path its 128-byte path buffer, as in every file this program writes. A
// file that cannot be opened is sound: nothing of it is read. When it is no file or is too
// large, `why` (if given) receives the sentence that says so; it stays empty for a file
// whose lines are at fault.
bool preferencesFileIsSound(const std::string& path, std::string* why = nullptr);

}  // namespace orx
