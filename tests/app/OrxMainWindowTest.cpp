// Every window and panel of the program, built in each language the program ships, with
// images open so that the panels hold their rows: no label is wider than the room the toolkit
// draws it in, nor is a choice's item, an output field's text, a value field's value or a menu
// entry beside its shortcut; and the running program, walked through every window and state
// in each language, draws every text whole.
#include "app/OrxMainWindow.h"

#include <gtest/gtest.h>
#include <libintl.h>

#include <FL/Fl_Choice.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/fl_ask.H>

#include <algorithm>
#include <clocale>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/OrxApplication.h"
#include "app/OrxOpenRoad.h"
#include "app/OrxParameterSets.h"
#include "app/OrxPreferencesWindow.h"
#include "app/OrxSaveRoad.h"
#include "app/aboutWindowUI.h"
#include "app/overwriteDialogUI.h"
#include "app/mainMenu.h"
#include "app/savePanelUI.h"
#include "base/i18n.h"
#include "base/json.h"
#include "engine/RenderSettings.h"
#include "modules/ORXAlignerUI.h"
#include "modules/ORXExposerUI.h"
#include "modules/ORXProfilerUI.h"
#include "modules/trcWindow.h"
#include "projects/OrxProjectManager.h"
#include "tests/app/ParameterFixture.h"
#include "tests/app/programLabels.h"
#include "tests/image/imageTestFixture.h"
#include "tests/scopedGlobals.h"
#include "tests/toolkit/drawnText.h"
#include "tests/toolkit/LabelCheckFixture.h"
#include "toolkit/JoinedMinimizeWindow.h"
#include "toolkit/JoinedVisibilityWindow.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Input_Slider.h"
#include "toolkit/Orx_Light_Button.h"
#include "toolkit/Orx_Menu_Bar.h"
#include "toolkit/Orx_Output.h"
#include "toolkit/Progress.h"
#include "toolkit/labelText.h"
#include "tonemap/ORXCompressorUI.h"
#include "tonemap/compressorMappingUI.h"
#include "views/navigatorUI.h"

#include <FL/fl_draw.H>  // last: it and x.H bring X's names, which are macros
#include <FL/x.H>
#include <X11/keysym.h>

using namespace orxtest;

namespace {

class TranslatedLabels : public ParameterApp, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    ParameterApp::SetUp();
    // As the program's start-up: LANGUAGE chooses the catalogue under a UTF-8 "C" locale.
    std::setlocale(LC_MESSAGES, "C.UTF-8");
    language.set(GetParam());
    bindtextdomain(orx::textDomain, ORX_LOCALE_DIR);
    bind_textdomain_codeset(orx::textDomain, "UTF-8");
    previousDomain = textdomain(nullptr);
    textdomain(orx::textDomain);
    for (const char** label : toolkitLabels) toolkitWords.push_back(*label);
  }
  void TearDown() override {
    ParameterApp::TearDown();
    textdomain(previousDomain.c_str());
    // The application gave the toolkit the catalogue's words; the next test in this process
    // finds the toolkit's own.
    for (std::size_t i = 0; i < toolkitLabels.size(); ++i) *toolkitLabels[i] = toolkitWords[i];
  }

  ScopedLocale locale;
  ScopedEnvironment language{"LANGUAGE", nullptr};
  std::string previousDomain;
  const std::vector<const char**> toolkitLabels = {
      &Fl_File_Chooser::show_label,          &Fl_File_Chooser::filename_label,
      &Fl_File_Chooser::favorites_label,     &Fl_File_Chooser::preview_label,
      &Fl_File_Chooser::hidden_label,        &Fl_File_Chooser::all_files_label,
      &Fl_File_Chooser::save_label,          &Fl_File_Chooser::add_favorites_label,
      &Fl_File_Chooser::custom_filter_label, &Fl_File_Chooser::existing_file_label,
      &Fl_File_Chooser::filesystems_label,   &Fl_File_Chooser::manage_favorites_label,
      &Fl_File_Chooser::new_directory_label, &Fl_File_Chooser::new_directory_tooltip,
      &fl_ok, &fl_cancel, &fl_close, &fl_yes, &fl_no};
  std::vector<const char*> toolkitWords;

  // Opens three frames of the bracket from the command line, which shows the editor.
  void openBracket() {
    std::vector<std::string> files;
    for (const char* name : {"DSC08201.JPG", "DSC08202.JPG", "DSC08203.JPG"})
      files.push_back(testData(std::string("bracketed-night-aeb-tiny/") + name));
    std::vector<char*> arguments{const_cast<char*>("orxgui")};
    for (std::string& f : files) arguments.push_back(f.data());
    app().openRoad->openCommandLineImages(int(arguments.size()), arguments.data());
    ASSERT_EQ(app().images.size(), files.size());
    quiet();
  }
};

