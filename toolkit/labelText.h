// Texts that carry user data (paths, names, exiftool's words) as the toolkit draws them
// literally. Its labels, tooltips and message boxes read '@' as the mark of a symbol ("@->"
// draws an arrow) and drop the text from an unknown one on: a file "nothere@x y.jpg" would
// be named as "nothere".
#pragma once
#include <string>

namespace orx {

// `text` for a label, tooltip or message box: each line as shownText shows it (bytes that
// are no UTF-8 as U+FFFD, control characters escaped), the line breaks kept, and each '@'
// doubled, which the toolkit draws as one '@'. Where a datum that may hold a line break
// stands in the text, the caller passes it through shownText first.
std::string labelText(const std::string& text);

// `text` as the label of one line at most `width` pixels wide in the toolkit's current
// font (fl_font): each line break shown as its escape ("\n"), and where the line is wider,
// characters of its middle give way to an ellipsis ("…"), taken so that as much of the
// end shows as of the start: a message about a long path keeps its closing words. The cut
// falls between whole characters, never inside an escape of shownText or a doubled '@'.
// GUI thread, with the display open: it measures with the toolkit.
std::string fittedLabelLine(const std::string& text, int width);

}  // namespace orx
