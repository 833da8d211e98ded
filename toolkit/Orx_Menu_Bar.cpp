/*
 * Handles the bar's events itself. A blocked bar swallows every event and a bar without items
 * takes none. A push or a title's shortcut pulls the menu down and passes the choice through
 * chosen to picked.
 */
#include "toolkit/Orx_Menu_Bar.h"

int Orx_Menu_Bar::handle(int event) {
  if (orx::isInputBlocked(this)) return 1;
  if (!hasItems()) return 0;
  switch (event) {
    case FL_ENTER:
    case FL_LEAVE:
      return 1;
    case FL_PUSH:
      picked(chosen(menu()->pulldown(x(), y(), w(), h(), nullptr, this, nullptr, 1)));
      return 1;
    case FL_SHORTCUT:
      if (visible_r()) {
        // Alt with the underlined letter of a shown title opens that menu.
        if (const Fl_Menu_Item* title = orx::visibleTitleShortcut(menu())) {
          picked(chosen(menu()->pulldown(x(), y(), w(), h(), title, this, nullptr, 1)));
          return 1;
        }
      }
      return test_shortcut() != nullptr;
    default:
      return 0;
  }
}
