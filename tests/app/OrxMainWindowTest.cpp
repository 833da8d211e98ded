// Every window and panel of the program, built in each language the program ships, with
// images open so that the panels hold their rows: no label is wider than the room the toolkit
// draws it in.
#include "app/OrxMainWindow.h"

#include <gtest/gtest.h>
#include <libintl.h>

#include <algorithm>
#include <clocale>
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
#include "tonemap/ORXCompressorUI.h"
#include "views/navigatorUI.h"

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
  }
  void TearDown() override {
    ParameterApp::TearDown();
    textdomain(previousDomain.c_str());
  }

  ScopedLocale locale;
  ScopedEnvironment language{"LANGUAGE", nullptr};
  std::string previousDomain;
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

INSTANTIATE_TEST_SUITE_P(Languages, TranslatedLabels, ::testing::Values("de", "it", "en"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
