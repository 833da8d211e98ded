// The save panel in the running application under Xvfb: its checks switch their groups and
// store their keys, the chooser opens only for an empty path, and saves that cannot write
// say so without touching anything.
#include "app/savePanelUI.h"

#include <FL/Fl.H>
#include <FL/Fl_Preferences.H>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"
#include "app/OrxOpenRoad.h"
#include "app/OrxParameterSets.h"
#include "app/OrxSaveRoad.h"
#include "app/OrxPreferencesWindow.h"
#include "app/overwriteDialogUI.h"
#include "base/paths.h"
#include "image/model/OrxSharedImage.h"
#include "image/params/OrxParameterSet.h"
#include "tests/app/ParameterFixture.h"
#include "toolkit/FileChooser.h"
#include "toolkit/JoinedMinimizeWindow.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Group.h"
#include "toolkit/Orx_Int_Input.h"
#include "toolkit/Orx_Light_Button.h"
#include "toolkit/Orx_Output.h"
#include "toolkit/Progress.h"
#include "toolkit/findMenuItemIndex.h"

#include <FL/Fl_Choice.H>
#include <FL/Fl_File_Input.H>
#include <X11/keysym.h>  // last: its names are macros

using namespace orxtest;

namespace {

// Counts the dialogs it is asked for and answers each with a cancel.
struct CountingDialog : orx::FileChooserDialog {
  int* shown;
  explicit CountingDialog(int* counter) : shown(counter) {}
  orx::FileChooserAnswer show(const orx::FileChooserRequest&) override {
    ++*shown;
    return {};
  }
};

class SavePanel : public ParameterApp {
 protected:
  void SetUp() override {
    ParameterApp::SetUp();
    start(true);
    orx::FileChooser::instance()->setDialog(std::make_unique<CountingDialog>(&choosers));
    app().windows->showEditor();
    settle();
  }
  void TearDown() override {
    orx::FileChooser::instance()->setDialog(nullptr);
    ParameterApp::TearDown();
  }
  savePanelUI& panel() { return *app().windows->savePanel; }
  int stored(const char* key) {
    int value = -1;
    app().preferences->get(key, value, -1);
    return value;
  }
  void clickOn(Fl_Widget* w) {
    click(app().windows->mainWindow, w->x() + 8, w->y() + w->h() / 2);
    settle();
  }
  int choosers = 0;
};

}  // namespace

