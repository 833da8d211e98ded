// Keyboard shortcuts of menus that hide entries: the toolkit's own lookup also matches a
// hidden entry, so a shortcut would run a command the user cannot see.
#pragma once

struct Fl_Menu_Item;

namespace orx {

// The first entry of `items` (flat layout; submenus searched in place, in table order)
// that is visible and active, lies in no hidden or inactive submenu and whose shortcut
// matches the current key event. Null when none does. GUI thread only.
const Fl_Menu_Item* visibleShortcutItem(const Fl_Menu_Item* items);

}  // namespace orx
