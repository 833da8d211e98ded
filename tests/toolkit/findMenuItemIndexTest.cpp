#include "toolkit/findMenuItemIndex.h"

#include <FL/Fl_Choice.H>
#include <gtest/gtest.h>

#include <string>

// The flat array that these adds build:
//   0 Open, 1 Format (submenu), 2 JPEG, 3 Raw (submenu), 4 DCRAW, 5 end of Raw, 6 TIFF,
//   7 end of Format, 8 JPEG (top level).
TEST(FindMenuItemIndex, PathsOfItemsAndSubmenus) {
  Fl_Choice choice(0, 0, 100, 20);
  for (const char* item : {"Open", "Format/JPEG", "Format/Raw/DCRAW", "Format/TIFF", "JPEG"})
    choice.add(item);
  ASSERT_STREQ(choice.menu()[8].label(), "JPEG");
  struct Case {
    const char* path;
    int index;
  };
  const Case cases[] = {
      {"Open", 0},           {"Format", 1},  {"Format/JPEG", 2},  {"Format/Raw", 3},
      {"Format/Raw/DCRAW", 4}, {"Format/TIFF", 6}, {"JPEG", 8},   {"DCRAW", -1},
      {"TIFF", -1},          {"Format/Open", -1}, {"Nothing", -1}, {"", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(orx::findMenuItemIndex(&choice, c.path), c.index) << c.path;

  const std::string tooLong(1024, 'x');
  EXPECT_EQ(orx::findMenuItemIndex(&choice, tooLong.c_str()), -1);
}

TEST(FindMenuItemIndex, ALabelAloneDoesNotFindAnItemInsideASubmenu) {
  Fl_Choice choice(0, 0, 100, 20);
  choice.add("Output/PNG");
  EXPECT_EQ(orx::findMenuItemIndex(&choice, "PNG"), -1);
  EXPECT_EQ(orx::findMenuItemIndex(&choice, "Output/PNG"), 1);
}
