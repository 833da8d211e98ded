// Lookup of a menu entry by its label path, to select entries of choice menus by name.
#pragma once

class Fl_Menu_;

namespace orx {

// The index in the menu's flat item array of the item or submenu title whose path equals
// `path`: submenu titles and the item's label joined by '/', as "Format/JPEG". A label alone
// does not find an item inside a submenu. -1 when nothing matches (also for paths of 1024
// characters or more). The first match in array order wins.
int findMenuItemIndex(const Fl_Menu_* menu, const char* path);

}  // namespace orx
