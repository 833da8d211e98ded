// The save panel in the running application under Xvfb: its checks switch their groups and
// store their keys, the chooser opens only for an empty path, and saves that cannot write
// say so without touching anything.
#include "app/savePanelUI.h"

#include <FL/Fl.H>
#include <FL/Fl_Preferences.H>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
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
#include "tests/toolkit/drawnText.h"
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

#include <FL/Fl_File_Input.H>
#include <FL/fl_draw.H>  // last: it brings X11's macros
#include <FL/x.H>
#include <X11/keysym.h>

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

// Answers every overwrite question with a real click on the dialog's Cancel or Overwrite
// button once it is up, and counts the questions.
class OverwriteAnswers {
 public:
  explicit OverwriteAnswers(overwriteDialogUI* dialog) : dialog_(dialog) {
    Fl::add_timeout(0.02, poll, this);
  }
  ~OverwriteAnswers() { Fl::remove_timeout(poll, this); }
  bool cancel = true;
  int asked = 0;

 private:
  static void poll(void* data) {
    auto* self = static_cast<OverwriteAnswers*>(data);
    overwriteDialogUI* d = self->dialog_;
    if (!d->shown() || !d->visible()) {
      self->answered_ = false;
    } else if (!self->answered_) {
      ++self->asked;
      self->answered_ = true;
      const Fl_Widget* b = self->cancel ? d->overwriteCancelButton : d->overwriteButton;
      for (bool press : {true, false})
        sendButton(d, b->x() + b->w() / 2, b->y() + b->h() / 2, 1, press);
    }
    Fl::repeat_timeout(0.02, poll, data);
  }
  overwriteDialogUI* dialog_;
  bool answered_ = false;  // clicked; the dialog not hidden yet
};

// Answers each chooser with the next name, the filter left at the format named with it.
struct NameAndFilter : orx::FileChooserDialog {
  Orx_Choice* formats = nullptr;
  std::deque<std::pair<std::string, std::string>> answers;  // name, format of the filter
  orx::FileChooserAnswer show(const orx::FileChooserRequest&) override {
    orx::FileChooserAnswer a;
    if (answers.empty()) return a;
    a.result = orx::FileChoice::chosen;
    a.paths = {answers.front().first};
    a.filterIndex = orx::findMenuItemIndex(formats, answers.front().second.c_str());
    answers.pop_front();
    return a;
  }
};

