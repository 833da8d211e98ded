// What a one-line text field takes of pasted or dropped text: no control character. The
// toolkit's field inserts the text as it comes but for the blanks and line breaks at its
// end, so a multi-line copy put line feeds and tabs into a name or a path.
//
// The rule: each run of control characters (Unicode's, tabs and line breaks among them, and
// the line and paragraph separators) becomes one blank, and a run at the start or the end
// of the field's text goes. Every other byte, invalid UTF-8 included, stays. Offsets are
// bytes, as the toolkit's caret positions are. GUI thread only.
#pragma once
#include <string>
#include <string_view>

class Fl_Input_;

namespace orx {

// `text` as the rule takes it where it is put between other text: a run at its start goes
// only when `startsText`, a run at its end only when `endsText`.
std::string oneLineText(std::string_view text, bool startsText, bool endsText);

// The rule applied to the whole text of a one-line field, its caret and selection mark
// moved with the text; false when the text had no control character. A change marks the
// field changed without calling its callback, which the event being handled may not
// expect: a callback on Enter or on leaving the field reports it. Multi-line fields are
// left as they are.
bool makeOneLine(Fl_Input_& field);

// While it lives, the text of the paste event being handled is what `field` takes of it
// between the text before and after its selection. Multi-line fields get the text as it
// came.
class OneLinePaste {
public:
  explicit OneLinePaste(const Fl_Input_& field);
  ~OneLinePaste();
  OneLinePaste(const OneLinePaste&) = delete;
  OneLinePaste& operator=(const OneLinePaste&) = delete;

private:
  std::string text_;
  char* pasted_;  // the event's own text and length, given back at the end
  int length_;
};

}  // namespace orx
