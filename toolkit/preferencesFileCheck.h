// Whether the toolkit's preferences reader can take a file: both programs check a file
// before they let the reader at it, since a file past its buffers aborts the process, a
// line it cannot file under a group makes it write through a null pointer, and a named pipe
// or a device would keep the reader waiting or reading for ever. The reader also skips a
// file's first three lines unread, as the header its writer puts there, and takes a file
// that ends within them for an empty one: the start would then write over what it held.
// A file cut short reads without harm, yet the next write would drop what the cut took:
// a file is also checked to end with a whole line and to hold what its version always
// writes.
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
  cutShort,  // not empty, and its last line lacks the line feed that every writer ends it with
  incomplete,  // a group or a key that its version always writes is missing (PreferencesGap)
};

// Whose writing a file is judged by. The file of the running version holds, from every
// write and from the shipped defaults it starts as, entries in its root group, the group
// "parameter" with the count and the selection of the parameter sets, and each set the
// count names with every key of a set. An earlier version's file is held only to what
// every version wrote: each set its count names, with the set's name.
enum class PreferencesWriter { thisVersion, earlierVersion };

// The first thing an incomplete file lacks: a group path below the root, as in the file
// without its "./" ("parameter/param_set_3"), and the key when the group is there; both
// empty when the root group holds no entry.
struct PreferencesGap {
  std::string group;
  std::string key;  // empty when the whole group is missing
};

// The first fault of the file at `path` by the reader's own rules: it skips three header
// lines, then takes a line starting with '[' as a group path, one starting with '+' as the
// continuation of the entry set last, and any other non-empty one as an entry; each line
// ends at its line feed, and as text at its first carriage return or zero byte. Then
// whether it ends with a whole line and holds what `writer` always writes. A missing file
// has no fault, nor has an empty one, and one without any entry (an empty tree as the
// toolkit writes it) is not held to what its version writes: they hold nothing to lose.
// For notAFile and unreadable, `why` (if given) receives the sentence that says so; for
// incomplete, `gap` (if given) what is missing.
PreferencesFault preferencesFileFault(const std::string& path, PreferencesWriter writer,
                                      std::string* why = nullptr, PreferencesGap* gap = nullptr);

// True when the toolkit's reader can take the file at `path` without harm, and reads all
// that `writer` would have written (preferencesFileFault finds none).
bool preferencesFileIsSound(const std::string& path, PreferencesWriter writer);

}  // namespace orx