// Collects lines of found faults, each once, the first time with where it was seen.
class Findings {
 public:
  void add(const std::string& shown, const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
      if (seen_.insert(line).second) all_ += "\n  " + shown + line;
  }
  bool empty() const { return seen_.empty(); }
  std::size_t size() const { return seen_.size(); }
  const std::string& text() const { return all_; }

 private:
  std::set<std::string> seen_;
  std::string all_;
};

// The pick of a choice's item as the user's pick through its menu runs it.
void pick(Fl_Choice* choice, int index) {
  if (auto* wrapped = dynamic_cast<Orx_Choice*>(choice)) wrapped->picked(&choice->menu()[index]);
  else if (choice->value(index)) choice->do_callback();
}

// The pop-up menu buttons under `root`, shown or not.
void collectPopUps(Fl_Widget* root, std::vector<Fl_Menu_*>& found) {
  if (auto* button = dynamic_cast<Fl_Menu_Button*>(root))
    if (button->type()) found.push_back(button);
  if (Fl_Group* g = root->as_group())
    for (int i = 0; i < g->children(); ++i) collectPopUps(g->child(i), found);
}

TEST_P(TranslatedLabels, EveryLabelFitsItsWidget) {
  start(true);
  if (std::string(GetParam()) != "en") {
    ASSERT_STRNE(_("Defaults"), "Defaults") << "no catalogue for " << GetParam();
  }
  openBracket();

  OrxMainWindow& w = *app().windows;
  Fl_Widget* roots[] = {w.mainWindow,
                        w.projectManager,
                        w.projectManager->settingsWindow,
                        w.aligner,
                        w.exposer,
                        w.compressor,
                        w.profiler,
                        w.savePanel,
                        w.navigator,
                        w.toolsWindow,
                        w.exifInfoWindow,
                        orx::trcWindowInstance(),
                        w.profileWindow,
                        w.aboutWindow,
                        app().saveRoad->overwriteDialog,
                        app().parameters->preferencesWindow};
  std::vector<std::string> found;
  const auto check = [&](const std::string& shown) {
    for (Fl_Widget* root : roots)
      for (const std::string& line : overflowingLabels(root))
        if (std::find(found.begin(), found.end(), shown + line) == found.end())
          found.push_back(shown + line);  // a panel is met in its window and on its own
  };
  check("");
  // The save panel as the toolbar's Save shows it, lent the current set's output block and
  // compressions; with a path given, so that no chooser asks for one.
  w.savePanel->saveImageAsOutput->value((home + "/saved.tif").c_str());
  click(w.saveButton);
  ASSERT_TRUE(waitUntil([&] { return w.savePanel->visible_r() != 0; }));
  check("save panel: ");
  // The panels that take turns in one place, each shown as its tab or switch shows it.
  for (int mode : {orx::blendSeparationMode, orx::blendCreativeMode}) {
    w.exposer->setActiveMode(mode);
    check("HDR creation mode " + std::to_string(mode) + ": ");
  }
  w.aligner->setActiveMode(1);
  check("hand-held alignment: ");
  for (const char* op : {"Identity", "Receptor", "Compressor"}) {
    w.compressor->loadSettings(
        orx::json::Object{{"ORXCompressor", orx::json::Object{{"Active", op}}}});
    check(std::string(op) + ": ");
  }
  w.toggleToolbarRow();
  check("profiling: ");
  std::string all;
  for (const std::string& line : found) all += "\n  " + line;
  EXPECT_TRUE(found.empty()) << found.size() << " labels do not fit:" << all;
}

