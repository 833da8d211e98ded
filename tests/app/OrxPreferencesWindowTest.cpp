// The Preferences window under Xvfb, driven by real X events: opened from the main menu,
// a set edited, then Save, Cancel or the close box; the manual that Help opens as set there.
#include "app/OrxPreferencesWindow.h"
#include "app/savePanelUI.h"

#include <FL/Fl.H>
#include <FL/Fl_Preferences.H>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "toolkit/JoinedMinimizeWindow.h"
#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"
#include "app/OrxOpenRoad.h"
#include "app/OrxParameterSets.h"
#include "app/OrxSaveRoad.h"
#include "app/savePanelUI.h"
#include "base/paths.h"
#include "image/params/OrxParameterSet.h"
#include "tests/scopedGlobals.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Group.h"
#include "toolkit/Orx_Input_Slider.h"
#include "toolkit/Orx_Tabs.h"
#include "tests/app/ParameterFixture.h"

// Last: it brings the X headers, whose macros clash with the names above.
#include <FL/x.H>

using namespace orxtest;

namespace {

// Key presses and releases queued at once, so that a menu opened by the first one finds
// the others waiting in its own event loop.
void typeKeys(Fl_Window* window, std::initializer_list<std::pair<KeySym, unsigned>> keys) {
  for (const auto& [keysym, mask] : keys) {
    for (int type : {KeyPress, KeyRelease}) {
      XEvent e{};
      e.xkey.type = type;
      e.xkey.display = fl_display;
      e.xkey.window = fl_xid(window);
      e.xkey.root = RootWindow(fl_display, fl_screen);
      e.xkey.state = mask;
      e.xkey.keycode = XKeysymToKeycode(fl_display, keysym);
      e.xkey.same_screen = True;
      e.xkey.x = e.xkey.y = 1;
      XSendEvent(fl_display, e.xkey.window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                 &e);
    }
  }
  XFlush(fl_display);
  settle();
}

// Clicks the middle of `w`, a widget of the shown window `window`.
void clickOn(Fl_Window* window, const Fl_Widget* w) {
  click(window, w->x() + w->w() / 2, w->y() + w->h() / 2);
}

class PreferencesWindow : public ParameterApp {
 protected:
  void SetUp() override {
    ParameterApp::SetUp();
    start(true);
  }
  // "&Preferences..." of the "&Kelvanta" menu, by the keyboard.
  void openFromMenu() {
    typeKeys(app().windows->mainWindow, {{XK_k, Mod1Mask}, {XK_Down, 0}, {XK_Return, 0}});
    ASSERT_TRUE(waitUntil([&] { return window().shown() && window().visible(); }));
    settle();
  }
  // The current set's "preserve embedded profile", clicked on its page.
  OrxParameterSet& current() { return *app().parameters->currentParameterSet(); }
  int storedPreserve(int set) {
    Fl_Preferences group(*app().preferences, "parameter");
    Fl_Preferences s(group, ("param_set_" + std::to_string(set)).c_str());
    int value = -1;
    s.get("param_preserve_embedded_profile_", value, -1);
    return value;
  }
};

}  // namespace

TEST_F(PreferencesWindow, OpensFromTheMenuAndSaveStoresTheEditedSet) {
  openFromMenu();
  EXPECT_TRUE(window().devicesPage->visible());
  ASSERT_TRUE(current().visible());
  ASSERT_EQ(current().preserveEmbeddedProfileCheck->value(), 1);
  clickOn(&window(), current().preserveEmbeddedProfileCheck);
  EXPECT_EQ(current().preserveEmbeddedProfileCheck->value(), 0);
  clickOn(&window(), window().saveButton);
  EXPECT_TRUE(waitUntil([&] { return !window().visible(); }));
  EXPECT_EQ(storedPreserve(0), 0);
  delete application;  // writes the file
  const std::string file = readFile(preferencesPath());
  EXPECT_NE(file.find("[./parameter/param_set_0]"), std::string::npos);
  const std::size_t set0 = file.find("[./parameter/param_set_0]");
  const std::size_t set1 = file.find("[./parameter/param_set_1]");
  const std::string firstSet = file.substr(set0, set1 - set0);
  EXPECT_NE(firstSet.find("param_preserve_embedded_profile_:0"), std::string::npos) << firstSet;
}

