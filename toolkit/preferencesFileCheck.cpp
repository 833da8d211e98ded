#include "toolkit/preferencesFileCheck.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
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

// The keys of a parameter set, all of which this version writes into every set.
constexpr std::string_view setKeys[] = {
    "param_set_text_", "param_set_stock_", "param_input_format_", "param_input_color_space_",
    "param_preserve_embedded_profile_", "param_input_trc_", "param_input_min_red_",
    "param_input_min_green_", "param_input_min_blue_", "param_input_max_red_",
    "param_input_max_green_", "param_input_max_blue_", "param_output_format_",
    "param_output_color_space_", "param_output_dynamic_range_",
    "param_preserve_input_device_profile_", "param_output_trc_", "param_display_color_space_",
    "param_display_dynamic_range_", "param_display_system_profile_"};

// The reader's groups, as far as its safety and the entries it keeps go. It files each line
// under the group named last, none after a path it cannot place, and an entry there writes
// through that null. It keeps a group's entries by name, a comment line (';' or '#' first)
// being an entry without a value, and a continuation extends the entry set last: one index
// shared by all groups, which the reader leaves as its previous read left it until this file
// sets an entry. Names and values are views into the file's text, which outlives the walk.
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
  // Whether an entry with a value was taken.
  bool heldEntry() const { return heldEntry_; }

  // Whether group `path` ("./" and its names) had a line of its own.
  bool hasGroup(std::string_view path) const { return groups_.count(path) != 0; }

  // Whether the root group holds an entry with a value.
  bool rootHoldsEntry() const {
    const std::vector<bool>& valued = groups_.at(".").valued;
    return std::find(valued.begin(), valued.end(), true) != valued.end();
  }

  // The first line of the value of entry `name` of group `path`, as the reader keeps it (the
  // last of that name wins); null when there is no such entry with a value.
  const std::string_view* value(std::string_view path, std::string_view name) const {
    const auto group = groups_.find(path);
    if (group == groups_.end()) return nullptr;
    const auto at = group->second.index.find(name);
    if (at == group->second.index.end() || !group->second.valued[at->second]) return nullptr;
    return &group->second.values[at->second];
  }

 private:
  struct Group {
    std::unordered_map<std::string_view, std::size_t> index;  // of each entry by its name
    std::vector<bool> valued;                                  // per entry: it holds a value
    std::vector<std::string_view> values;                      // per entry: its first line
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
    const std::string_view value =
        colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
    const auto [at, added] = current_->index.emplace(name, current_->valued.size());
    if (added) {
      current_->valued.push_back(!comment);
      current_->values.push_back(value);
    } else if (comment) {
      return PreferencesFault::none;  // the reader leaves both alone
    } else {
      current_->values[at->second] = value;
    }
    heldEntry_ = heldEntry_ || !comment;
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
  bool heldEntry_ = false;
};

// Whether group "./`group`" lacks itself or one of `keys`; if so, `gap` (if given) says what.
template <class Keys>
bool lacks(const ReaderWalk& walk, const std::string& group, const Keys& keys,
           PreferencesGap* gap) {
  const std::string path = "./" + group;
  const auto missing = [&](std::string_view key) {
    if (gap) *gap = {group, std::string(key)};
    return true;
  };
  if (!walk.hasGroup(path)) return missing("");
  for (const std::string_view key : keys)
    if (!walk.value(path, key)) return missing(key);
  return false;
}

// The count of parameter sets as the reader's integer getter takes it: its leading number.
long storedSetCount(std::string_view value) {
  return std::strtol(std::string(value).c_str(), nullptr, 10);
}

// Whether the walk lacks what `writer` always writes; `gap` (if given) receives what.
bool lacksWhatIsWritten(const ReaderWalk& walk, PreferencesWriter writer, PreferencesGap* gap) {
  static constexpr std::string_view groupKeys[] = {"param_set_entries_",
                                                   "param_set_last_value_"};
  static constexpr std::string_view nameKey[] = {"param_set_text_"};
  const bool thisVersion = writer == PreferencesWriter::thisVersion;
  if (thisVersion && !walk.rootHoldsEntry()) {
    if (gap) *gap = {};
    return true;
  }
  if (thisVersion && lacks(walk, "parameter", groupKeys, gap)) return true;
  const std::string_view* count = walk.value("./parameter", "param_set_entries_");
  if (!count) return false;
  // Stops at the first set missing, which comes no later than one past the groups the file
  // holds, however large the count.
  const long sets = storedSetCount(*count);
  for (long n = 0; n < sets; ++n) {
    const std::string set = "parameter/param_set_" + std::to_string(n);
    if (thisVersion ? lacks(walk, set, setKeys, gap) : lacks(walk, set, nameKey, gap)) return true;
  }
  return false;
}

// Whether a line the reader skips as the header holds nothing it would otherwise have read:
// the writer's header lines are comments. Judged on all of the line's bytes, which the
// reader never looks at.
bool holdsOnlyAComment(std::string_view line) {
  return line.empty() || line[0] == ';' || line[0] == '#' || line[0] == '\r';
}

}  // namespace

PreferencesFault preferencesFileFault(const std::string& path, PreferencesWriter writer,
                                      std::string* why, PreferencesGap* gap) {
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
  if (text.empty()) return PreferencesFault::none;
  if (!walk.heldText()) return PreferencesFault::noGroup;
  if (text.back() != '\n') return PreferencesFault::cutShort;
  if (walk.heldEntry() && lacksWhatIsWritten(walk, writer, gap))
    return PreferencesFault::incomplete;
  return PreferencesFault::none;
}

bool preferencesFileIsSound(const std::string& path, PreferencesWriter writer) {
  return preferencesFileFault(path, writer) == PreferencesFault::none;
}

}  // namespace orx
