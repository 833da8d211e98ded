// The profiling run under Xvfb: a bracket opened from the profiling row, the Profile
// window, the program started with its output shown as it arrives, the failures, and the
// save panel after the run rebuilt the sets.
#include "app/OrxApplication.h"

#include <FL/Fl.H>
#include <FL/Fl_Preferences.H>
#include <FL/Fl_Text_Buffer.H>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "app/OrxMainWindow.h"
#include "app/OrxOpenRoad.h"
#include "app/OrxParameterSets.h"
#include "app/OrxPreferencesWindow.h"
#include "app/OrxProfilingRun.h"
#include "app/OrxSaveRoad.h"
#include "app/savePanelUI.h"
#include "base/paths.h"
#include "image/codecs/imageCodecs.h"
#include "image/params/OrxParameterSet.h"
#include "modules/ORXExposerUI.h"
#include "modules/ORXProfilerUI.h"
#include "modules/Orx_Profile_Layer.h"
#include "modules/trcWindow.h"
#include "tests/app/ParameterFixture.h"
#include "tests/image/imageTestFixture.h"
#include "toolkit/FileChooser.h"
#include "toolkit/JoinedMinimizeWindow.h"
#include "toolkit/JoinedVisibilityWindow.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Counter.h"
#include "toolkit/Orx_Light_Button.h"
#include "toolkit/Orx_Output.h"
#include "toolkit/Orx_Text_Display.h"
#include "toolkit/findMenuItemIndex.h"

using namespace orxtest;

namespace {

void clickWidget(Fl_Widget* widget) {
  Fl_Window* window = widget->top_window();
  click(window, widget->x() + widget->w() / 2, widget->y() + widget->h() / 2);
}

const std::string programFolder = std::filesystem::path(ORXPROFILER_PROGRAM).parent_path();

class ProfilingRun : public ParameterApp {
 protected:
  void SetUp() override {
    ParameterApp::SetUp();
    start(true);
  }

