// Keyboard shortcuts of menus that hide entries: the toolkit's own lookups also match a
// hidden or inactive entry, so a shortcut would run a command the user cannot see. The
// wrapped menus pick only what these find. And the label type that keeps a shortcut apart
// from its entry's label.
//
// `items` is a flat menu table; submenus (in place or through a pointer) are searched in
// table order. An entry is reachable when it is visible and active and lies in no hidden or
// inactive submenu. The key event is the toolkit's current one. GUI thread only.
#pragma once
#include <FL/Enumerations.H>

class Fl_Widget;
struct Fl_Menu_Item;

namespace orx {

// The first reachable entry whose shortcut matches the key event; null when none does.
const Fl_Menu_Item* visibleShortcutItem(const Fl_Menu_Item* items);
// The first reachable entry with the shortcut `shortcut`; null when none has it or it is 0.
const Fl_Menu_Item* reachableShortcutItem(const Fl_Menu_Item* items, int shortcut);
// The first visible, active submenu title of the top level whose label's underlined letter
// is the key event with Alt held (what opens a menu bar's menu); null when none is.
const Fl_Menu_Item* visibleTitleShortcut(const Fl_Menu_Item* items);
// Whether `item` is a reachable entry of `items`.
bool isReachable(const Fl_Menu_Item* items, const Fl_Menu_Item* item);
// Whether a menu of the top-level window that holds `widget` has a reachable entry whose
// shortcut is the key event: a menu the toolkit offers the window's shortcuts to, that is,
// one that is shown and active inside groups that are too. The wrapped menus pick such an
// entry when the key comes to them as a shortcut.
bool windowMenuHasShortcut(const Fl_Widget* widget);

// The label type for a menu entry with a shortcut: drawn as a normal label, measured wider
// by its label size. The toolkit's menu leaves only 3 pixels between its widest label and
// the shortcuts' column, so a shortcut would touch its label; the room measured keeps them
// apart. Registered with the toolkit on the first call.
Fl_Labeltype shortcutEntryLabel();

}  // namespace orx