// The toolkit's file chooser in the program's language, as the application's start gives
// it the catalogue's words: its own labels and buttons, each fitting where it is drawn, and
// each filter of the Open chooser whole in the "Show" choice.
TEST_P(TranslatedLabels, TheFileChooserShowsTheCataloguesWords) {
  const std::map<std::string, std::vector<std::string>> words = {
      {"de", {"Anzeigen:", "Dateiname:", "Favoriten", "Vorschau", "Versteckte Dateien anzeigen",
              "OK", "Abbrechen"}},
      {"it", {"Mostra:", "Nome file:", "Preferiti", "Anteprima", "Mostra i file nascosti", "OK",
              "Annulla"}},
      {"en", {"Show:", "Filename:", "Favorites", "Preview", "Show hidden files", "OK", "Cancel"}},
  };
  start(true);

  std::vector<std::string> shown, overflowing;
  whenChooserIsUp([&](Fl_Window* dialog) {
    std::function<void(Fl_Group*)> collect = [&](Fl_Group* g) {
      for (int i = 0; i < g->children(); ++i) {
        if (g->child(i)->label()) shown.push_back(g->child(i)->label());
        if (Fl_Group* inner = g->child(i)->as_group()) collect(inner);
      }
    };
    collect(dialog);
    overflowing = overflowingLabels(dialog);
    const std::vector<std::string> items = overflowingItems(findIn<Fl_Choice>(dialog));
    overflowing.insert(overflowing.end(), items.begin(), items.end());
    queueKey(dialog, XK_Escape);
  });
  app().windows->showEditor();
  settle();
  click(app().windows->openButton);

  ASSERT_FALSE(shown.empty()) << "the chooser did not come up";
  for (const std::string& word : words.at(GetParam()))
    EXPECT_NE(std::find(shown.begin(), shown.end(), word), shown.end()) << word;
  std::string all;
  for (const std::string& line : overflowing) all += "\n  " + line;
  EXPECT_TRUE(overflowing.empty()) << overflowing.size() << " labels do not fit:" << all;
}

