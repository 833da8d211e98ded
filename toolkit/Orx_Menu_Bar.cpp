#include "Orx_Menu_Bar.h"

int Orx_Menu_Bar::handle(int event) {
  if (orx::isInputBlocked(this)) return 1;
  if (!hasItems()) return 0;
  switch (event) {
    case FL_ENTER:
    case FL_LEAVE:
      return 1;
    case FL_PUSH:
      picked(menu()->pulldown(x(), y(), w(), h(), nullptr, this, nullptr, 1));
      return 1;
    case FL_SHORTCUT:
      if (visible_r()) {
        const Fl_Menu_Item* item = menu()->find_shortcut(nullptr, true);
        if (item && item->submenu()) {
          picked(menu()->pulldown(x(), y(), w(), h(), item, this, nullptr, 1));
          return 1;
        }
      }
      return test_shortcut() != nullptr;
    default:
      return 0;
  }
}
