/*
 * Tests visibleShortcutItem on a hand-built menu table, with the toolkit's current key event set
 * directly instead of sent, checking that invisible or inactive items and submenus are skipped,
 * nested submenus are searched, and the first match in table order wins.
 */
#include "menuShortcut.h"

#include <FL/Fl.H>
#include <FL/Fl_Menu_Item.H>
#include <gtest/gtest.h>

#include <string>

using orx::visibleShortcutItem;

namespace {

// Makes the toolkit's current event the key press `key` with `state`.
void press(int key, int state) {
  // The event globals are written directly; the empty text of length 0 leaves the key symbol and
  // state as the whole event.
  Fl::e_keysym = key;
  Fl::e_state = state;
  static char text[] = "";
  Fl::e_text = text;
  Fl::e_length = 0;
}

Fl_Menu_Item item(const char* label, int shortcut = 0, int flags = 0) {
  // In the order of Fl_Menu_Item: text, shortcut, callback, user data, flags, label type, font,
  // size and colour.
  return {label, shortcut, nullptr, nullptr, flags, FL_NORMAL_LABEL, 0, 14, FL_BLACK};
}
// A null label ends a submenu, or the table itself.
const Fl_Menu_Item end = item(nullptr);

std::string found(const Fl_Menu_Item* items) {
  const Fl_Menu_Item* item = visibleShortcutItem(items);
  return item ? item->label() : "none";
}

}  // namespace

TEST(MenuShortcut, OnlyVisibleActiveEntriesOutsideHiddenSubmenusMatch) {
  const int s = FL_CTRL + 's';
  Fl_Menu_Item menu[] = {
      item("Hidden menu", 0, FL_SUBMENU | FL_MENU_INVISIBLE),
      item("in hidden menu", s),
      end,
      item("Inactive menu", 0, FL_SUBMENU | FL_MENU_INACTIVE),
      item("in inactive menu", s),
      end,
      item("Images", 0, FL_SUBMENU),
      item("hidden first", s, FL_MENU_INVISIBLE),
      item("inactive", s, FL_MENU_INACTIVE),
      item("Nested", 0, FL_SUBMENU),
      item("nested", FL_CTRL + 'n'),
      end,
      item("shown", s),
      item("shown later", s),
      end,
      end,
  };
  press('s', FL_CTRL);
  EXPECT_EQ(found(menu), "shown");  // the first visible, active one in table order
  press('n', FL_CTRL);
  EXPECT_EQ(found(menu), "nested");
  press('s', 0);
  EXPECT_EQ(found(menu), "none");  // the modifier is part of the shortcut
  // Entry 12 is "shown"; once it is hidden, the next match is "shown later".
  menu[12].flags = FL_MENU_INVISIBLE;
  press('s', FL_CTRL);
  EXPECT_EQ(found(menu), "shown later");
  // Entry 6 is the "Images" submenu; hiding it hides everything inside it, nested entries
  // included.
  menu[6].flags |= FL_MENU_INVISIBLE;
  EXPECT_EQ(found(menu), "none");
}