// The Preferences window as its menu entry opens it in the editor, given the keyboard focus
// as a window manager gives it to a new window: every item of every choice whole in its
// choice, and every output field's text whole in its field, with each item of each choice
// picked in turn, as the user picks it (the widget themes among them).
TEST_P(TranslatedLabels, EveryPreferencesChoiceAndFieldShowsWhole) {
  start(true);
  openBracket();
  OrxMainWindow& w = *app().windows;
  OrxPreferencesWindow& preferences = *app().parameters->preferencesWindow;
  // A click on the first title opens its menu, Down reaches "Preferences..." and Enter
  // takes it.
  const int x = w.menuBar->x() + 12, y = w.menuBar->y() + w.menuBar->h() / 2;
  sendButton(w.mainWindow, x, y, Button1, true);
  sendButton(w.mainWindow, x, y, Button1, false);
  queueKey(w.mainWindow, XK_Down);
  queueKey(w.mainWindow, XK_Return);
  settle();
  ASSERT_TRUE(waitUntil([&] { return preferences.visible() && !Fl::grab(); }));
  // Translated once a run: a run of several languages would measure the first one's words.
  ASSERT_STREQ(preferences.widgetThemeChoice->text(0), _("Default"));
  // Mapped, it gets the keyboard focus, as a window manager gives it.
  ASSERT_TRUE(waitUntil([&] {
    XWindowAttributes attributes;
    return XGetWindowAttributes(fl_display, fl_xid(&preferences), &attributes) &&
           attributes.map_state == IsViewable;
  }));
  // The focus is told to the window itself: the display is shared with the other tests of
  // the suite, whose windows take the display's focus in between.
  XEvent focus{};
  focus.xfocus.type = FocusIn;
  focus.xfocus.display = fl_display;
  focus.xfocus.window = fl_xid(&preferences);
  focus.xfocus.mode = NotifyNormal;
  focus.xfocus.detail = NotifyNonlinear;
  XSendEvent(fl_display, fl_xid(&preferences), False, FocusChangeMask, &focus);
  XFlush(fl_display);
  // The window holds it once the toolkit has taken the event, passed on to a child of its
  // own or kept by the window itself.
  ASSERT_TRUE(waitUntil([&] {
    return Fl::focus() && (Fl::focus() == &preferences || Fl::focus()->window() == &preferences);
  }));

  Findings found;
  const auto check = [&](const std::string& shown) {
    for (Fl_Choice* choice : choicesIn(&preferences)) found.add(shown, overflowingItems(choice));
    found.add(shown, cutOutputTexts(&preferences));
  };
  check("");
  for (Fl_Choice* choice : choicesIn(&preferences)) {
    const int kept = choice->value();
    for (int i = 0; i < choice->size() - 1; ++i) {  // size() counts the closing empty item
      pick(choice, i);
      check(std::string(choice->label() ? choice->label() : "choice") + " \"" +
            choice->text(i) + "\": ");
    }
    pick(choice, kept);
  }
  EXPECT_TRUE(found.empty()) << found.size() << " texts are cut:" << found.text();
}

// The main menu as the menu bar shows it in the project manager, in the editor (where the
// second "Projects" menu takes the first one's place) and in the profiling module (with the
// image list's "Save"), and its copies in the pop-up menus of the project list and of every
// image list: every title within the bar, and no shortcut drawn against its entry's label.
TEST_P(TranslatedLabels, EveryMenuEntryStandsApartFromItsShortcut) {
  start(true);
  OrxMainWindow& w = *app().windows;
  std::vector<Fl_Menu_*> menus{w.menuBar};
  for (Fl_Widget* root : {static_cast<Fl_Widget*>(w.projectManager),
                          static_cast<Fl_Widget*>(w.aligner), static_cast<Fl_Widget*>(w.exposer),
                          static_cast<Fl_Widget*>(w.profiler)})
    collectPopUps(root, menus);
  ASSERT_EQ(menus.size(), 1u + 1u + 7u);  // the bar, the project list, the seven image lists
  // Translated once a run: a run of several languages would measure the first one's words.
  ASSERT_STREQ(orx::mainMenu[orx::menuSaveActive].text, _("&Save active"));

  Findings found;
  const auto check = [&](const std::string& shown) {
    for (Fl_Menu_* menu : menus) found.add(shown, crowdedMenuEntries(menu));
  };
  check("project manager: ");
  openBracket();
  ASSERT_TRUE(orx::mainMenu[orx::menuActiveProject].visible());
  check("editor: ");
  click(w.toolbarRowToggle);
  ASSERT_TRUE(waitUntil([&] { return orx::mainMenu[orx::menuSaveTrc].visible() != 0; }));
  check("profiling: ");
  EXPECT_TRUE(found.empty()) << found.size() << " menu entries are crowded:" << found.text();
}

