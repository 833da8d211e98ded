// The About window: its credits text, the versions it reports, and its place among the
// stored window geometry; the Profile window's stored geometry beside it.
#include "app/aboutWindowUI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"
#include "app/credits.h"
#include "app/mainMenu.h"
#include "base/paths.h"
#include "tests/app/ShellFixture.h"
#include "tests/childOutput.h"
#include "toolkit/JoinedMinimizeWindow.h"
#include "toolkit/JoinedVisibilityWindow.h"
#include "toolkit/Orx_Box.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Menu_Bar.h"
#include "toolkit/Orx_Text_Display.h"

// Last: the X headers they include define macros that clash with names above.
#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Help_View.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Preferences.H>

using namespace orx;
using namespace orxtest;

namespace {

// Only trailing line feeds and spaces go, so a tool's "1.2\n" becomes "1.2" before it is joined
// into an expected credit; leading blanks stay, and empty text stays empty.
std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Depth first: a child's own label is compared before its subtree is searched, unlabelled widgets
// are passed over, and the first exact match wins; null when nothing in the tree matches.
Fl_Widget* childLabelled(const Fl_Group& group, const char* label) {
  for (int i = 0; i < group.children(); ++i) {
    Fl_Widget* child = group.child(i);
    if (child->label() && std::strcmp(child->label(), label) == 0) return child;
    if (Fl_Group* inner = child->as_group())
      if (Fl_Widget* found = childLabelled(*inner, label)) return found;
  }
  return nullptr;
}

// A fresh application whose stored About place is 40, 50 with a size it must not take, and
// whose stored Profile window is 600 x 450 at 20, 30.
class About : public ShownApplication {
 protected:
  // The order matters: the base SetUp makes the temporary HOME, the shipped defaults are written
  // next, this fixture's values go over them, and the application starts last so that it reads
  // them.
  void SetUp() override {
    ShownApplication::SetUp();
    seedUserPreferences();
    {
      // Scoped so the preferences object is destroyed, and its values written, before
      // startApplication() reads the file.
      Fl_Preferences root(Fl_Preferences::USER, preferencesVendor, preferencesApplication);
      root.set("orxgui_x", 800);
      root.set("orxgui_y", 40);
      root.set("navigator_show", 0);
      root.set("about_x", 40);
      root.set("about_y", 50);
      // A stored size of 900 x 900, which the About window must ignore while taking the stored
      // place.
      root.set("about_w", 900);
      root.set("about_h", 900);
      root.set("profile_x", 20);
      root.set("profile_y", 30);
      root.set("profile_w", 600);
      root.set("profile_h", 450);
    }
    startApplication();
  }
  // Usable only after startApplication() in SetUp has built the application.
  OrxApplication& app() { return *application; }
};

}  // namespace

// Each credit becomes "name, version" centred, joined by "<br>  "; the heading and its "<br>" are
// always there, and nothing follows the last credit, so an empty list yields the heading alone.
TEST(Credits, AreCentredLinesUnderAHeading) {
  const struct {
    const char* label;
    std::vector<Credit> credits;
    std::string text;
  } cases[] = {
      {"two", {{"A 1", "N"}, {"B 2", "M"}},
       "<center>Credits:</center><br>  <center>A 1, N</center><br>  <center>B 2, M</center>"},
      {"one: no line break after the last", {{"A 1", "N"}},
       "<center>Credits:</center><br>  <center>A 1, N</center>"},
      {"none", {}, "<center>Credits:</center><br>"},
  };
  for (const auto& c : cases) EXPECT_EQ(creditsText(c.credits), c.text) << c.label;
}

// The versions shown are those the installed libraries and programs report in this run.
TEST(Credits, NameTheVersionsInUse) {
  std::vector<std::string> names;
  // The credits are gathered once; each expected one may appear anywhere among them, since order
  // is not checked.
  for (const Credit& c : installedCredits()) names.push_back(c.nameAndVersion);
  const struct {
    const char* name;
    std::vector<std::string> command;
  } cases[] = {
      {"exiftool", {"exiftool", "-ver"}},
      {"TIFF Library", {"pkg-config", "--modversion", "libtiff-4"}},
      {"libpng", {"pkg-config", "--modversion", "libpng"}},
      {"Little CMS", {"pkg-config", "--modversion", "lcms2"}},
      {"OpenEXR", {"pkg-config", "--modversion", "OpenEXR"}},
  };
  for (const auto& c : cases) {
    const ChildRun run = runChild(c.command);
    // An ASSERT inside the loop ends the whole test, so a missing tool is reported as such instead
    // of an expected credit built from empty output.
    ASSERT_EQ(run.status, 0) << c.name;
    // For example, pkg-config printing "1.2\n" for lcms2 gives "Little CMS, version 1.2".
    const std::string expected = std::string(c.name) + ", version " + trimmed(run.output);
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
  }
}