  // Opens the images, then turns to the profiling row as a user does.
  void openInProfilingRow(std::vector<std::string> paths) {
    std::vector<char*> arguments{const_cast<char*>("orxgui")};
    for (std::string& p : paths) arguments.push_back(p.data());
    app().openRoad->openCommandLineImages(int(arguments.size()), arguments.data());
    ASSERT_EQ(app().images.size(), paths.size());
    clickWidget(app().windows->toolbarRowToggle);
    ASSERT_TRUE(app().windows->profileButton->value());
    ASSERT_EQ(app().windows->profiler->imageCount(), int(paths.size()));
  }
  // Opens the images and saves their merge as `path`, the save panel's format unchanged.
  void openAndSave(std::vector<std::string> paths, const std::string& path) {
    std::vector<char*> arguments{const_cast<char*>("orxgui")};
    for (std::string& p : paths) arguments.push_back(p.data());
    app().openRoad->openCommandLineImages(int(arguments.size()), arguments.data());
    ASSERT_EQ(app().images.size(), paths.size());
    quiet();
    savePanelUI& panel = *app().windows->savePanel;
    panel.saveImageAsOutput->value(path.c_str());
    app().saveRoad->saveAs();
    ASSERT_TRUE(panel.visible_r());
    clickWidget(panel.saveImageButton);
    quiet();
    ASSERT_TRUE(std::filesystem::exists(path));
  }
  void useProgramFolder(const std::string& folder) {
    app().preferences->set("application_dir_", folder.c_str());
  }
  // In the profiling row: Save names the set's curve in `folder`, and Run measures it.
  void saveAndRun(const std::string& folder) {
    useProgramFolder(programFolder);
    window().trcDirectoryOutput->value(folder.c_str());
    clickWidget(app().windows->saveProfileButton);
    clickWidget(app().windows->runProfilerButton);
    ASSERT_TRUE(waitUntil([&] { return output().find("finished") != std::string::npos; }, 60))
        << output();
  }
  std::string output() {
    char* text = app().windows->profileOutputBuffer()->text();
    std::string s = text;
    free(text);
    return s;
  }
  double greenMinimum() { return app().parameters->currentParameterSet()->minResponse[1]->value(); }
};

// Looks at the Run button once the program's first line has arrived.
struct RunWatch {
  OrxApplication* app;
  bool runInactive = false;
};
void watchRun(void* data) {
  auto* watch = static_cast<RunWatch*>(data);
  char* text = watch->app->windows->profileOutputBuffer()->text();
  const bool started = std::string(text).find("Read ") != std::string::npos;
  free(text);
  if (!started) return Fl::repeat_timeout(0.01, watchRun, data);
  watch->runInactive = !watch->app->windows->runProfilerButton->active();
}

std::vector<double> samplesOf(const std::string& path) {
  const std::unique_ptr<vigra::Decoder> decoder = orx::decoder(path);
  return readAllSamples(*decoder);
}

TEST_F(ProfilingRun, SaveThenRunWritesTheCurveShowsTheLinesAndListsIt) {
  openInProfilingRow({testData("bracketed-window-tripod/window_ev0.jpg"),
                      testData("bracketed-window-tripod/window_ev-2.jpg"),
                      testData("bracketed-window-tripod/window_ev-4.jpg")});
  EXPECT_TRUE(orx::trcWindowInstance()->shown());
  useProgramFolder(programFolder);
  const std::string folder = home + "/curves";
  std::filesystem::create_directories(folder);
  window().trcDirectoryOutput->value(folder.c_str());
  clickWidget(app().windows->saveProfileButton);
  ASSERT_TRUE(app().windows->profileWindow->shown());
  const std::string target = folder + "/Generic JPEG.trc";
  EXPECT_EQ(app().windows->trcOutputPath->value(), target);
  EXPECT_NE(output().find("-outfile \"" + target + "\""), std::string::npos) << output();

  // Run is inactive while the program runs; its lines reach the window meanwhile.
  const double before = greenMinimum();
  RunWatch watch{&app()};
  Fl::add_timeout(0.01, watchRun, &watch);
  clickWidget(app().windows->runProfilerButton);
  ASSERT_TRUE(waitUntil([&] { return output().find("finished") != std::string::npos; }, 60))
      << output();
  EXPECT_TRUE(watch.runInactive);
  EXPECT_TRUE(app().windows->runProfilerButton->active());
  EXPECT_NE(output().find("Wrote \"" + target + "\"."), std::string::npos) << output();
  // The output is scrolled to its end, below the closing line, past the command and the
  // program's lines.
  int x = 0, y = 0;
  EXPECT_TRUE(app().windows->profileCommandDisplay->position_to_xy(int(output().size()), &x, &y));
  EXPECT_EQ(std::filesystem::file_size(target), 524288u);
  EXPECT_EQ(greenMinimum(), before);
  const orx::MenuItemList& listed = window().trcItems;
  bool found = false;
  for (int i = 0; i < listed.size(); ++i) found |= listed.label(i) == "Generic JPEG.trc";
  EXPECT_TRUE(found);
  // Neither the open nor the run changed what a project of these images would store.
  const std::size_t asked = dialogs.texts.size();
  EXPECT_TRUE(app().closeActiveProject());
  EXPECT_EQ(dialogs.texts.size(), asked);
}

// The profiling row keeps its button lit while the standard row is shown again: the Images
// menu then still acts on the HDR panel's rows, and closing them all leaves no image.
TEST_F(ProfilingRun, BackInTheStandardRowTheImagesMenuActsOnTheHdrRows) {
  openInProfilingRow({testData("bracketed-night-aeb-tiny/DSC08201.JPG"),
                      testData("bracketed-night-aeb-tiny/DSC08202.JPG")});
  clickWidget(app().windows->toolbarRowToggle);
  ASSERT_TRUE(app().windows->hdriCreationButton->value());
  ASSERT_EQ(app().windows->exposer->imageCount(), 2);
  sendKey(app().windows->mainWindow, 'a', controlMask);  // Select all
  sendKey(app().windows->mainWindow, 'w', controlMask);  // Close selected
  quiet();
  EXPECT_EQ(app().windows->exposer->imageCount(), 0);
  EXPECT_TRUE(app().images.empty());
  EXPECT_FALSE(app().windows->saveButton->active());
}

// A run neither changes the set nor reaches the stored preferences: after it and a restart,
// the same bracket merges to the same file as before it.
TEST_F(ProfilingRun, ARunLeavesLaterMergesOfTheBracketAsTheyWere) {
  std::vector<std::string> bracket;
  for (const char* name : {"DSC08201.JPG", "DSC08202.JPG", "DSC08203.JPG", "DSC08204.JPG"})
    bracket.push_back(testData(std::string("bracketed-night-aeb-tiny/") + name));
  const std::string before = home + "/before.tif", after = home + "/after.tif";
  openAndSave(bracket, before);

  clickWidget(app().windows->toolbarRowToggle);
  ASSERT_TRUE(app().windows->profileButton->value());
  ASSERT_NO_FATAL_FAILURE(saveAndRun(home));

  restart();
  openAndSave(bracket, after);
  // The files differ only in their embedded profile's creation time.
  EXPECT_TRUE(samplesOf(after) == samplesOf(before));
}

// The program's own profiles folder takes no file here (it does not even exist): Save names
// the set's curve in the user's data folder, made for it, and the new curve is listed.
TEST_F(ProfilingRun, CurvesGoToTheUsersDataFolderWhenTheProgramsTakesNone) {
  openInProfilingRow({testData("bracketed-night-aeb-tiny/DSC08201.JPG"),
                      testData("bracketed-night-aeb-tiny/DSC08202.JPG")});
  useProgramFolder(programFolder);
  ASSERT_EQ(window().trcDirectoryOutput->value(), orx::profilesDirectory());
  ASSERT_NE(access(orx::profilesDirectory().c_str(), W_OK), 0);
  const std::string data = home + "/data";
  ScopedEnvironment xdg("XDG_DATA_HOME", data.c_str());
  clickWidget(app().windows->saveProfileButton);
  const std::string target = data + "/orxgui/profiles/Generic JPEG.trc";
  EXPECT_EQ(app().windows->trcOutputPath->value(), target);
  EXPECT_TRUE(orx::isDirectory(data + "/orxgui/profiles"));

  clickWidget(app().windows->runProfilerButton);
  ASSERT_TRUE(waitUntil([&] { return output().find("finished") != std::string::npos; }, 60))
      << output();
  EXPECT_EQ(std::filesystem::file_size(target), 524288u);
  EXPECT_NE(window().trcItems.find("Generic JPEG.trc"), -1);
}

TEST_F(ProfilingRun, FailuresAreReportedAndLeaveTheLimits) {
  openInProfilingRow({testData("bracketed-window-tripod/window_ev0.jpg"),
                      testData("bracketed-window-tripod/window_ev-2.jpg")});
  clickWidget(app().windows->saveProfileButton);
  const double before = greenMinimum();

  // No program in the program folder.
  useProgramFolder(home);
  clickWidget(app().windows->runProfilerButton);
  ASSERT_FALSE(dialogs.texts.empty());
  EXPECT_EQ(dialogs.texts.back(), "Can't find ORXProfiler in directory " + home + ".");

  // One included row is no bracket.
  useProgramFolder(programFolder);
  app().windows->profiler->trcPanel()->excludeAll();
  app().windows->profiler->trcPanel()->row(0)->setIncluded(true);
  const std::size_t alerts = dialogs.texts.size();
  clickWidget(app().windows->runProfilerButton);
  ASSERT_EQ(dialogs.texts.size(), alerts + 1);
  EXPECT_NE(dialogs.texts.back().find("at least two images"), std::string::npos);

  // A program that refuses the frames: its message and its status are shown.
  const std::string refusing = home + "/refusing";
  std::filesystem::create_directories(refusing);
  writeFile(refusing + "/orxprofiler",
            "#!/bin/sh\necho '\"b.jpg\" is 10 x 10 pixels; all frames must have the same "
            "size.' >&2\nexit 1\n");
  std::filesystem::permissions(refusing + "/orxprofiler", std::filesystem::perms::owner_all);
  useProgramFolder(refusing);
  app().windows->profiler->trcPanel()->includeAll();
  clickWidget(app().windows->runProfilerButton);
  ASSERT_TRUE(waitUntil([&] { return output().find("status 1") != std::string::npos; }, 60))
      << output();
  EXPECT_NE(output().find("same size"), std::string::npos) << output();
  EXPECT_EQ(output().find("finished"), std::string::npos);
  EXPECT_EQ(greenMinimum(), before);
  EXPECT_TRUE(app().windows->runProfilerButton->active());
}

// A run rebuilds the sets and their curve list, and so does the Preferences window, while
// the save panel holds a set's output controls: the panel then shows the current set's
// controls alone, over the lists as they are now. The set may have changed since the panel
// took its controls: a TIFF opened picks the TIFF set.
TEST_F(ProfilingRun, AfterTheSetsAreRebuiltTheSavePanelShowsTheCurrentSetsOutput) {
  const std::string saved = home + "/merged.tif";
  const auto currentSetName = [&] {
    return window().parameterSetItems.label(app().parameters->currentSetIndex());
  };
  const struct {
    const char* rebuild;
    std::function<void()> steps;
    const char* set;          // current afterwards
    const char* listedCurve;  // among the output TRC items, when not null
  } cases[] = {
      {"a profiling run",
       [&] {
         clickWidget(app().windows->toolbarRowToggle);
         ASSERT_NO_FATAL_FAILURE(saveAndRun(home));
         click(app().windows->profileWindow, 390, 272);  // Close
         ASSERT_FALSE(app().windows->profileWindow->shown());
         clickWidget(app().windows->toolbarRowToggle);
       },
       "Generic JPEG", "Generic JPEG.trc"},
      {"the Preferences window, once a TIFF picked another set",
       [&] {
         dialogs.choiceAnswers = {orx::Answer::discard};
         ASSERT_TRUE(app().closeActiveProject());
         char* arguments[] = {const_cast<char*>("orxgui"), const_cast<char*>(saved.c_str())};
         app().openRoad->openCommandLineImages(2, arguments);
         ASSERT_EQ(app().images.size(), 1u);
         quiet();
         app().windows->showModule(EditorModule::hdrCreation);
         app().parameters->showPreferences();
         ASSERT_TRUE(window().shown());
         app().parameters->revertPreferences();
       },
       "Generic TIFF", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rebuild);
    ASSERT_NO_FATAL_FAILURE(openAndSave({testData("bracketed-window-tripod/window_ev0.jpg"),
                                         testData("bracketed-window-tripod/window_ev-2.jpg"),
                                         testData("bracketed-window-tripod/window_ev-4.jpg")},
                                        saved));
    ASSERT_NO_FATAL_FAILURE(c.steps());
    ASSERT_EQ(currentSetName(), c.set);
    // The toolbar's Save, the path already chosen.
    savePanelUI& panel = *app().windows->savePanel;
    panel.saveImageAsOutput->value(saved.c_str());
    clickWidget(app().windows->saveButton);
    settle();
    ASSERT_TRUE(panel.visible_r());
    const OrxParameterSet& set = *app().parameters->currentParameterSet();
    ASSERT_EQ(panel.outputDeviceSlot->children(), 1);
    EXPECT_EQ(panel.outputDeviceSlot->child(0), set.outputDevice);
    EXPECT_EQ(set.outputTrcChoice->menu(), window().trcItems.items());
    if (c.listedCurve) {
      EXPECT_GE(orx::findMenuItemIndex(set.outputTrcChoice, c.listedCurve), 2);
    }
    restart();
    std::filesystem::remove(saved);
  }
}

TEST_F(ProfilingRun, BrowseAddsTheExtensionOnlyToANameWithoutOne) {
  struct Pick : orx::FileChooserDialog {
    std::string path;
    orx::FileChooserAnswer show(const orx::FileChooserRequest& request) override {
      EXPECT_EQ(request.title, "Save Profile");
      return {orx::FileChoice::chosen, {path}, 0, ""};
    }
  };
  auto pick = std::make_unique<Pick>();
  Pick* dialog = pick.get();
  orx::FileChooser::instance()->setDialog(std::move(pick));
  const struct { std::string chosen, shown; } cases[] = {
      {home + "/j.doe/resp", home + "/j.doe/resp.trc"},
      {home + "/resp.curve", home + "/resp.curve"},
  };
  for (const auto& c : cases) {
    dialog->path = c.chosen;
    app().profiling->saveProfileAs();
    EXPECT_EQ(app().windows->trcOutputPath->value(), c.shown);
    EXPECT_NE(output().find("-outfile \"" + c.shown + "\""), std::string::npos) << output();
  }
  orx::FileChooser::instance()->setDialog(nullptr);
}

}  // namespace