// Every value field of every panel and window, the panels shown as their module buttons
// and tabs show them, under each widget theme as the Preferences set it: its lowest value,
// its highest and the value of its widest text each show whole, a negative value's sign
// included.
TEST_P(TranslatedLabels, EveryValueFieldShowsEveryValueOfItsRangeWhole) {
  start(true);
  openBracket();
  OrxMainWindow& w = *app().windows;
  OrxPreferencesWindow& preferences = *app().parameters->preferencesWindow;
  const auto alignment = [&](int mode) {
    click(w.alignmentButton);
    w.aligner->setActiveMode(mode);
    return w.aligner;
  };
  const auto blending = [&](int mode) {
    click(w.hdriCreationButton);
    w.exposer->setActiveMode(mode);
    return w.exposer;
  };
  const auto toneMapping = [&](const char* op) {
    click(w.toneMappingButton);
    w.compressor->loadSettings(
        orx::json::Object{{"ORXCompressor", orx::json::Object{{"Active", op}}}});
    return w.compressor;
  };
  const struct {
    const char* panel;
    std::function<Fl_Widget*()> show;
  } panels[] = {
      {"tripod alignment", [&] { return alignment(0); }},
      {"hand-held alignment", [&] { return alignment(1); }},
      {"Average", [&] { return blending(orx::blendAverageMode); }},
      {"Separation", [&] { return blending(orx::blendSeparationMode); }},
      {"Creative", [&] { return blending(orx::blendCreativeMode); }},
      {"xDOF", [&] { return blending(orx::blendXdofMode); }},
      {"Identity", [&] { return toneMapping("Identity"); }},
      {"Simplex", [&] { return toneMapping("Simplex"); }},
      {"Receptor", [&] { return toneMapping("Receptor"); }},
      {"Compressor", [&] { return toneMapping("Compressor"); }},
      {"profiling", [&] { click(w.toolbarRowToggle); return w.profiler; }},
      {"Tools", [&] { return w.toolsWindow; }},
      {"Preferences", [&] { return &preferences; }},
      {"project manager settings", [&] { return w.projectManager->settingsWindow; }},
  };
  Findings found;
  for (int theme = 0; theme < preferences.widgetThemeChoice->size() - 1; ++theme) {
    pick(preferences.widgetThemeChoice, theme);
    const std::string themeName = preferences.widgetThemeChoice->text(theme);
    if (w.toolbarRowToggle->value()) click(w.toolbarRowToggle);
    for (const auto& p : panels) {
      Fl_Widget* root = p.show();
      quiet();
      Fl::flush();
      found.add(std::string(p.panel) + ", " + themeName + ": ", cutValueTexts(root));
    }
  }
  EXPECT_TRUE(found.empty()) << found.size() << " values are cut:" << found.text();
}

// A value typed beyond a field's range, as a user types it, is brought to the range's end,
// which the field shows whole, its minus sign included: the Compressor's local Contrast and
// the post-processing Brightness, typed -99 and Enter.
TEST_P(TranslatedLabels, ATypedValueBeyondTheRangeShowsWithItsSign) {
  start(true);
  openBracket();
  OrxMainWindow& w = *app().windows;
  click(w.toneMappingButton);
  w.compressor->loadSettings(
      orx::json::Object{{"ORXCompressor", orx::json::Object{{"Active", "Compressor"}}}});
  quiet();
  compressorMappingUI& panel = *w.compressor->compressor;
  for (Orx_Input_Slider* field : {panel.localContrast.slider, panel.brightness}) {
    SCOPED_TRACE(field->label());
    click(field->input);
    for (unsigned long key : {XK_End, XK_BackSpace, XK_BackSpace, XK_BackSpace, XK_BackSpace,
                              XK_BackSpace, XK_minus, XK_9, XK_9, XK_Return})
      sendKey(w.mainWindow, key, 0);
    quiet();
    Fl::flush();
    EXPECT_EQ(field->input->value(), -5.0);
    EXPECT_STREQ(field->input->input.value(), "-5.00");
    EXPECT_EQ(cutOutputTexts(field), std::vector<std::string>{});
  }
}