// Size, title, labels and modality are checked before the window is opened, then the menu entry's
// callback opens it.
TEST_F(About, HelpAboutShowsTheCreditsAndCloseHidesIt) {
  aboutWindowUI* about = app().windows->aboutWindow;
  EXPECT_EQ(about->w(), 500);
  EXPECT_EQ(about->h(), 326);
  EXPECT_STREQ(about->label(), "About");
  EXPECT_STREQ(about->productNameBox->label(), "Kelvanta");
  EXPECT_STREQ(about->versionBox->label(), "Studio 2.7.0beta1");
  EXPECT_TRUE(about->modal());
  // The About item's callback runs with the menu bar as its widget, as when a user picks the entry
  // from the menu.
  mainMenu[menuAbout].do_callback(app().windows->menuBar);
  ASSERT_TRUE(waitUntil([&] { return about->shown() && about->visible(); }));
  const std::string credits = about->creditsView->value();
  // rfind with position 0 can only match at the start, so this is a prefix test: the credits must
  // begin with the heading and the toolkit's 1.3 version.
  EXPECT_EQ(credits.rfind("<center>Credits:</center><br>  <center>Fast Light Tool Kit (FLTK), "
                          "version 1.3",
                          0),
            0u)
      << credits;
  click(about, 245, 302);  // "Close"
  EXPECT_TRUE(waitUntil([&] { return !about->visible(); }));
}

// The credits are more than the view holds; the wheel over them brings the last into view.
TEST_F(About, TheWheelScrollsToTheLastCredit) {
  aboutWindowUI* about = app().windows->aboutWindow;
  mainMenu[menuAbout].do_callback(app().windows->menuBar);
  ASSERT_TRUE(waitUntil([&] { return about->shown() && about->visible(); }));
  Fl_Help_View& view = *about->creditsView;
  // Precondition: the text is taller than the view, otherwise there is nothing to scroll.
  ASSERT_GT(view.size(), view.h());
  EXPECT_EQ(view.topline(), 0);
  const int x = view.x() + view.w() / 2, y = view.y() + view.h() / 2;
  // The pointer is moved over the middle of the view first, so the wheel events land on it.
  movePointer(about, x, y);
  // Button 5 is the wheel turned towards the user.
  for (int turn = 0; turn < 20 && view.topline() + view.h() < view.size(); ++turn) {
    const int before = view.topline();
    sendButton(about, x, y, 5, true);
    sendButton(about, x, y, 5, false);
    if (!waitUntil([&] { return view.topline() > before; })) break;
  }
  EXPECT_GE(view.topline() + view.h(), view.size()) << "the view stops at " << view.topline();
  click(about, 245, 302);  // "Close"
  EXPECT_TRUE(waitUntil([&] { return !about->visible(); }));
}

TEST_F(About, KeepsItsSizeAndStoresItsPlace) {
  // Position only: the stored size is not taken.
  EXPECT_EQ(app().windows->aboutWindow->x(), 40);
  EXPECT_EQ(app().windows->aboutWindow->y(), 50);
  EXPECT_EQ(app().windows->aboutWindow->w(), 500);
  EXPECT_EQ(app().windows->aboutWindow->h(), 326);
  // Only the position changes; the stored size must be the window's own 500 x 326, not the 900 x
  // 900 it was given.
  app().windows->aboutWindow->position(60, 70);
  app().saveWindowGeometry();
  const struct {
    const char* key;
    int value;
  } stored[] = {{"about_x", 60}, {"about_y", 70}, {"about_w", 500}, {"about_h", 326}};
  for (const auto& s : stored) {
    int value = -1;
    // The default of -1 makes a key that was never stored show up as -1 instead of matching by
    // chance.
    app().preferences->get(s.key, value, -1);
    EXPECT_EQ(value, s.value) << s.key;
  }
}

TEST_F(About, TheProfileWindowTakesItsStoredPlaceAndSizeAndKeepsItsControlsAtTheEdges) {
  const JoinedVisibilityWindow& window = *app().windows->profileWindow;
  EXPECT_EQ(window.x(), 20);
  EXPECT_EQ(window.y(), 30);
  ASSERT_EQ(window.w(), 600);
  ASSERT_EQ(window.h(), 450);

  // Built 435 x 300: Close at 360..420 x 260..285, Run ending at 355, the display 405 x 160.
  const Fl_Widget* close = childLabelled(window, "Close");
  ASSERT_NE(close, nullptr);
  // Widened by 165 and heightened by 150, Close keeps 435 - 420 = 15 pixels to the right edge and
  // likewise 15 to the bottom.
  EXPECT_EQ(window.w() - (close->x() + close->w()), 15);
  EXPECT_EQ(window.h() - (close->y() + close->h()), 15);
  const Orx_Button& run = *app().windows->runProfilerButton;
  // Run keeps its 435 - 355 = 80 pixels to the right edge.
  EXPECT_EQ(window.w() - (run.x() + run.w()), 80);
  // The display takes the whole growth: 405 + 165 = 570 wide and 160 + 150 = 310 high.
  EXPECT_EQ(app().windows->profileCommandDisplay->w(), 570);
  EXPECT_EQ(app().windows->profileCommandDisplay->h(), 310);

  // Unlike the About window, all four values, the new size included, must reach the preferences.
  app().windows->profileWindow->resize(40, 50, 500, 400);
  app().saveWindowGeometry();
  const struct {
    const char* key;
    int value;
  } stored[] = {{"profile_x", 40}, {"profile_y", 50}, {"profile_w", 500}, {"profile_h", 400}};
  for (const auto& s : stored) {
    int value = -1;
    app().preferences->get(s.key, value, -1);
    EXPECT_EQ(value, s.value) << s.key;
  }
}
