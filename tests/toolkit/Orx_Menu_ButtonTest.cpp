// The pop-up menu button: where its menu last popped up, whether the last picked entry
// comes up preselected, and shortcuts that act only on shown, active entries.
#include "toolkit/Orx_Menu_Button.h"

#include <FL/Fl_Menu_Item.H>

#include "toolkit/Orx_Menu_Bar.h"

#include "tests/toolkit/DisplayFixture.h"

namespace {

void count(Fl_Widget*, void* n) { ++*static_cast<int*>(n); }

// A right-button pop-up over the whole window with three entries.
class MenuButton : public ToolkitTest {
protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    button = new Orx_Menu_Button(0, 0, 400, 300);
    button->type(Fl_Menu_Button::POPUP3);
    button->add("one");
    button->add("two");
    button->add("three");
    button->signal_picked.connect([this](Fl_Widget*) { log.push_back(button->text()); });
    show();
  }
  // Pops the menu up by a right click at (x, y) and answers it with Enter alone, which
  // picks the entry under the pointer, if there is one.
  void popUpAndPressEnter(int x, int y) {
    xvfb::whenMenuIsUp([](Fl_Window* menu) { xvfb::keyDown(menu, FL_Enter, "\r"); });
    push(x, y, 3);
    release(x, y, 3);
  }
  Orx_Menu_Button* button = nullptr;
};

}  // namespace

TEST_F(MenuButton, ThePopUpPlaceIsRemembered) {
  EXPECT_EQ(button->popup_x, -1);
  EXPECT_EQ(button->popup_y, -1);
  popUpAndPressEnter(120, 80);
  EXPECT_EQ(button->popup_x, 120);
  EXPECT_EQ(button->popup_y, 80);
}

TEST_F(MenuButton, TheLastPickComesUpUnderThePointerUnlessPreselectIsOff) {
  button->value(1);  // "two", as after an earlier pick
  popUpAndPressEnter(100, 100);
  EXPECT_EQ(log, (std::vector<std::string>{"two"}));

  log.clear();
  button->preselect = false;
  popUpAndPressEnter(100, 100);
  EXPECT_TRUE(log.empty()) << "no entry is under the pointer";
  EXPECT_STREQ(button->text(), "two");
}

TEST_F(MenuButton, ShortcutsPickOnlyShownActiveEntries) {
  int hidden = 0, shown = 0;
  button->add("hidden", FL_CTRL + 'd', count, &hidden, FL_MENU_INVISIBLE);
  button->add("inactive", FL_CTRL + 'd', count, &hidden, FL_MENU_INACTIVE);
  button->add("shown", FL_CTRL + 'd', count, &shown);
  EXPECT_EQ(key('d', "d", FL_CTRL), 1);
  EXPECT_EQ(hidden, 0);
  EXPECT_EQ(shown, 1);
  const_cast<Fl_Menu_Item*>(button->find_item("shown"))->hide();
  EXPECT_EQ(key('d', "d", FL_CTRL), 0);
  EXPECT_EQ(hidden + shown, 1);
}

namespace {

// A menu bar with the title "&Images" above a right-button pop-up of the same label, as
// the main window holds one over each image list.
class PopUpUnderAMenuBar : public ToolkitTest {
protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    auto* bar = new Orx_Menu_Bar(0, 0, 400, 25);
    bar->add("&Images/&Open...", 0, count, &fromBar);
    auto* list = new Orx_Menu_Button(0, 25, 400, 275, "&Images");
    list->type(Fl_Menu_Button::POPUP3);
    list->add("&Open...", 0, count, &fromPopUp);
    show();
  }
  int fromBar = 0, fromPopUp = 0;
};

}  // namespace

// Alt with the underlined letter opens the menu bar's menu under its title, also with the
// pointer over the pop-up's area: the pop-up opens by the right button alone.
TEST_F(PopUpUnderAMenuBar, AltWithTheLabelsLetterOpensTheMenuBarsMenu) {
  xvfb::mouseMove(window.get(), 200, 150);
  xvfb::whenMenuIsUp([](Fl_Window* menu) {
    xvfb::keyDown(menu, FL_Down);
    xvfb::keyDown(menu, FL_Enter, "\r");
  });
  EXPECT_EQ(key('i', "i", FL_ALT), 1);
  EXPECT_EQ(fromBar, 1);
  EXPECT_EQ(fromPopUp, 0);
}