// A save under a long name says so on the status line beside the progress bar: the name
// gives way in its middle, so that the message's start and its end ("gespeichert." in
// German) show within the main window, an '@' of the name drawn as itself.
TEST_P(TranslatedLabels, TheStatusLineShowsTheEndOfALongSavesMessage) {
  start(true);
  openBracket();
  OrxMainWindow& w = *app().windows;
  const std::string name =
      "Sonnenuntergang über dem Bergsee mit Wolken, Belichtungsreihe aus fünf Aufnahmen, "
      "zusammengefügt am Abend@See.tif";
  const std::string out = home + "/" + name;
  w.savePanel->saveImageAsOutput->value(out.c_str());
  click(w.saveButton);
  ASSERT_TRUE(waitUntil([&] { return w.savePanel->visible_r() != 0; }));
  click(w.savePanel->saveImageButton);
  const std::string message = _("Saved \"%s\".");
  const std::size_t nameAt = message.find("%s");
  ASSERT_NE(nameAt, std::string::npos) << message;
  const std::string start = orx::labelText(message.substr(0, nameAt) + "/");
  const std::string end = orx::labelText("Abend@See.tif" + message.substr(nameAt + 2));
  std::string shown;
  ASSERT_TRUE(waitUntil(
      [&] {
        shown = w.progress->shownText();
        return shown.size() >= end.size() &&
               shown.compare(shown.size() - end.size(), end.size(), end) == 0;
      },
      120))
      << shown;
  EXPECT_EQ(shown.compare(0, start.size(), start), 0) << shown;
  EXPECT_NE(shown.find("\u2026"), std::string::npos) << shown;
  const Fl_Widget* line = nullptr;
  for (int i = 0; i < w.progress->children(); ++i)
    if (w.progress->child(i)->label() && w.progress->child(i)->label() == shown)
      line = w.progress->child(i);
  ASSERT_NE(line, nullptr);
  EXPECT_LE(line->x() + line->w(), w.mainWindow->w());
  const std::string drawn = orxtest::drawnLiteral(shown);
  fl_font(line->labelfont(), line->labelsize());
  // The toolkit draws a label aligned to the left 3 pixels in from each side of its box.
  EXPECT_LE(fl_width(drawn.c_str()), line->w() - 6) << shown;
}

INSTANTIATE_TEST_SUITE_P(Languages, TranslatedLabels, ::testing::Values("de", "it", "en"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

// The faults the walk through the running program finds, gathered by this test run again in
// a process of its own for each language.
class WalkedProgram : public LanguageProcess {
 protected:
  WalkedProgram() : LanguageProcess("ORX_TEXT_FINDINGS_FILE") {}
  // In the run started by runIn: the program walked through every window and state; each
  // label, choice item and output text that does not show whole written to `file`.
  void walkInto(const std::string& file) {
    const std::vector<std::string> images = startInLanguage();
    Findings found;
    walkProgram(images, home, [&](Fl_Widget* root) {
      // The other widget themes inset their frames further than they draw them; their
      // fields are measured by the value fields' test.
      if (Fl::scheme()) return;
      const std::string shown = root->label() ? std::string(root->label()) + ": " : "";
      found.add(shown, overflowingLabels(root));
      for (Fl_Choice* choice : choicesIn(root)) found.add(shown, overflowingItems(choice));
      found.add(shown, cutOutputTexts(root));
    });
    writeFile(file, found.text());
  }
};

// Every window the program shows, in every state a user can put it in (the project manager
// with its projects and their rows, every module's panels and rows, the save panel, the
// Tools, Exif Info, Profile, About, settings and repair windows, the Preferences, the
// alerts), in English, German and Italian: every label, choice item and output text is drawn
// whole inside its widget, descenders included, clear of its frame and of the widgets beside
// it.
TEST_F(WalkedProgram, ShowsEveryTextWholeInEveryWindowAndStateInEachLanguage) {
  if (const char* file = resultFile()) {
    walkInto(file);
    return;
  }
  for (const char* language : {"en", "de", "it"})
    EXPECT_EQ(runIn(language), "") << "in " << language;
}

}  // namespace