TEST_F(SavePanel, EachCheckSwitchesItsGroupAndStoresItsKey) {
  app().windows->saveButton->activate();
  clickOn(app().windows->saveButton);  // shows the panel; its empty path asks for a file once
  ASSERT_TRUE(panel().visible_r());
  EXPECT_EQ(choosers, 1);

  const struct { Orx_Check_Button* check; Fl_Widget* group; const char* key; } cases[] = {
      {panel().copyMetadataCheck, panel().overrideGroup, "save_write_metadata_"},
      {panel().openWithCheck, panel().applicationGroup, "save_open_button_"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const int before = c.check->value();
    clickOn(c.check);
    EXPECT_EQ(c.check->value(), !before);
    EXPECT_EQ(stored(c.key), !before);
    EXPECT_EQ(c.group->active() != 0, !before);
    clickOn(c.check);
    EXPECT_EQ(stored(c.key), before);
    EXPECT_EQ(c.group->active() != 0, before != 0);
  }

  // The override check inside: it keeps its state while "Copy metadata" is off.
  ASSERT_TRUE(panel().copyMetadataCheck->value());
  clickOn(panel().overrideCheck);
  EXPECT_EQ(stored("save_override_metadata_"), 1);
  EXPECT_TRUE(panel().resolutionGroup->active());
  clickOn(panel().copyMetadataCheck);
  EXPECT_FALSE(panel().resolutionGroup->active_r());
  clickOn(panel().copyMetadataCheck);
  EXPECT_TRUE(panel().resolutionGroup->active_r());
  EXPECT_EQ(panel().overrideCheck->value(), 1);

  // The resolution text is stored when the user leaves the field after changing it.
  Orx_Int_Input* x = panel().exifXResolutionInput;
  clickOn(x);
  x->value("300");
  x->set_changed();
  clickOn(panel().exifYResolutionInput);
  char text[16] = "";
  app().preferences->get("save_exif_xresolution_", text, "", sizeof text);
  EXPECT_STREQ(text, "300");
}

TEST_F(SavePanel, APathAlreadySetOpensNoChooser) {
  panel().saveImageAsOutput->value("/tmp/out.tif");
  app().saveRoad->saveAs();
  settle();
  EXPECT_EQ(choosers, 0);
  EXPECT_STREQ(panel().saveImageAsOutput->value(), "/tmp/out.tif");
  // A cancelled chooser keeps the path.
  app().saveRoad->browseSavePath();
  EXPECT_EQ(choosers, 1);
  EXPECT_STREQ(panel().saveImageAsOutput->value(), "/tmp/out.tif");
}

TEST_F(SavePanel, OverwritingWithoutConfirmationAsksNothing) {
  app().parameters->preferencesWindow->confirmOverwriteCheck->value(0);
  EXPECT_TRUE(app().saveRoad->confirmOverwrite());
  EXPECT_FALSE(app().saveRoad->overwriteDialog->shown());
  EXPECT_EQ(app().parameters->preferencesWindow->confirmOverwriteCheck->value(), 0);
}

TEST_F(SavePanel, TheOverwriteQuestionWaitsForItsButtons) {
  app().parameters->preferencesWindow->confirmOverwriteCheck->value(1);
  auto pressOverwrite = [](void* data) {
    auto* d = static_cast<overwriteDialogUI*>(data);
    d->dontAskAgainCheck->value(1);
    d->overwriteButton->do_callback();
  };
  auto pressCancel = [](void* data) {
    static_cast<overwriteDialogUI*>(data)->overwriteCancelButton->do_callback();
  };
  Fl::add_timeout(0.3, pressCancel, app().saveRoad->overwriteDialog);
  EXPECT_FALSE(app().saveRoad->confirmOverwrite());
  EXPECT_FALSE(app().saveRoad->overwriteDialog->shown());
  EXPECT_EQ(app().parameters->preferencesWindow->confirmOverwriteCheck->value(), 1);

  Fl::add_timeout(0.3, pressOverwrite, app().saveRoad->overwriteDialog);
  EXPECT_TRUE(app().saveRoad->confirmOverwrite());
  // "Don't ask me again." turns the confirmation off, stored in the "parameter" group.
  EXPECT_EQ(app().parameters->preferencesWindow->confirmOverwriteCheck->value(), 0);
  Fl_Preferences parameter(*app().preferences, "parameter");
  int ask = -1;
  parameter.get("param_confirm_overwrite_", ask, -1);
  EXPECT_EQ(ask, 0);
}

TEST_F(SavePanel, AFolderThatTakesNoFileGivesTheWriteAlertAndSavesNothing) {
  panel().saveImageAsOutput->value("/proc/orx-nowhere/out.tif");
  app().saveRoad->saveImage();
  ASSERT_EQ(dialogs.texts.size(), 1u);
  EXPECT_EQ(dialogs.texts[0],
            "Can't write to \"/proc/orx-nowhere/out.tif\".\n"
            "Make sure you have permission to write to the file.");
}

// The name typed decides the format over the filter, and the panel's "File Type" and
// "Channel Type" show that format's facts; an extension of no output format asks first.
TEST_F(SavePanel, ATypedExtensionPicksItsFormatAndThePanelShowsIt) {
  auto names = std::make_unique<TypedNames>();
  TypedNames* typed = names.get();
  orx::FileChooser::instance()->setDialog(std::move(names));
  panel().saveImageAsOutput->value("/tmp/start.tif");
  app().saveRoad->saveAs();  // lends the set's output block to the panel
  OrxParameterSet& set = *app().parameters->currentParameterSet();
  const std::string folder = home + "/out/";
  const struct {
    const char* filter;
    const char* name;
    const char* path;  // as the panel holds it
    const char* format;
    const char* fileType;
    const char* channels;
  } cases[] = {
      {"TIFF 16", "a.jpg", "a.jpg", "JPEG", "Joint Photographics Expert Group",
       "8 bits unsigned integer"},
      {"TIFF 16", "a.PNG", "a.PNG", "PNG 16", "Portable Network Graphic",
       "16 bits unsigned integer"},
      {"BMP", "a.png", "a.png", "PNG 8", "Portable Network Graphic", "8 bits unsigned integer"},
      {"TIFF 16", "a.exr", "a.exr", "OpenEXR", "Open EXR", "floating point"},
      {"OpenEXR", "a.tiff", "a.tiff", "TIFF FP", "Tagged Image File Format", "floating point"},
      {"JPEG", "a.hdr", "a.hdr", "RGBE", "Radiance RGBE", "floating point"},
      {"PNG 16", "a.png", "a.png", "PNG 16", "Portable Network Graphic",
       "16 bits unsigned integer"},
      {"TIFF 8", "a", "a.tif", "TIFF 8", "Tagged Image File Format", "8 bits unsigned integer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.filter) + " " + c.name);
    set.outputFormatChoice->value(orx::findMenuItemIndex(set.outputFormatChoice, c.filter));
    typed->names = {folder + c.name};
    clickOn(panel().saveBrowseButton);
    EXPECT_EQ(panel().saveImageAsOutput->value(), folder + c.path);
    EXPECT_STREQ(set.outputFormatChoice->text(), c.format);
    EXPECT_STREQ(set.outputFileTypeOutput->value(), c.fileType);
    EXPECT_STREQ(set.channelTypeOutput->value(), c.channels);
  }
  EXPECT_TRUE(dialogs.texts.empty());

  // "Cancel" runs the chooser again; "Save" keeps the name and the filter's format.
  set.outputFormatChoice->value(orx::findMenuItemIndex(set.outputFormatChoice, "TIFF 16"));
  typed->names = {folder + "a.gif", folder + "b.gif"};
  dialogs.choiceAnswers = {0, 1};
  clickOn(panel().saveBrowseButton);
  EXPECT_EQ(panel().saveImageAsOutput->value(), folder + "b.gif");
  EXPECT_STREQ(set.outputFormatChoice->text(), "TIFF 16");
  ASSERT_EQ(dialogs.texts.size(), 2u);
  EXPECT_EQ(dialogs.texts[1], "\"b.gif\" ends in an extension that none of the output formats "
                              "uses.\nSave it as TIFF 16 all the same?");
}

// A save that has finished says so beside the progress bar.
TEST_F(SavePanel, AFinishedSaveIsAnnounced) {
  const std::string image =
      std::string(ORX_TESTDATA_DIR) + "/bracketed-night-aeb-tiny/DSC08201.JPG";
  char* arguments[] = {const_cast<char*>("orxgui"), const_cast<char*>(image.c_str())};
  app().openRoad->openCommandLineImages(2, arguments);
  ASSERT_EQ(app().images.size(), 1u);
  const std::string out = home + "/saved.tif";  // the panel's format, TIFF 16
  panel().saveImageAsOutput->value(out.c_str());
  app().saveRoad->saveAs();
  ASSERT_TRUE(panel().visible_r());
  clickOn(panel().saveImageButton);
  ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(out); }, 60));
  ASSERT_TRUE(waitUntil(
      [&] { return orx::Progress::instance()->shownText() == "Saved \"" + out + "\"."; }, 60))
      << orx::Progress::instance()->shownText();
  EXPECT_TRUE(dialogs.texts.empty());
}