TEST_F(PreferencesWindow, CancelAndTheCloseBoxLeaveTheStoredSetAsItWas) {
  for (bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "close box" : "Cancel");
    openFromMenu();
    clickOn(&window(), current().preserveEmbeddedProfileCheck);
    ASSERT_EQ(current().preserveEmbeddedProfileCheck->value(), 0);
    if (closeBox) sendCloseRequest(&window());
    else clickOn(&window(), window().cancelButton);
    EXPECT_TRUE(waitUntil([&] { return !window().visible(); }));
    EXPECT_EQ(current().preserveEmbeddedProfileCheck->value(), 1);
    app().parameters->savePreferences();  // what the next save road would store
    EXPECT_EQ(storedPreserve(0), 1);
  }
}

TEST_F(PreferencesWindow, TheFileFormatChoiceShowsOnlyItsCompressionGroup) {
  openFromMenu();
  window().preferencesTabs->value(window().fileFormatsPage);
  window().fileFormatChoice->value(6);  // "JPEG"
  app().parameters->showCompressionGroup();
  for (int i = 0; i < window().compressionGroups->children(); ++i)
    EXPECT_EQ(window().compressionGroups->child(i)->visible() != 0, i == 6) << i;
  EXPECT_TRUE(window().jpegQualitySlider->visible_r());
  EXPECT_EQ(window().jpegQualitySlider->slider->value(), 80);
  clickOn(&window(), window().cancelButton);
}

TEST_F(PreferencesWindow, DontClipOffTurnsHighlightRecoveryOffAndInactive) {
  openFromMenu();
  window().preferencesTabs->value(window().rawConversionPage);
  window().redraw();
  settle();
  EXPECT_FALSE(window().highlightRecoveryCheck->active());
  clickOn(&window(), window().dontClipColorsCheck);
  ASSERT_TRUE(window().highlightRecoveryCheck->active());
  clickOn(&window(), window().highlightRecoveryCheck);
  EXPECT_EQ(window().highlightRecoveryCheck->value(), 1);
  clickOn(&window(), window().dontClipColorsCheck);
  EXPECT_EQ(window().highlightRecoveryCheck->value(), 0);
  EXPECT_FALSE(window().highlightRecoveryCheck->active());
  clickOn(&window(), window().cancelButton);
}

TEST_F(PreferencesWindow, AThemeShowsAtOnceAndCancelRestoresTheStoredOne) {
  openFromMenu();
  window().widgetThemeChoice->value(1);
  app().parameters->applyWidgetTheme();
  EXPECT_STREQ(Fl::scheme(), "plastic");
  clickOn(&window(), window().cancelButton);
  EXPECT_EQ(window().widgetThemeChoice->value(), 0);
  EXPECT_EQ(Fl::scheme(), nullptr);  // the toolkit's default look
}

// The save panel borrows the current set's output block and the compression groups; the
// window takes both back before the sets are rebuilt.
TEST_F(PreferencesWindow, OpeningTakesBackWhatTheSavePanelBorrowed) {
  Orx_Group* block = current().outputDevice;
  app().windows->savePanel->outputDeviceSlot->add(block);
  app().windows->savePanel->compressionSlot->add(window().compressionGroups);
  app().parameters->showPreferences();
  ASSERT_TRUE(window().shown());
  EXPECT_EQ(app().windows->savePanel->outputDeviceSlot->children(), 0);
  EXPECT_EQ(app().windows->savePanel->compressionSlot->children(), 0);
  EXPECT_EQ(window().compressionGroups->parent(), window().compressionHome);
  EXPECT_EQ(window().compressionGroups->x(), window().compressionHome->x());
  EXPECT_EQ(current().outputDevice->parent(), current().outputHome);
  clickOn(&window(), window().cancelButton);
}

TEST_F(PreferencesWindow, InTheEditorViewTheSetListCannotChange) {
  app().windows->showEditor();
  app().windows->switchModule(app().windows->saveButton);
  app().parameters->showPreferences();
  EXPECT_FALSE(window().shown());  // not while the save panel is shown
  app().windows->switchModule(app().windows->hdriCreationButton);
  app().parameters->showPreferences();
  ASSERT_TRUE(window().shown());
  for (Fl_Widget* w : std::initializer_list<Fl_Widget*>{
           window().addButton, window().deleteButton, window().parameterSetChoice,
           window().defaultsButton, current().inputFormatChoice, current().outputFormatChoice})
    EXPECT_FALSE(w->active());
  clickOn(&window(), window().cancelButton);
  app().windows->showProjectManager();
  app().parameters->showPreferences();
  EXPECT_TRUE(window().addButton->active());
  EXPECT_TRUE(current().inputFormatChoice->active());
  clickOn(&window(), window().cancelButton);
}

