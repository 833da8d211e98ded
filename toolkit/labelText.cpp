#include "toolkit/labelText.h"

#include "base/shownText.h"
#include "base/utf8.h"

#include <FL/fl_draw.H>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

namespace orx {

namespace {

bool hexDigits(std::string_view s, std::size_t from, std::size_t count) {
  if (s.size() < from + count) return false;
  for (std::size_t i = from; i < from + count; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

// The length of the piece at the start of `shown`, a text shownText made, that a cut must
// keep whole: one of its escapes ("\n", "\x1B", "\u0085") or one UTF-8 character.
std::size_t pieceLength(std::string_view shown) {
  const unsigned char lead = static_cast<unsigned char>(shown[0]);
  if (lead == '\\' && shown.size() > 1) {
    const char kind = shown[1];
    if (kind == 'n' || kind == 'r' || kind == 't') return 2;
    if (kind == 'x' && hexDigits(shown, 2, 2)) return 4;
    if (kind == 'u' && hexDigits(shown, 2, 4)) return 6;
  }
  const std::size_t length = orx::utf8SequenceLength(shown);
  return length == 0 ? 1 : length;
}

std::vector<std::string_view> pieces(std::string_view shown) {
  std::vector<std::string_view> all;
  while (!shown.empty()) {
    const std::size_t length = pieceLength(shown);
    all.push_back(shown.substr(0, length));
    shown.remove_prefix(length);
  }
  return all;
}

double measured(std::string_view text) { return fl_width(text.data(), int(text.size())); }

std::string joined(const std::vector<std::string_view>& all, std::size_t from, std::size_t to) {
  std::string text;
  for (std::size_t i = from; i < to; ++i) text += all[i];
  return text;
}

// A line that shownText made, each '@' doubled.
std::string doubledAts(std::string_view shown) {
  std::string line;
  for (char c : shown) {
    if (c == '@') line += '@';
    line += c;
  }
  return line;
}

}  // namespace

std::string labelText(const std::string& text) {
  std::string shown;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (start > 0) shown += '\n';
    shown += doubledAts(shownText(std::string_view(text).substr(start, end - start)));
    start = end + 1;
  }
  return shown;
}

std::string fittedLabelLine(const std::string& text, int width) {
  const std::string line = shownText(text);
  if (measured(line) <= width) return doubledAts(line);
  static const std::string ellipsis = "\u2026";
  const std::vector<std::string_view> all = pieces(line);
  const double room = width - measured(ellipsis);
  // Pieces are taken from both ends, the end first and then whichever side is narrower,
  // as long as they fit.
  std::size_t head = 0, tail = all.size();
  double headWidth = 0, tailWidth = 0;
  while (head < tail) {
    const bool fromEnd = tailWidth <= headWidth;
    const double w = measured(all[fromEnd ? tail - 1 : head]);
    if (headWidth + tailWidth + w > room) break;
    if (fromEnd) {
      tailWidth += w;
      --tail;
    } else {
      headWidth += w;
      ++head;
    }
  }
  return doubledAts(joined(all, 0, head) + ellipsis + joined(all, tail, all.size()));
}

}  // namespace orx
