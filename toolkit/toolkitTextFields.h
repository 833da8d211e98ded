// The text fields that the toolkit makes itself, which the program cannot wrap (the file
// chooser's name, the input box's, the spinners'), take keys and pasted text as the
// wrapped fields do (textFieldKeys.h, textFieldPaste.h).
#pragma once

namespace orx {

// From the first call on, for the whole run: a key that such a field refuses goes straight
// to the shortcuts, and a control character that a paste or drop put into such a field
// with the keyboard focus is taken out (makeOneLine) before the next event is handled and
// before the next drawing. The toolkit hands pasted text to the field directly, past the
// event dispatch, so the paste is mended after it: only a callback the field calls on
// every change sees it as it came. Read-only and multi-line fields are left alone. GUI
// thread only.
void guardToolkitTextFields();

}  // namespace orx
