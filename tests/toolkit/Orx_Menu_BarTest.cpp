// The menu bar's keyboard acts only on shown, active entries: shortcuts, Alt with a title's
// underlined letter, and shortcuts pressed while one of its menus is pulled down.
#include "toolkit/Orx_Menu_Bar.h"

#include <FL/Fl_Menu_Item.H>

#include "tests/toolkit/DisplayFixture.h"

namespace {

void count(Fl_Widget*, void* n) { ++*static_cast<int*>(n); }

// Ctrl+S belongs to two entries of which one is hidden, as the modes of the main menu have
// it; Ctrl+Q belongs to an inactive entry, Alt+H to a hidden menu.
class MenuBar : public ToolkitTest {
protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    bar = new Orx_Menu_Bar(0, 0, 400, 25);
    bar->add("&File/&Save As...", FL_CTRL + 's', count, &saveAs, FL_MENU_INVISIBLE);
    bar->add("&File/&Save", FL_CTRL + 's', count, &save);
    bar->add("&File/&Quit", FL_CTRL + 'q', count, &quit, FL_MENU_INACTIVE);
    bar->add("&Hidden/&Entry", FL_CTRL + 'e', count, &hiddenEntry);
    hidden()->hide();
    show();
  }
  Fl_Menu_Item* entry(const char* path) {
    return const_cast<Fl_Menu_Item*>(bar->find_item(path));
  }
  Fl_Menu_Item* hidden() { return entry("&Hidden"); }
  int ctrl(char letter) { return key(letter, std::string(1, letter).c_str(), FL_CTRL); }

  Orx_Menu_Bar* bar = nullptr;
  int saveAs = 0, save = 0, quit = 0, hiddenEntry = 0;
};

}  // namespace

TEST_F(MenuBar, ShortcutsPickOnlyShownActiveEntries) {
  EXPECT_EQ(ctrl('s'), 1);
  EXPECT_EQ(save, 1);
  EXPECT_EQ(saveAs, 0);

  entry("&File/&Save")->hide();  // the other mode
  entry("&File/&Save As...")->show();
  EXPECT_EQ(ctrl('s'), 1);
  EXPECT_EQ(saveAs, 1);
  EXPECT_EQ(save, 1);

  EXPECT_EQ(ctrl('q'), 0) << "inactive";
  EXPECT_EQ(ctrl('e'), 0) << "inside a hidden menu";
  EXPECT_EQ(quit + hiddenEntry, 0);
  hidden()->show();
  EXPECT_EQ(ctrl('e'), 1);
  EXPECT_EQ(hiddenEntry, 1);
}

TEST_F(MenuBar, AltOpensOnlyShownMenus) {
  Fl_Window* opened = nullptr;
  xvfb::whenMenuIsUp([&](Fl_Window* menu) {
    opened = menu;
    xvfb::keyDown(menu, FL_Escape);
  });
  EXPECT_EQ(key('h', "h", FL_ALT), 0);
  EXPECT_EQ(opened, nullptr);
  EXPECT_EQ(key('f', "f", FL_ALT), 1);
  EXPECT_NE(opened, nullptr);
}

// The pulled-down menu's own shortcut lookup sees hidden entries as well. Ctrl is let go
// before the menu returns, as a quick hand does: the release is the last event then.
TEST_F(MenuBar, AShortcutWhileAMenuIsDownPicksTheShownEntry) {
  xvfb::whenMenuIsUp([](Fl_Window* menu) {
    xvfb::keyDown(menu, 's', "s", FL_CTRL);
    xvfb::keyUp(menu, FL_Control_L);
  });
  push(10, 10);  // on "File"
  release(10, 10);
  EXPECT_EQ(save, 1);
  EXPECT_EQ(saveAs, 0);
}
