#include "toolkit/menuShortcut.h"

#include <FL/Fl.H>
#include <FL/Fl_Menu_Item.H>
#include <gtest/gtest.h>

#include <string>

using orx::visibleShortcutItem;

namespace {

// Makes the toolkit's current event the press of the letter key `key` with `state`.
void press(int key, int state) {
  Fl::e_keysym = key;
  Fl::e_state = state;
  static char text[2];
  text[0] = char(key);
  Fl::e_text = text;
  Fl::e_length = 1;
}

Fl_Menu_Item item(const char* label, int shortcut = 0, int flags = 0) {
  return {label, shortcut, nullptr, nullptr, flags, FL_NORMAL_LABEL, 0, 14, FL_BLACK};
}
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
  menu[12].flags = FL_MENU_INVISIBLE;
  press('s', FL_CTRL);
  EXPECT_EQ(found(menu), "shown later");
  menu[6].flags |= FL_MENU_INVISIBLE;
  EXPECT_EQ(found(menu), "none");
}

TEST(MenuShortcut, AltWithAnUnderlinedLetterFindsOnlyShownTitles) {
  Fl_Menu_Item menu[] = {
      item("&File", 0, FL_SUBMENU | FL_MENU_INVISIBLE),
      item("open"),
      end,
      item("&Fold", 0, FL_SUBMENU),
      item("close"),
      end,
      item("&Go"),  // no submenu: no title
      end,
  };
  // The letters as typed with Shift: the toolkit's dispatch tries a key that nothing took
  // as a shortcut once more with the case of its text swapped, and the titles' letters are
  // capitals.
  struct Case {
    int key, state;
    const char* title;
  } cases[] = {
      {'F', FL_ALT, "&Fold"},  // the hidden "&File" comes first but does not count
      {'F', 0, "none"},        // without Alt the letter is typing
      {'G', FL_ALT, "none"},
  };
  for (const Case& c : cases) {
    press(c.key, c.state);
    const Fl_Menu_Item* title = orx::visibleTitleShortcut(menu);
    EXPECT_STREQ(title ? title->label() : "none", c.title) << char(c.key) << " " << c.state;
  }
}

TEST(MenuShortcut, ReachableEntriesLieInShownActiveSubmenusOnly) {
  Fl_Menu_Item inner[] = {item("by pointer"), item("hidden by pointer", 0, FL_MENU_INVISIBLE), end};
  Fl_Menu_Item menu[] = {
      item("Shown", 0, FL_SUBMENU),
      item("entry"),
      item("inactive", 0, FL_MENU_INACTIVE),
      end,
      item("Hidden", 0, FL_SUBMENU | FL_MENU_INVISIBLE),
      item("inside hidden"),
      end,
      {"Linked", 0, nullptr, inner, FL_SUBMENU_POINTER, FL_NORMAL_LABEL, 0, 14, FL_BLACK},
      end,
  };
  struct Case {
    const Fl_Menu_Item* item;
    bool reachable;
  } cases[] = {
      {&menu[1], true}, {&menu[2], false}, {&menu[5], false},
      {&inner[0], true}, {&inner[1], false}, {nullptr, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(orx::isReachable(menu, c.item), c.reachable) << (c.item ? c.item->label() : "null");
}
