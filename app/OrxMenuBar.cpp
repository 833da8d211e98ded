#include "OrxMenuBar.h"

#include "menuShortcut.h"

OrxMenuBar::OrxMenuBar(int X, int Y, int W, int H, const char* L) : Fl_Menu_Bar(X, Y, W, H, L) {}

int OrxMenuBar::handle(int event) {
  if (event != FL_SHORTCUT || !menu() || !visible_r()) return Fl_Menu_Bar::handle(event);
  if (const Fl_Menu_Item* item = orx::visibleShortcutItem(menu())) {
    picked(item);
    return 1;
  }
  // Alt with the underlined letter of a menu title still opens that menu.
  const Fl_Menu_Item* title = menu()->find_shortcut(nullptr, true);
  return title && title->submenu() ? Fl_Menu_Bar::handle(event) : 0;
}
