// The shared item lists and the choices that show them: every change of a list points its
// choices at the new items, wherever they are (a set's output block lent to the save panel
// too), keeping the item each showed; a choice destroyed before a change, or a list before
// its choices, leaves nothing that reads freed memory.
#include "app/MenuItemList.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"
#include "app/OrxOpenRoad.h"
#include "app/OrxParameterSets.h"
#include "app/OrxPreferencesWindow.h"
#include "app/OrxSaveRoad.h"
#include "app/savePanelUI.h"
#include "image/params/OrxParameterSet.h"
#include "tests/app/ParameterFixture.h"
#include "tests/image/imageTestFixture.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Light_Button.h"
#include "toolkit/Orx_Output.h"

// Last: they bring the X headers, whose macros clash with the names above.
#include <FL/Fl_Device.H>
#include <FL/Fl_Image_Surface.H>
#include <X11/keysym.h>

using namespace orxtest;

namespace {

std::string shownLabel(const Orx_Choice* choice) {
  const Fl_Menu_Item* item = choice->mvalue();
  return item && item->label() ? item->label() : "";
}

// Draws `choice` into an image of its size as its window would, hidden or not, and lets it
// handle the pointer coming in: both read its items.
void drawAndEnter(Orx_Choice* choice) {
  const bool hidden = !choice->visible();
  if (hidden) choice->set_visible();
  {
    Fl_Image_Surface surface(choice->w(), choice->h());
    surface.set_current();
    surface.draw(choice);
    Fl_Display_Device::display_device()->set_current();
  }
  if (hidden) choice->clear_visible();
  choice->handle(FL_ENTER);
}

struct Showing {
  Orx_Choice* choice;
  orx::MenuItemList* list;
  std::string label;
};

class SharedLists : public ParameterApp {
 protected:
  void SetUp() override {
    ParameterApp::SetUp();
    start(true);
  }
  // Every choice of the Preferences window that shows one of its shared lists; with
  // `labels`, each with the label it shows.
  std::vector<Showing> showing(bool labels) {
    OrxPreferencesWindow& w = window();
    std::vector<Showing> all = {{w.inputColorSpaceMenu, &w.colourSpaceItems, ""},
                                {w.outputColorSpaceMenu, &w.colourSpaceItems, ""},
                                {w.trcMenu, &w.trcItems, ""},
                                {w.parameterSetChoice, &w.parameterSetItems, ""}};
    for (std::size_t i = 0; i < setNames().size(); ++i) {
      OrxParameterSet& s = set(int(i));
      for (Orx_Choice* c :
           {s.inputColorSpaceChoice, s.outputColorSpaceChoice, s.displayColorSpaceChoice})
        all.push_back({c, &w.colourSpaceItems, ""});
      for (Orx_Choice* c : {s.inputTrcChoice, s.outputTrcChoice}) all.push_back({c, &w.trcItems, ""});
    }
    if (labels)
      for (Showing& s : all) s.label = shownLabel(s.choice);
    return all;
  }
};

}  // namespace

