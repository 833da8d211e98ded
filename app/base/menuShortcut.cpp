#include "menuShortcut.h"

#include <FL/Fl.H>
#include <FL/Fl_Menu_Item.H>

namespace orx {

namespace {

// The item after `m` on the same level: a submenu title skips its entries and terminator.
const Fl_Menu_Item* sibling(const Fl_Menu_Item* m) {
  if (!(m->flags & FL_SUBMENU)) return m + 1;
  int depth = 0;
  do {
    if (!m->text) --depth;
    else if (m->flags & FL_SUBMENU) ++depth;
    ++m;
  } while (depth > 0);
  return m;
}

}  // namespace

const Fl_Menu_Item* visibleShortcutItem(const Fl_Menu_Item* items) {
  for (const Fl_Menu_Item* m = items; m && m->text; m = sibling(m)) {
    if (!m->activevisible()) continue;
    if (m->shortcut_ && Fl::test_shortcut(m->shortcut_)) return m;
    if (!m->submenu()) continue;
    const Fl_Menu_Item* entries = (m->flags & FL_SUBMENU)
                                      ? m + 1
                                      : static_cast<const Fl_Menu_Item*>(m->user_data_);
    if (const Fl_Menu_Item* found = visibleShortcutItem(entries)) return found;
  }
  return nullptr;
}

}  // namespace orx
