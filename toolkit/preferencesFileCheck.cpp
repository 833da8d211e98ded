#include "toolkit/preferencesFileCheck.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/regularFiles.h"

namespace orx {

namespace {

// The toolkit's reader takes lines into a buffer of this size (with the line feed and the
// terminating zero), copies group paths and entry names into one of this size (with the
// zero), and skips this many lines as the file's header.
constexpr std::size_t toolkitLineBuffer = 1024;
constexpr std::size_t toolkitPathBuffer = 128;
constexpr int headerLines = 3;

// The reader's groups, as far as its safety goes. It files each line under the group named
// last, none after a path it cannot place, and an entry there writes through that null. It
// keeps a group's entries by name, a comment line (';' or '#' first) being an entry without
// a value, and a continuation extends the entry set last: one index shared by all groups,
// which the reader leaves as its previous read left it until this file sets an entry.
// Names are views into the file's text, which outlives the walk.
class ReaderWalk {
 public:
  // `line`: the text of one line after the header, up to its first zero byte.
  PreferencesFault take(std::string_view line) {
    if (line.empty()) return PreferencesFault::none;
    if (line[0] == '[') {
      heldText_ = true;
      return group(line.substr(1, line.find_first_of("]\r", 1) - 1));
    }
    if (line[0] == '+') {
      if (line.size() == 1 || line[1] == '\r') return PreferencesFault::none;
      heldText_ = true;
      return continuation();
    }
    line = line.substr(0, line.find('\r'));
    if (line.empty()) return PreferencesFault::none;
    heldText_ = true;
    return entry(line);
  }

  // Whether a line taken so far was a group line, an entry or a continuation with text.
  bool heldText() const { return heldText_; }

 private:
  struct Group {
    std::unordered_map<std::string_view, std::size_t> index;  // of each entry by its name
    std::vector<bool> valued;                                  // per entry: it holds a value
  };

  PreferencesFault group(std::string_view path) {
    if (path.size() + 1 > toolkitPathBuffer) return PreferencesFault::tooLong;
    // The reader finds "." as the root and makes the groups of a path below it; any other
    // path finds nothing.
    const bool placed = path == "." || path.substr(0, 2) == "./";
    current_ = placed ? &groups_[path] : nullptr;
    return PreferencesFault::none;
  }

  PreferencesFault entry(std::string_view text) {
    if (!current_) return PreferencesFault::unplaced;
    const bool comment = text[0] == ';' || text[0] == '#';
    // A name ends at the first ':', cut to the name buffer; a line without one is all name.
    const std::size_t colon = comment ? std::string_view::npos : text.find(':');
    const std::string_view name = colon == std::string_view::npos
                                      ? text
                                      : text.substr(0, std::min(colon, toolkitPathBuffer - 1));
    const auto [at, added] = current_->index.emplace(name, current_->valued.size());
    if (added) current_->valued.push_back(!comment);
    else if (comment) return PreferencesFault::none;  // the reader leaves both alone
    lastSet_ = at->second;
    lastKnown_ = true;
    return PreferencesFault::none;
  }

  PreferencesFault continuation() {
    if (!current_) return PreferencesFault::unplaced;
    const std::vector<bool>& valued = current_->valued;
    // Before this file set an entry, any of the group's may be the one extended.
    const bool unvalued =
        lastKnown_ ? lastSet_ < valued.size() && !valued[lastSet_]
                   : std::find(valued.begin(), valued.end(), false) != valued.end();
    return unvalued ? PreferencesFault::unplaced : PreferencesFault::none;
  }

  std::unordered_map<std::string_view, Group> groups_;
  Group* current_ = &groups_["."];  // elements of the map keep their address
  std::size_t lastSet_ = 0;
  bool lastKnown_ = false;
  bool heldText_ = false;
};

// Whether a line the reader skips as the header holds nothing it would otherwise have read:
// the writer's header lines are comments. Judged on all of the line's bytes, which the
// reader never looks at.
bool holdsOnlyAComment(std::string_view line) {
  return line.empty() || line[0] == ';' || line[0] == '#' || line[0] == '\r';
}

}  // namespace

PreferencesFault preferencesFileFault(const std::string& path, std::string* why) {
  std::string text, error;
  const FileRefusal refusal = readRegularFile(path, largestPreferencesFile, text, error);
  // A missing file holds nothing to lose.
  if (refusal == FileRefusal::unreadable && (errno == ENOENT || errno == ENOTDIR))
    return PreferencesFault::none;
  if (refusal != FileRefusal::none) {
    if (why) *why = error;
    return refusal == FileRefusal::unreadable ? PreferencesFault::unreadable
                                              : PreferencesFault::notAFile;
  }
  ReaderWalk walk;
  int lineNumber = 0;
  for (std::size_t start = 0; start < text.size(); ++lineNumber) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end - start + 2 > toolkitLineBuffer) return PreferencesFault::tooLong;
    const std::string_view line(text.data() + start, end - start);
    if (lineNumber < headerLines) {
      if (!holdsOnlyAComment(line)) return PreferencesFault::unreadHeader;
    } else {
      const PreferencesFault fault = walk.take(line.substr(0, line.find('\0')));
      if (fault != PreferencesFault::none) return fault;
    }
    start = end + 1;
  }
  return text.empty() || walk.heldText() ? PreferencesFault::none : PreferencesFault::noGroup;
}

bool preferencesFileIsSound(const std::string& path, std::string* why) {
  return preferencesFileFault(path, why) == PreferencesFault::none;
}

}  // namespace orx
