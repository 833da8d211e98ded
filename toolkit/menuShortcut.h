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

#include <memory>

class Fl_Menu_;
class Fl_Widget;
class Fl_Widget_Tracker;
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
// one that is shown and active inside groups that are too, or the menu the window passes
// its unused shortcuts to (ShortcutPassing::shortcutMenu). The wrapped menus pick such an
// entry when the key comes to them as a shortcut.
bool windowMenuHasShortcut(const Fl_Widget* widget);

// A top-level window that gives the shortcuts it and its widgets leave unused to a menu of
// another window, so that the commands of that menu run while this window has the focus
// (the wrapped windows, WindowHandling.h). The menu's handler decides as for its own
// window: only a reachable entry runs.
class ShortcutPassing {
public:
  ShortcutPassing();
  virtual ~ShortcutPassing();

  // From now on `menu` gets the unused shortcuts; null: none, the toolkit's default.
  void passShortcutsTo(Fl_Menu_* menu);
  // The menu that takes them now: one was given and still exists, and no modal window is
  // up, since a window that waits for an answer keeps the keys. Null otherwise.
  Fl_Menu_* shortcutMenu() const;

protected:
  // For the window's handler, with a shortcut event it and its widgets left unused: the
  // menu's answer to it, 0 when there is no menu to take it.
  int passUnusedShortcut() const;

private:
  std::unique_ptr<Fl_Widget_Tracker> menu_;  // the menu given, and whether it still exists
};

// The label type for a menu entry with a shortcut: drawn as a normal label, measured wider
// by its label size. The toolkit's menu leaves only 3 pixels between its widest label and
// the shortcuts' column, so a shortcut would touch its label; the room measured keeps them
// apart. Registered with the toolkit on the first call.
Fl_Labeltype shortcutEntryLabel();

}  // namespace orx