// Every filter of the save chooser lists the files of its extensions, in either case, under
// the text the user reads. The chooser took its pattern from the description, which
// matched no file, so a JPEG filter hid the .jpg files already there.
TEST_F(SavePanel, EachSaveFilterListsTheFilesOfItsExtensionsInEitherCase) {
  orx::FileChooser::instance()->setDialog(nullptr);
  const std::string folder = home + "/in";
  const std::vector<std::string> every = {"bmp", "exr", "hdr", "jpeg", "jpg",  "png",
                                          "ppm", "rgbe", "tif", "tiff", "nef", "txt"};
  writeFilesOfExtensions(folder, every);
  app().preferences->set("input_file_chooser_dir_", folder.c_str());
  const std::map<std::string, std::vector<std::string>> filters = {
      {"BMP (*.bmp)", {"bmp"}},
      {"JPEG (*.jpg;*.jpeg)", {"jpg", "jpeg"}},
      {"OpenEXR (*.exr)", {"exr"}},
      {"PNG 16 (*.png)", {"png"}},
      {"PNG 8 (*.png)", {"png"}},
      {"PPM 16 (*.ppm)", {"ppm"}},
      {"PPM 8 (*.ppm)", {"ppm"}},
      {"RGBE (*.hdr;*.rgbe)", {"hdr", "rgbe"}},
      {"TIFF 16 (*.tif;*.tiff)", {"tif", "tiff"}},
      {"TIFF 32 (*.tif;*.tiff)", {"tif", "tiff"}},
      {"TIFF 8 (*.tif;*.tiff)", {"tif", "tiff"}},
      {"TIFF FP (*.tif;*.tiff)", {"tif", "tiff"}},
      {"All Files (*)", every},
  };
  panel().saveImageAsOutput->value("/tmp/start.tif");
  app().saveRoad->saveAs();
  std::set<std::string> shown;
  whenChooserIsUp([&](Fl_Window* dialog) {
    Fl_Choice* show = findIn<Fl_Choice>(dialog);
    for (int i = 0; i < show->size() - 1; ++i) {
      if (!pickChoiceItem(show, i)) {
        ADD_FAILURE() << "filter " << i << " was not picked";
        break;
      }
      const std::string label = show->text(i);
      shown.insert(label);
      const auto filter = filters.find(label);
      if (filter == filters.end()) {
        ADD_FAILURE() << "a filter reads " << label;
        continue;
      }
      EXPECT_EQ(listedFiles(dialog), namesOfExtensions(filter->second)) << label;
    }
    queueKey(dialog, XK_Escape);
  });
  clickOn(panel().saveBrowseButton);
  std::set<std::string> expected;
  for (const auto& filter : filters) expected.insert(filter.first);
  EXPECT_EQ(shown, expected);
  EXPECT_STREQ(panel().saveImageAsOutput->value(), "/tmp/start.tif");  // cancelled
}