// A fresh start opens Help's pages from the manual installed beside the program; the web
// site only once "Use Online Manual" is ticked and saved.
TEST_F(PreferencesWindow, HelpOpensTheInstalledManualUntilOnlineIsTicked) {
  const std::string record = installStandInOpener(home);
  ScopedEnvironment path("PATH", (home + "/bin:/usr/bin:/bin").c_str());
  const struct {
    KeySym key;
    const char* chapter;
  } entries[] = {{XK_o, "iii"}, {XK_g, "ii"}, {XK_m, "index"}};
  const std::string installed = "file://" + orx::dataDirectory() + "/manual/eng/manual/kelvanta_2.7/";
  const std::string online = "https://kelvanta.org/manual/eng/manual/kelvanta_2.7/";
  for (const std::string& base : {installed, online}) {
    if (base == online) {
      openFromMenu();
      window().preferencesTabs->value(window().guiSettingsPage);
      settle();
      clickOn(&window(), window().onlineManualCheck);
      clickOn(&window(), window().saveButton);
      ASSERT_TRUE(waitUntil([&] { return !window().visible(); }));
    }
    for (const auto& e : entries) {
      SCOPED_TRACE(base + e.chapter);
      std::filesystem::remove(record);
      typeKeys(app().windows->mainWindow, {{XK_h, Mod1Mask}, {e.key, 0}});
      ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(record); }, 30));
      EXPECT_NE(readFile(record).find("<frame src=\"" + base + "left_tutorial_" + e.chapter +
                                      ".htm\""),
                std::string::npos)
          << readFile(record);
    }
  }
}

// Help's pages go to xdg-open, which is watched: when it fails, an alert gives its reason,
// the last line it printed after the browsers it tried; while it runs nothing is said and
// the program goes on, and a success says nothing.
TEST_F(PreferencesWindow, HelpSaysWhenThePageOpenerFails) {
  const std::string bin = home + "/bin", go = home + "/go", opened = home + "/opened";
  makeDirectories(bin);
  ScopedEnvironment path("PATH", (bin + ":/usr/bin:/bin").c_str());
  // The failing opener waits for `go` (a while at most, so that a program that waited for
  // it would show the alert before the test lets it fail).
  const std::string failing =
      "#!/bin/sh\ni=0\nwhile [ ! -e '" + go + "' ] && [ $i -lt 600 ]; do sleep 0.05; "
      "i=$((i+1)); done\necho 'xdg-open: 882: firefox: not found' >&2\n"
      "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n";
  const std::string succeeding = "#!/bin/sh\necho 'a warning' >&2\ntouch '" + opened + "'\n";
  const struct {
    const char* label;
    KeySym key;  // of the Help menu's entry
    bool fails;
    std::string alert;
  } cases[] = {
      {"Manual succeeding", XK_m, false, ""},
      {"Manual failing", XK_m, true,
       "The manual cannot be shown: the program that opens web pages failed.\n"
       "xdg-open: no method available for opening '" + orx::preferencesDirectory() +
           "/openManualURL.htm'"},
      {"FAQ failing", XK_f, true,
       "The FAQ page cannot be shown: the program that opens web pages failed.\n"
       "xdg-open: no method available for opening 'https://kelvanta.org/faq/en/'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove(go);
    writeFile(bin + "/xdg-open", c.fails ? failing : succeeding);
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    dialogs.texts.clear();
    typeKeys(app().windows->mainWindow, {{XK_h, Mod1Mask}, {c.key, 0}});
    if (!c.fails) {
      ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(opened); }, 30));
      continue;
    }
    EXPECT_EQ(dialogs.texts, std::vector<std::string>{});
    writeFile(go, "");
    ASSERT_TRUE(waitUntil([&] { return !dialogs.texts.empty(); }, 30));
    EXPECT_EQ(dialogs.texts, std::vector<std::string>{c.alert});
  }
}
