#include "OrxMenuBar.h"

#include "inputBlocking.h"
#include "menuShortcut.h"

OrxMenuBar::OrxMenuBar(int X, int Y, int W, int H, const char* L)
    : Orx_Menu_Bar(X, Y, W, H, L) {}

int OrxMenuBar::handle(int event) {
  if (event != FL_SHORTCUT || !menu() || !visible_r()) return Orx_Menu_Bar::handle(event);
  if (orx::isInputBlocked(this)) return 1;
  if (const Fl_Menu_Item* item = orx::visibleShortcutItem(menu())) {
    picked(item);
    return 1;
  }
  // Alt with the underlined letter of a menu title still opens that menu.
  const Fl_Menu_Item* title = menu()->find_shortcut(nullptr, true);
  return title && title->submenu() ? Orx_Menu_Bar::handle(event) : 0;
}
