// The keys that a wrapped text field leaves to its window. The toolkit offers a key to the
// focused field first, and the menus see it as a shortcut only when the field refuses it;
// the toolkit's text field takes Ctrl+A as its own select all and types Ctrl+I, J, L and M
// into the text as control characters.
#pragma once

class Fl_Widget;

namespace orx {

// Whether `field` refuses the key event, so that the toolkit offers it as a shortcut:
// - a key with Ctrl, Alt or Meta held that a menu of the field's window takes
//   (windowMenuHasShortcut): a menu's shortcut runs its command whatever has the focus;
// - Ctrl with a character key other than the field's editing keys, which are A (select
//   all), C (copy), V (paste), X (cut), Z (undo; with Shift, redo) and H (delete left): no
//   control character becomes text.
// Keys without these modifiers, and the other keys (arrows, Home, Backspace, ...), stay the
// field's. The key event is the toolkit's current one; GUI thread only.
bool textFieldRefusesKey(const Fl_Widget* field);

}  // namespace orx
