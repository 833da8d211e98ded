#include "toolkit/textFieldKeys.h"

#include <FL/Fl.H>

#include "toolkit/menuShortcut.h"

namespace orx {

namespace {

// Letters, digits and punctuation, as opposed to the function and keypad keys.
bool isCharacterKey(int key) { return key > 0 && key < 0x100; }

bool isEditingLetter(int key) {
  switch (key) {
    case 'a':
    case 'c':
    case 'h':
    case 'v':
    case 'x':
    case 'z':
      return true;
    default:
      return false;
  }
}

}  // namespace

bool textFieldRefusesKey(const Fl_Widget* field) {
  const int state = Fl::event_state();
  if (!(state & (FL_CTRL | FL_ALT | FL_META))) return false;
  if (windowMenuHasShortcut(field)) return true;
  const int key = Fl::event_key();
  return (state & FL_CTRL) && isCharacterKey(key) && !isEditingLetter(key);
}

}  // namespace orx