// A path typed or pasted into the save chooser reaches the save road as it was given, a
// relative one inside the folder shown. The chooser's completion rewrote the text at each
// key: "/a/b/out/x.jpg" arrived as "/ab/out/x.jpg/b/...", and after the field was cleared
// each letter got the folder put in front of it.
TEST_F(SavePanel, APathTypedOrPastedIntoTheChooserIsSavedAsGiven) {
  orx::FileChooser::instance()->setDialog(nullptr);
  const std::string in = home + "/in", out = home + "/a/b/out";
  makeDirectories(in + "/sub");
  makeDirectories(out);
  app().preferences->set("input_file_chooser_dir_", in.c_str());
  panel().saveImageAsOutput->value("/tmp/start.tif");
  app().saveRoad->saveAs();
  const struct {
    const char* how;
    std::string given;
    bool pasted;
    std::string saved;
  } cases[] = {
      {"absolute path typed", out + "/x.jpg", false, out + "/x.jpg"},
      {"name typed", "y.jpg", false, in + "/y.jpg"},
      {"relative path typed", "sub/z.jpg", false, in + "/sub/z.jpg"},
      {"absolute path pasted", out + "/p.jpg", true, out + "/p.jpg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    whenChooserIsUp([&](Fl_Window* dialog) {
      queueKey(dialog, XK_a, controlMask);  // select the whole field
      queueKey(dialog, XK_BackSpace);
      if (c.pasted) {
        Fl::copy(c.given.data(), int(c.given.size()), 1);
        queueKey(dialog, XK_v, controlMask);
      } else {
        queueText(dialog, c.given);
      }
      queueKey(dialog, XK_Return);
    });
    clickOn(panel().saveBrowseButton);
    EXPECT_EQ(panel().saveImageAsOutput->value(), c.saved);
  }
  EXPECT_TRUE(dialogs.texts.empty());
}

// The save chooser starts in the folder of the last save of this run, and before one in
// the folder the images came from, not in a folder stored by an earlier run.
TEST_F(SavePanel, TheSaveChooserStartsWhereTheLastSaveWent) {
  const std::string night = std::string(ORX_TESTDATA_DIR) + "/bracketed-night-aeb-tiny";
  const std::string image = night + "/DSC08201.JPG";
  char* arguments[] = {const_cast<char*>("orxgui"), const_cast<char*>(image.c_str())};
  app().openRoad->openCommandLineImages(2, arguments);
  ASSERT_EQ(app().images.size(), 1u);
  orx::FileChooser::instance()->setDialog(nullptr);
  const std::string saves = home + "/saves", earlier = home + "/earlier";
  makeDirectories(saves);
  makeDirectories(earlier);
  app().preferences->set("output_file_chooser_dir_", earlier.c_str());
  // The folder the chooser shows, as its name field reads it.
  const auto startFolder = [&] {
    std::string folder;
    whenChooserIsUp([&](Fl_Window* dialog) {
      folder = orx::folderOfPath(findIn<Fl_File_Input>(dialog)->value());
      queueKey(dialog, XK_Escape);
    });
    clickOn(panel().saveBrowseButton);
    return folder;
  };
  const std::string out = saves + "/first.tif";  // the panel's format, TIFF 16
  panel().saveImageAsOutput->value(out.c_str());
  app().saveRoad->saveAs();
  EXPECT_EQ(startFolder(), night);
  clickOn(panel().saveImageButton);
  ASSERT_TRUE(waitUntil(
      [&] { return orx::Progress::instance()->shownText() == "Saved \"" + out + "\"."; }, 60));
  EXPECT_EQ(startFolder(), saves);
  EXPECT_TRUE(dialogs.texts.empty());
}
