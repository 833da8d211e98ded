// Every window and panel of the program, built in each language the program ships, with
// images open so that the panels hold their rows: no label is wider than the room the toolkit
// draws it in.
#include "app/OrxMainWindow.h"

#include <gtest/gtest.h>
#include <libintl.h>

#include <FL/Fl_Choice.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/fl_ask.H>

#include <algorithm>
#include <clocale>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/OrxApplication.h"
#include "app/OrxOpenRoad.h"
#include "app/OrxParameterSets.h"
#include "app/OrxPreferencesWindow.h"
#include "app/OrxSaveRoad.h"
#include "app/aboutWindowUI.h"
#include "app/overwriteDialogUI.h"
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
#include "tests/image/imageTestFixture.h"
#include "tests/scopedGlobals.h"
#include "tests/toolkit/LabelCheckFixture.h"
#include "toolkit/JoinedMinimizeWindow.h"
#include "toolkit/JoinedVisibilityWindow.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Light_Button.h"
#include "toolkit/Orx_Output.h"
#include "tonemap/ORXCompressorUI.h"
#include "views/navigatorUI.h"

#include <X11/keysym.h>  // last: its names are macros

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
};

TEST_P(TranslatedLabels, EveryLabelFitsItsWidget) {
  start(true);
  if (std::string(GetParam()) != "en") {
    ASSERT_STRNE(_("Defaults"), "Defaults") << "no catalogue for " << GetParam();
  }
  std::vector<std::string> files;
  for (const char* name : {"DSC08201.JPG", "DSC08202.JPG", "DSC08203.JPG"})
    files.push_back(testData(std::string("bracketed-night-aeb-tiny/") + name));
  std::vector<char*> arguments{const_cast<char*>("orxgui")};
  for (std::string& f : files) arguments.push_back(f.data());
  app().openRoad->openCommandLineImages(int(arguments.size()), arguments.data());
  ASSERT_EQ(app().images.size(), files.size());
  quiet();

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

INSTANTIATE_TEST_SUITE_P(Languages, TranslatedLabels, ::testing::Values("de", "it", "en"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