// The lists change as the program changes them (the TRC folder read again, a set deleted,
// the colour spaces listed again) and as any later code may (given anew, appended to, taken
// from) while the save panel holds the current set's output block.
TEST_F(SharedLists, EveryChoiceFollowsItsListWhereverItIs) {
  std::string frame = testData("bracketed-night-aeb-tiny/DSC08201.JPG");
  char* arguments[] = {const_cast<char*>("orxgui"), frame.data()};
  app().openRoad->openCommandLineImages(2, arguments);
  ASSERT_EQ(app().images.size(), 1u);
  quiet();
  savePanelUI& panel = *app().windows->savePanel;
  panel.saveImageAsOutput->value((home + "/out.tif").c_str());
  click(app().windows->saveButton);
  ASSERT_TRUE(waitUntil([&] { return panel.visible_r() != 0; }));

  // A set made and destroyed before any change: its choices are let go.
  delete app().parameters->newParameterSet();
  const std::string curves = home + "/curves";
  makeDirectories(curves);
  writeFile(curves + "/new.trc", "");
  OrxPreferencesWindow& w = window();
  const struct {
    const char* change;
    std::function<void()> make;
  } changes[] = {
      {"the TRC folder read again", [&] { app().parameters->listTrcFiles(curves); }},
      {"the TRC list given anew, in another order and without \"none\"",
       [&] { w.trcItems.assign({"new.trc", "(i) linear"}); }},
      {"a colour space appended", [&] { w.colourSpaceItems.append("one more"); }},
      {"the first colour space taken out", [&] { w.colourSpaceItems.erase(0); }},
      {"the current set deleted",
       [&] {
         select(1);
         app().parameters->deleteParameterSet();
         app().saveRoad->saveAs();  // lends the block of the set now current
       }},
      {"the colour spaces listed again", [&] { app().parameters->fillColourSpaceChoices(); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.change);
    const std::vector<Showing> before = showing(true);
    c.make();
    OrxParameterSet* current = app().parameters->currentParameterSet();
    ASSERT_NE(current, nullptr);
    ASSERT_EQ(panel.outputDeviceSlot->children(), 1);
    ASSERT_EQ(panel.outputDeviceSlot->child(0), current->outputDevice);
    // The lent choices first, as the user meets them: drawn in the shown panel, the pointer moved
    // over each.
    panel.redraw();
    Fl::flush();
    for (Orx_Choice* lent : {current->outputColorSpaceChoice, current->outputTrcChoice}) {
      ASSERT_TRUE(lent->visible_r());
      sendMotion(lent->window(), lent->x() + lent->w() / 2, lent->y() + lent->h() / 2, 0);
      settle();
    }
    // Then every choice, drawn on its own.

    for (const Showing& s : showing(false)) {
      SCOPED_TRACE(s.choice->label() ? s.choice->label() : "an item holder");
      drawAndEnter(s.choice);
      ASSERT_EQ(s.choice->menu(), s.list->items());
    }
    // What showed before shows still, where the list still has it, else its first item.
    const std::vector<Showing> now = showing(true);
    for (const Showing& s : before) {
      const auto after = std::find_if(now.begin(), now.end(),
                                      [&](const Showing& n) { return n.choice == s.choice; });
      if (after == now.end()) continue;  // the deleted set's
      EXPECT_EQ(after->label, s.list->find(s.label) >= 0 ? s.label : s.list->label(0));
    }
  }
}

// Either may go first: a choice destroyed before its list changes is let go, and a choice
// that outlives its list is left without items, so that drawing or clicking it reads none.
TEST(MenuItemList, AChoiceOrItsListMayGoFirst) {
  openDisplay();
  Fl_Window window(200, 80, "MenuItemList");
  auto* outliving = new Orx_Choice(10, 10, 150, 25);
  auto* gone = new Orx_Choice(10, 45, 150, 25);
  window.end();
  {
    orx::MenuItemList list;
    list.assign({"one", "two"});
    list.attach(outliving);
    list.attach(gone);
    outliving->value(1);
    delete gone;
    list.append("three");
    EXPECT_EQ(outliving->menu(), list.items());
    EXPECT_EQ(shownLabel(outliving), "two");
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.visible_r() != 0; }));
  }
  EXPECT_EQ(outliving->menu(), nullptr);
  window.redraw();
  Fl::flush();
  drawAndEnter(outliving);
  // A click, and an Escape that closes a menu should one pop up all the same.
  const int x = outliving->x() + outliving->w() / 2, y = outliving->y() + outliving->h() / 2;
  sendButton(&window, x, y, 1, true);
  sendButton(&window, x, y, 1, false);
  queueKey(&window, XK_Escape);
  settle();
  EXPECT_EQ(shownLabel(outliving), "");
}
