// Whether the toolkit's preferences reader can take a file: both programs check a file
// before they let the reader at it, since a file past its buffers aborts the process, a
// line it cannot file under a group makes it write through a null pointer, and a named pipe
// or a device would keep the reader waiting or reading for ever. The reader also skips a
// file's first three lines unread, as the header its writer puts there, and takes a file
// that ends within them for an empty one: the start would then write over what it held.
#pragma once
#include <cstddef>
#include <string>

namespace orx {

// Far above any preferences file the program writes.
inline constexpr std::size_t largestPreferencesFile = std::size_t(16) << 20;

// What keeps the toolkit's reader from taking a file.
enum class PreferencesFault {
  none,
  notAFile,  // no regular file (after links), or larger than largestPreferencesFile
  unreadable,  // a file there that this process cannot read (no permission, a read error),
               // which the reader would take for an empty one
  tooLong,   // a line past the reader's 1024-byte line buffer, or a group path past its
             // 128-byte path buffer
  unplaced,  // an entry or a continuation line the reader would file under no group (after
             // a group line whose path is neither "." nor starts with "./"), or a
             // continuation of a comment line, which holds no value
  unreadHeader,  // one of the three header lines holds more than a comment (';' or '#'
                 // first) or nothing: the reader would drop it unread
  noGroup,   // not empty, yet no line after the header holds any text: the file ends before
             // the root group line that the writer puts first, and the reader finds nothing
};

// The first fault of the file at `path` by the reader's own rules: it skips three header
// lines, then takes a line starting with '[' as a group path, one starting with '+' as the
// continuation of the entry set last, and any other non-empty one as an entry; each line
// ends at its line feed, and as text at its first carriage return or zero byte. A missing
// file has none, nor has an empty one: they hold nothing to lose. For notAFile and
// unreadable, `why` (if given) receives the sentence that says so; it stays empty otherwise.
PreferencesFault preferencesFileFault(const std::string& path, std::string* why = nullptr);

// True when the toolkit's reader can take the file at `path` without harm or loss
// (preferencesFileFault finds none).
bool preferencesFileIsSound(const std::string& path, std::string* why = nullptr);

}  // namespace orx
