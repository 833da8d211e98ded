#include "toolkit/textFieldPaste.h"

#include <FL/Fl.H>
#include <FL/Fl_Input_.H>

#include <algorithm>
#include <vector>

namespace orx {

namespace {

// The bytes of the control character that starts at `i`, 0 when none does.
std::size_t controlAt(std::string_view text, std::size_t i) {
  const auto byte = [&text](std::size_t k) {
    return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u;
  };
  const unsigned c = byte(i);
  if (c < 0x20 || c == 0x7f) return 1;
  if (c == 0xc2 && byte(i + 1) >= 0x80 && byte(i + 1) <= 0x9f) return 2;  // U+0080..U+009F
  if (c == 0xe2 && byte(i + 1) == 0x80 && (byte(i + 2) == 0xa8 || byte(i + 2) == 0xa9))
    return 3;  // U+2028, U+2029
  return 0;
}

// An offset into the text and where it lands in the result.
struct Offset {
  std::size_t before;
  std::size_t after = 0;
};

// oneLineText, with `offsets` carried over: one at the start of a run stays before its
// blank, one inside or at the end of a run comes after it.
std::string withoutControls(std::string_view text, bool startsText, bool endsText,
                            std::vector<Offset>& offsets) {
  std::string line;
  line.reserve(text.size());
  const auto land = [&offsets, &line](std::size_t from, std::size_t to) {
    for (Offset& o : offsets)
      if (o.before >= from && o.before <= to) o.after = line.size();
  };
  for (std::size_t i = 0; i < text.size();) {
    land(i, i);
    if (!controlAt(text, i)) {
      line += text[i++];
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && controlAt(text, end)) end += controlAt(text, end);
    if (!(i == 0 && startsText) && !(end == text.size() && endsText)) line += ' ';
    land(i + 1, end);
    i = end;
  }
  land(text.size(), text.size());
  return line;
}

bool holdsControl(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (controlAt(text, i)) return true;
  return false;
}

bool isOneLine(const Fl_Input_& field) { return field.input_type() != FL_MULTILINE_INPUT; }

}  // namespace

std::string oneLineText(std::string_view text, bool startsText, bool endsText) {
  std::vector<Offset> none;
  return withoutControls(text, startsText, endsText, none);
}

bool makeOneLine(Fl_Input_& field) {
  const std::string_view text(field.value(), std::size_t(field.size()));
  if (!isOneLine(field) || !holdsControl(text)) return false;
  std::vector<Offset> offsets = {{std::size_t(field.position())}, {std::size_t(field.mark())}};
  const std::string line = withoutControls(text, true, true, offsets);
  field.value(line.c_str(), int(line.size()));
  field.position(int(offsets[0].after), int(offsets[1].after));
  field.set_changed();
  return true;
}

OneLinePaste::OneLinePaste(const Fl_Input_& field)
    : pasted_(Fl::e_text), length_(Fl::e_length) {
  if (!isOneLine(field) || !pasted_ || length_ <= 0) return;
  const int from = std::min(field.position(), field.mark());
  const int to = std::max(field.position(), field.mark());
  text_ = oneLineText(std::string_view(pasted_, std::size_t(length_)), from == 0,
                      to == field.size());
  Fl::e_text = text_.data();
  Fl::e_length = int(text_.size());
}

OneLinePaste::~OneLinePaste() {
  Fl::e_text = pasted_;
  Fl::e_length = length_;
}

}  // namespace orx