// Notes the label of the compression box that the save panel shows while it asks.
struct CompressionWatch : orx::FileChooserDialog {
  Fl_Group* groups = nullptr;
  std::vector<std::string> seen;
  orx::FileChooserAnswer show(const orx::FileChooserRequest&) override {
    for (int i = 0; i < groups->children(); ++i)
      if (groups->child(i)->visible()) seen.push_back(groups->child(i)->label());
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
  // The darkest frame of the small bracket, opened as the command line opens it.
  void openFrame() {
    const std::string image =
        std::string(ORX_TESTDATA_DIR) + "/bracketed-night-aeb-tiny/DSC08201.JPG";
    char* arguments[] = {const_cast<char*>("orxgui"), const_cast<char*>(image.c_str())};
    app().openRoad->openCommandLineImages(2, arguments);
    ASSERT_EQ(app().images.size(), 1u);
  }
  // The pixels of a rectangle of the main window as the screen shows it.
  std::vector<unsigned char> shownPixels(int x, int y, int w, int h) {
    Fl_Window* window = app().windows->mainWindow;
    Fl::flush();
    settle();
    window->make_current();
    std::unique_ptr<unsigned char[]> pixels(fl_read_image(nullptr, x, y, w, h));
    return std::vector<unsigned char>(pixels.get(), pixels.get() + 3 * w * h);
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
            "Can't write to \"/proc/orx-nowhere/out.tif\": its folder does not exist.");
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
  dialogs.choiceAnswers = {orx::Answer::cancel, orx::Answer::save};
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

// Names that exiftool would read as codes of the target's name ('%') and that the toolkit
// would read as symbols ('@'): each picture gets the tags of its own source, although a
// neighbour of another camera bears the name the codes would make, and the status line says
// the whole name.
TEST_F(SavePanel, EachSaveCopiesTheTagsOfItsOwnSourceWhateverItsName) {
  const std::string night = std::string(ORX_TESTDATA_DIR) + "/bracketed-night-aeb-tiny/DSC08201.JPG";
  const std::string phone = std::string(ORX_TESTDATA_DIR) + "/bracketed-fairy-phone/fairy_ev0.jpg";
  const struct {
    const char* source;
    const char* neighbour;  // what exiftool would make of the source's name, another camera's
    const char* picture;
  } cases[] = {
      {"%e_4.jpg", "tif_4.jpg", "out.tif"},
      {"%%e_4.jpg", "%tif_4.jpg", "out.tif"},
      {"%f.jpg", "", "out.tif"},
      {"%d.jpg", "", "out %d.tif"},
      {"%c.jpg", "", "%c.tif"},
      {"%e_1.jpg", "tif_1.jpg", "%e.tif"},
      {"nothere@x y.jpg", "", "@out x.tif"},
      {"a@@b.jpg", "", "a@@b x.tif"},
  };
  if (!panel().copyMetadataCheck->value()) clickOn(panel().copyMetadataCheck);
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const std::string folder = home + "/names" + std::to_string(n++) + "/";
    makeDirectories(folder);
    writeFile(folder + c.source, readFile(night));
    if (*c.neighbour) writeFile(folder + c.neighbour, readFile(phone));
    std::string source = folder + c.source;
    char* arguments[] = {const_cast<char*>("orxgui"), source.data()};
    app().openRoad->openCommandLineImages(2, arguments);
    ASSERT_EQ(app().images.size(), 1u);
    const std::string out = folder + c.picture;
    panel().saveImageAsOutput->value(out.c_str());
    app().saveRoad->saveAs();
    clickOn(panel().saveImageButton);
    const std::string said = "Saved \"" + out + "\".";
    EXPECT_TRUE(waitUntil(
        [&] { return orx::Progress::instance()->shownText().find("Saved") == 0; }, 60));
    EXPECT_EQ(drawnOtherwise(orx::Progress::instance()->shownText().c_str(), said, FL_HELVETICA,
                             10),
              "");
    EXPECT_EQ(output({"exiftool", "-s3", "-Model", out}), "DSC-RX100M6");
    EXPECT_TRUE(dialogs.texts.empty()) << dialogs.texts.front();
    dialogs.texts.clear();
    dialogs.choiceAnswers = {orx::Answer::discard};
    app().closeProject();
    settle();
  }
}

// A second save to the same name asks before it replaces the earlier picture, whether a
// click or a key started it, as long as the preference asks for it; a name agreed to in the
// chooser is not asked about again by the save that follows.
TEST_F(SavePanel, ASaveOverAnExistingFileAsksFirstWhenThePreferenceSaysSo) {
  openFrame();
  const std::string out = home + "/picture.tif";
  const std::string old = "the earlier picture";
  panel().saveImageAsOutput->value(out.c_str());
  app().saveRoad->saveAs();
  ASSERT_TRUE(panel().visible_r());
  OverwriteAnswers answers(app().saveRoad->overwriteDialog);
  const struct {
    const char* name;
    bool confirm;       // "Confirm overwriting of existing files"
    bool pressSpace;    // on the focused Save button; else the button is clicked
    bool cancel;        // the answer
    bool asked;
    bool written;
  } cases[] = {
      {"Save clicked, Cancel", true, false, true, true, false},
      {"Save clicked, Overwrite", true, false, false, true, true},
      {"space on the Save button, Cancel", true, true, true, true, false},
      {"space on the Save button, Overwrite", true, true, false, true, true},
      {"Save clicked, not confirming", false, false, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(out, old);
    app().parameters->setConfirmsOverwrite(c.confirm);
    answers.cancel = c.cancel;
    const int askedBefore = answers.asked;
    if (c.pressSpace) {
      Fl::focus(panel().saveImageButton);
      sendKey(app().windows->mainWindow, ' ', 0);
    } else {
      clickOn(panel().saveImageButton);
    }
    if (c.written) {
      EXPECT_TRUE(waitUntil([&] { return readFile(out) != old; }, 60));
    } else {
      settle();
    }
    EXPECT_EQ(answers.asked - askedBefore, c.asked ? 1 : 0);
    if (!c.written) {
      EXPECT_EQ(readFile(out), old);  // byte for byte
    }
    EXPECT_EQ(app().parameters->confirmsOverwrite(), c.confirm);
  }

  app().parameters->setConfirmsOverwrite(true);
  writeFile(out, old);
  auto names = std::make_unique<TypedNames>();
  names->names = {out};
  orx::FileChooser::instance()->setDialog(std::move(names));
  answers.cancel = false;
  const int askedBefore = answers.asked;
  clickOn(panel().saveBrowseButton);
  EXPECT_EQ(answers.asked - askedBefore, 1);
  clickOn(panel().saveImageButton);
  EXPECT_TRUE(waitUntil([&] { return readFile(out) != old; }, 60));
  EXPECT_EQ(answers.asked - askedBefore, 1);
  EXPECT_TRUE(dialogs.texts.empty());
}

// A save that cannot write says why, names the file once and leaves no "Saved" of an
// earlier save beside the progress bar.
TEST_F(SavePanel, AFailedSaveSaysWhyAndClearsTheStatusLine) {
  openFrame();
  const std::string saved = home + "/saved.tif";
  panel().saveImageAsOutput->value(saved.c_str());
  app().saveRoad->saveAs();
  clickOn(panel().saveImageButton);
  ASSERT_TRUE(waitUntil(
      [&] { return orx::Progress::instance()->shownText() == "Saved \"" + saved + "\"."; }, 60));
  const std::string missing = home + "/no such folder/out.tif";
  panel().saveImageAsOutput->value(missing.c_str());
  clickOn(panel().saveImageButton);
  ASSERT_TRUE(waitUntil([&] { return !dialogs.texts.empty(); }, 60));
  EXPECT_EQ(dialogs.texts, std::vector<std::string>{"Can't write to \"" + missing +
                                                    "\": its folder does not exist."});
  EXPECT_EQ(orx::Progress::instance()->shownText(), "");
}

// While the chooser asks for the first name, the panel already shows the compressions of
// the set's format, not those of the first page.
TEST_F(SavePanel, TheSetsCompressionsShowWhileTheFirstNameIsAsked) {
  OrxPreferencesWindow& prefs = *app().parameters->preferencesWindow;
  auto watch = std::make_unique<CompressionWatch>();
  CompressionWatch* seen = watch.get();
  seen->groups = prefs.compressionGroups;
  orx::FileChooser::instance()->setDialog(std::move(watch));
  OrxParameterSet& set = *app().parameters->currentParameterSet();
  const struct { const char* format; const char* box; } cases[] = {
      {"TIFF 16", "TIFF Image Compression"},
      {"JPEG", "JPEG Image Compression"},
      {"OpenEXR", "OpenEXR Image Compression"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    prefs.fileFormatChoice->value(0);  // the first page, RGBE's
    prefs.fileFormatChoice->do_callback();
    set.outputFormatChoice->value(orx::findMenuItemIndex(set.outputFormatChoice, c.format));
    panel().saveImageAsOutput->value("");
    seen->seen.clear();
    app().windows->saveButton->activate();
    clickOn(app().windows->saveButton);
    ASSERT_TRUE(panel().visible_r());
    EXPECT_EQ(seen->seen, std::vector<std::string>{c.box});
    clickOn(app().windows->hdriCreationButton);  // so that Save shows the panel anew
  }
}

// A name typed with the extension of the set's format keeps that format when the chooser's
// filter was left at another; the filter's own format still wins when it has the extension.
TEST_F(SavePanel, AnExtensionOfTheSetsFormatKeepsIt) {
  panel().saveImageAsOutput->value("/tmp/start.tif");
  app().saveRoad->saveAs();
  OrxParameterSet& set = *app().parameters->currentParameterSet();
  auto answers = std::make_unique<NameAndFilter>();
  NameAndFilter* chooser = answers.get();
  chooser->formats = set.outputFormatChoice;
  orx::FileChooser::instance()->setDialog(std::move(answers));
  const struct {
    const char* setFormat;
    const char* filter;
    const char* name;
    const char* format;
  } cases[] = {
      {"TIFF 16", "JPEG", "a.tif", "TIFF 16"},
      {"TIFF FP", "PNG 8", "a.tiff", "TIFF FP"},
      {"PNG 16", "JPEG", "a.png", "PNG 16"},
      {"TIFF 16", "TIFF 8", "a.tif", "TIFF 8"},
      {"JPEG", "PNG 16", "a.tif", "TIFF 16"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.setFormat) + " " + c.filter + " " + c.name);
    set.outputFormatChoice->value(orx::findMenuItemIndex(set.outputFormatChoice, c.setFormat));
    chooser->answers = {{home + "/" + c.name, c.filter}};
    clickOn(panel().saveBrowseButton);
    EXPECT_EQ(panel().saveImageAsOutput->value(), home + "/" + c.name);
    EXPECT_STREQ(set.outputFormatChoice->text(), c.format);
  }
  EXPECT_TRUE(dialogs.texts.empty());
}

// The compression box's label stands above it: a shorter label that replaces a longer one
// leaves nothing of the longer one on the screen.
TEST_F(SavePanel, ANewCompressionBoxLeavesNoMarkOfTheOldLabel) {
  OrxParameterSet& set = *app().parameters->currentParameterSet();
  set.outputFormatChoice->value(orx::findMenuItemIndex(set.outputFormatChoice, "OpenEXR"));
  panel().saveImageAsOutput->value((home + "/a.exr").c_str());
  app().saveRoad->saveAs();
  auto names = std::make_unique<TypedNames>();
  TypedNames* typed = names.get();
  orx::FileChooser::instance()->setDialog(std::move(names));
  const Fl_Widget* slot = panel().compressionSlot;
  for (const char* name : {"b.jpg", "c.exr", "d.tif", "e.ppm", "f.hdr"}) {
    SCOPED_TRACE(name);
    typed->names = {home + "/" + name};
    clickOn(panel().saveBrowseButton);
    // The labels' band above the box, as the change left it and as a full redraw makes it.
    const std::vector<unsigned char> left = shownPixels(slot->x(), slot->y() - 20, slot->w(), 20);
    app().windows->mainWindow->redraw();
    EXPECT_EQ(left, shownPixels(slot->x(), slot->y() - 20, slot->w(), 20));
  }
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
    pickEachFilter(dialog, [&](int, const std::string& label) {
      shown.insert(label);
      const auto filter = filters.find(label);
      if (filter == filters.end()) {
        ADD_FAILURE() << "a filter reads " << label;
      } else {
        EXPECT_EQ(listedFiles(dialog), namesOfExtensions(filter->second)) << label;
      }
    });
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
// each letter got the folder put in front of it. The keys come the moment the dialog is
// shown: until it had listed its folder the window, not the name field, held the focus and
// took them, so they were lost.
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
      XSync(fl_display, False);
      // Enter closes the dialog once the keys have reached its name field.
      if (!waitUntil([&] { return !dialog->shown(); }, 30)) {
        ADD_FAILURE() << "the dialog is still up, its name field reading \""
                      << findIn<Fl_File_Input>(dialog)->value() << '"';
        queueKey(dialog, XK_Escape);
      }
      whenChooserIsUp([](Fl_Window* again) {
        ADD_FAILURE() << "the dialog came back";
        queueKey(again, XK_Escape);
      });
    });
    clickOn(panel().saveBrowseButton);
    whenChooserIsUp(nullptr);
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
