// The open roads of the application under Xvfb: the device a file picks, the embedded
// profile of the first image, images from the command line and from a drop, and closing
// them again.
#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"
#include "app/OrxOpenRoad.h"
#include "app/OrxParameterSets.h"
#include "app/OrxSaveRoad.h"

#include <FL/Fl.H>
#include <FL/Fl_File_Browser.H>
#include <FL/Fl_File_Input.H>
#include <FL/Fl_Menu_Item.H>
#include <gtest/gtest.h>
#include <vigra/impex.hxx>
#include <vigra/stdimage.hxx>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "app/OrxPreferencesWindow.h"
#include "app/mainMenu.h"
#include "app/preferenceValues.h"
#include "base/paths.h"
#include "base/standInLog.h"
#include "image/colour/iccProfiles.h"
#include "image/loaders/imageHandlers.h"
#include "image/model/ImageData.h"
#include "image/model/OrxSharedImage.h"
#include "modules/ORXAlignerUI.h"
#include "modules/ORXExposerUI.h"
#include "modules/Orx_Expose_Layer.h"
#include "modules/Orx_TripodAlignment_Layer.h"
#include "modules/TripodAlignmentUI.h"
#include "modules/averageBlendingUI.h"
#include "projects/OrxProjectBrowser.h"
#include "projects/OrxProjectManager.h"
#include "projects/imageMetadata.h"
#include "tests/app/ParameterFixture.h"
#include "tests/image/imageTestFixture.h"
#include "tests/projects/projectsFixture.h"
#include "tests/scopedGlobals.h"
#include "toolkit/FileChooser.h"
#include "toolkit/backgroundTask.h"
#include "toolkit/JoinedMinimizeWindow.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Input_Slider.h"
#include "toolkit/Orx_Light_Button.h"
#include "toolkit/OrxWidgetBrowser.h"
#include "toolkit/Orx_Light_Button.h"
#include "toolkit/Orx_Output.h"
#include "toolkit/Orx_Toggle_Button.h"
#include "toolkit/Orx_Text_Display.h"
#include "toolkit/OrxInfoBox.h"
#include "toolkit/fontForText.h"
#include "app/savePanelUI.h"
#include "modules/separationBlendingUI.h"
#include "views/OrxImageNavigator.h"
#include "views/OrxImageScroll.h"
#include "views/OrxWhiteBalanceTool.h"
#include "views/Preview.h"
#include "views/navigatorUI.h"

#include <X11/keysym.h>  // last: its names are macros

extern char** environ;

using namespace orx;
using namespace orxtest;

namespace {

std::vector<unsigned char> bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs a program found on PATH with `arguments` (the program first), its output dropped;
// the exit status, -1 when it could not run.
int run(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (failed || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A profile with the creation time and the profile ID blanked, which differ between two
// serialisations of one built-in profile.
std::vector<unsigned char> withoutDate(std::vector<unsigned char> bytes) {
  if (bytes.size() >= 100) {
    std::fill(bytes.begin() + 24, bytes.begin() + 36, 0);
    std::fill(bytes.begin() + 84, bytes.begin() + 100, 0);
  }
  return bytes;
}

std::vector<unsigned char> serialized(const Profile& profile) {
  std::vector<unsigned char> bytes;
  serializeProfile(profile.get(), bytes);
  return withoutDate(bytes);
}

// The application shown, with a raw decoder first on PATH that notes each run and then
// runs the real one.
class OpenImages : public ParameterApp {
 protected:
  void SetUp() override {
    ParameterApp::SetUp();
    folder = home + "/photos";
    std::filesystem::create_directories(folder);
    const std::string script = home + "/bin/dcraw";
    std::filesystem::create_directories(home + "/bin");
    std::ofstream(script) << "#!/bin/sh\necho run >> '" << home << "/dcraw-runs'\n"
                          << "exec /usr/bin/dcraw \"$@\"\n";
    chmod(script.c_str(), 0755);
    oldPath = getenv("PATH");
    setenv("PATH", (home + "/bin:" + oldPath).c_str(), 1);
    start(true);
  }
  void TearDown() override {
    ParameterApp::TearDown();
    setenv("PATH", oldPath.c_str(), 1);
  }

  int decoderRuns() {
    std::ifstream in(home + "/dcraw-runs");
    int runs = 0;
    for (std::string line; std::getline(in, line);) ++runs;
    std::filesystem::remove(home + "/dcraw-runs");
    return runs;
  }
  std::string photo(const std::string& name, const std::string& source) {
    const std::string path = folder + "/" + name;
    std::filesystem::copy_file(testData(source), path,
                               std::filesystem::copy_options::overwrite_existing);
    return path;
  }
  std::string currentSet() {
    return window().parameterSetItems.label(window().parameterSetChoice->value());
  }
  bool menuActive(MainMenuEntry entry) { return mainMenu[entry].active() != 0; }
  // Each part of the Navigator and the Tools window that the no-images state sets, and
  // whether it now stands as for loaded images.
  void expectImageViews(bool loaded) {
    navigatorUI& views = *app().windows->navigator;
    Preview& preview = *views.preview;
    const std::pair<const char*, bool> parts[] = {
        {"navigator unlabelled", !views.navigator->label()},
        {"navigator", views.navigator->active() != 0},
        {"navigator group", views.navigatorGroup->active() != 0},
        {"preview unlabelled", !preview.scroll->label()},
        {"preview", preview.scroll->active() != 0},
        {"thumbnail", preview.thumbnail->active() && preview.thumbnail->showViewRect},
        {"zoom row", preview.zoomGroup->active() != 0},
        {"read-out row", preview.readoutGroup->active() != 0},
        {"picker button", app().windows->whiteBalanceTool->pickerButton->active_r() != 0},
        {"balance settings", app().windows->whiteBalanceTool->settingsGroup->active_r() != 0},
    };
    for (const auto& [part, shown] : parts) EXPECT_EQ(shown, loaded) << part;
  }

  std::string folder;
  std::string oldPath;
};

// Frames 2 EV apart that all carry the same exposure in their Exif, as frames given one
// camera's tags afterwards do, opened brightest first: the panels list them darkest first by
// what they show, and Auto exposure finds the 2 EV steps.
TEST_F(OpenImages, FramesOfOneExifExposureAreListedByBrightnessAndEstimatedByTheirSteps) {
  // A grey ramp of linear light from 2^-12 to 2^1 across the frame, written through the
  // gamma 2.2 that the generic TIFF device reads back.
  const std::vector<std::pair<const char*, double>> frames = {
      {"a.tif", 4.0}, {"b.tif", 2.0}, {"c.tif", 0.0}};  // name, EV
  std::vector<std::string> paths = {"orxgui"};
  for (const auto& [name, ev] : frames) {
    vigra::BRGBImage frame(256, 32);
    for (int x = 0; x < frame.width(); ++x) {
      const double light = std::exp2(-12.0 + 13.0 * (x + 0.5) / frame.width() + ev);
      const auto v = static_cast<unsigned char>(
          std::lround(255.0 * std::pow(std::min(light, 1.0), 1.0 / 2.2)));
      for (int y = 0; y < frame.height(); ++y) frame(x, y) = vigra::RGBValue<unsigned char>(v);
    }
    paths.push_back(folder + "/" + name);
    vigra::exportImage(vigra::srcImageRange(frame), vigra::ImageExportInfo(paths.back().c_str()));
    ASSERT_EQ(run({"exiftool", "-q", "-ExposureTime=1/30", "-FNumber=4", "-ISO=100",
                   "-overwrite_original", paths.back()}),
              0);
  }
  std::vector<char*> arguments;
  for (std::string& p : paths) arguments.push_back(p.data());
  app().openRoad->openCommandLineImages(int(arguments.size()), arguments.data());
  quiet();
  averageBlendingUI& average = *app().windows->exposer->average();
  ASSERT_EQ(average.rowCount(), 3);
  const char* darkestFirst[] = {"c.tif", "b.tif", "a.tif"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(average.row(i)->image.data->lightValue, average.row(0)->image.data->lightValue);
    EXPECT_EQ(average.row(i)->image.fileName(), folder + "/" + darkestFirst[i]);
  }
  // Each frame 2 EV brighter than the one above it: its values sit 2 EV lower on the scale.
  for (int i = 1; i < 3; ++i)
    EXPECT_NEAR(average.row(i - 1)->relativeEv(1) - average.row(i)->relativeEv(1), 2.0, 0.05)
        << i;
}

TEST_F(OpenImages, TheDeviceFollowsTheFilterOrTheFileItself) {
  const std::string jpeg = photo("photo.jpg", "bracketed-night-aeb-tiny/DSC08201.JPG");
  const std::string tif = photo("photo.TIF", "bracketed-night-aeb-tiny/DSC08201.JPG");
  const std::string raw = photo("shot.xyz", "raw/IMG_5952.CR2");
  const std::string plain = photo("noextension", "bracketed-night-aeb-tiny/DSC08201.JPG");
  const std::vector<InputDevice> devices = app().openRoad->collectInputDevices();
  const int all = int(devices.size());
  const struct {
    std::string path;
    int filter;
    const char* set;
    ImageFormatHandler handler;
    int decoderRuns;
  } cases[] = {
      {tif, all, "Generic TIFF", fileImageHandler, 0},
      {jpeg, all, "Generic JPEG", fileImageHandler, 1},
      {raw, all, "Generic DCRAW", rawImageHandler, 1},
      {plain, all, "Generic OpenEXR", fileImageHandler, 1},  // the current set stays
      {jpeg, 2, "Generic DCRAW", rawImageHandler, 0},
      {raw, 0, "Generic JPEG", fileImageHandler, 0},
  };
  const ImageFormatHandler installed = OrxSharedImage::firstHandler();
  for (const auto& c : cases) {
    select(4);
    const ImageFormatHandler loader = app().openRoad->selectInputDevice(devices, c.filter, c.path);
    EXPECT_EQ(currentSet(), c.set) << c.path << " " << c.filter;
    EXPECT_EQ(loader, c.handler) << c.path;
    // The loader is the open's argument; the process-wide list stays.
    EXPECT_EQ(OrxSharedImage::firstHandler(), installed) << c.path;
    EXPECT_EQ(decoderRuns(), c.decoderRuns) << c.path;
  }

  // Without "Generic TIFF" the extension search goes on, and nothing lists ".TIF" then.
  select(1);
  app().parameters->deleteParameterSet();
  select(2);
  app().openRoad->selectInputDevice(app().openRoad->collectInputDevices(), all, tif);
  EXPECT_EQ(currentSet(), "Generic RGBE");
  EXPECT_EQ(decoderRuns(), 1);
}

// Frames whose first file has no raw extension decode while the raw decoder looks at that
// file, side by side. They stand when it does not take the file; when it does, they are
// dropped without a word and the raw device takes the files, as it would have at once.
class OpenBesideTheRawDecoder : public OpenImages {
 protected:
  const ScopedWorkerCount workers{8};

  // Opens `files` from the command line; expects the set `set`, the messages that contain
  // `said` (none when null), one for each file, and `runs` runs of the raw decoder.
  void expectOpen(std::vector<std::string> files, const char* set, const char* said, int runs) {
    select(4);
    decoderRuns();
    std::vector<std::string> arguments = {"orxgui"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    app().openRoad->openCommandLineImages(int(argv.size()), argv.data());
    quiet();
    EXPECT_EQ(currentSet(), set);
    EXPECT_EQ(dialogs.texts.size(), said ? files.size() : 0);
    if (said) {
      for (const std::string& text : dialogs.texts)
        EXPECT_NE(text.find(said), std::string::npos) << text;
    }
    EXPECT_EQ(app().images.size(), said ? 0 : files.size());
    for (std::size_t i = 0; i < app().images.size() && i < files.size(); ++i)
      EXPECT_EQ(app().images[i].fileName(), files[i]);
    EXPECT_EQ(decoderRuns(), runs);
  }
};

TEST_F(OpenBesideTheRawDecoder, JpegFramesStandAfterOneIdentification) {
  expectOpen({photo("a.jpg", "bracketed-night-aeb-tiny/DSC08201.JPG"),
              photo("b.jpg", "bracketed-night-aeb-tiny/DSC08202.JPG")},
             "Generic JPEG", nullptr, 1);
}

// The raw decoder identifies the first file, so the raw device is chosen, whose loader
// takes raw extensions only: each file is refused by it, and by nothing else.
TEST_F(OpenBesideTheRawDecoder, RawFramesWithoutARawExtensionGoToTheRawDevice) {
  expectOpen({photo("a.xyz", "raw/IMG_5952.CR2"), photo("b.xyz", "raw/IMG_5952.CR2")},
             "Generic DCRAW", "does not have the extension of a camera raw file", 1);
}

TEST_F(OpenImages, TheEmbeddedProfileOrTheOneTheExifColourSpaceNames) {
  const std::string adobe = testData("icc/icc-profiles-free/compatibleWithAdobeRGB1998.icc");
  const std::string embedded = folder + "/embedded.jpg";
  ASSERT_EQ(run({"convert", "-size", "16x16", "xc:gray", "-profile", adobe, embedded}), 0);
  // A relative name that starts with '-' would read as an option.
  const std::string dashed = folder + "/-interop.jpg";
  ASSERT_EQ(run({"convert", "-size", "16x16", "xc:gray", dashed}), 0);
  ASSERT_EQ(run({"exiftool", "-q", "-overwrite_original", "-ColorSpace#=65535",
                 "-InteropIndex=R03", "--", dashed}),
            0);
  const std::string srgb = folder + "/srgb.jpg";
  ASSERT_EQ(run({"convert", "-size", "16x16", "xc:gray", srgb}), 0);
  ASSERT_EQ(run({"exiftool", "-q", "-overwrite_original", "-ColorSpace#=1", srgb}), 0);
  const std::string other = folder + "/other.jpg";
  ASSERT_EQ(run({"convert", "-size", "16x16", "xc:gray", other}), 0);
  ASSERT_EQ(run({"exiftool", "-q", "-overwrite_original", "-ColorSpace#=65535",
                 "-InteropIndex=R98", other}),
            0);

  const std::string cwd = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  app().openRoad->readEmbeddedProfile("-interop.jpg");
  std::filesystem::current_path(cwd);
  EXPECT_EQ(withoutDate(app().embeddedProfileBytes), serialized(createAdobeRgbProfile()));

  app().openRoad->readEmbeddedProfile(embedded);
  EXPECT_EQ(app().embeddedProfileBytes, bytesOf(adobe));
  app().openRoad->readEmbeddedProfile(srgb);
  EXPECT_EQ(withoutDate(app().embeddedProfileBytes), serialized(createSrgbProfile()));
  app().openRoad->readEmbeddedProfile(other);
  EXPECT_TRUE(app().embeddedProfileBytes.empty());
  app().openRoad->readEmbeddedProfile(folder + "/missing.jpg");
  EXPECT_TRUE(app().embeddedProfileBytes.empty());
  // Nothing is left behind in the shared folders.
  EXPECT_FALSE(std::filesystem::exists(preferencesDirectory() + "/temp.icc"));
}

// Files whose header leaves it open go to exiftool, for the profile itself or the Exif colour
// space. The program's spare exiftool reads them when it is free, with nothing started, and
// what a new exiftool finds it finds too; each read leaves its staging folder behind it.
TEST_F(OpenImages, ExiftoolReadsWhatTheHeaderLeavesOpenInTheSpareWhenItIsFree) {
  struct EndSpare {
    ~EndSpare() { orx::endSpareExiftool(); }
  } endSpare;
  const std::string adobe = testData("icc/icc-profiles-free/compatibleWithAdobeRGB1998.icc");
  const std::string profiled = folder + "/profiled.tif", srgb = folder + "/srgb.tif",
                    interop = folder + "/interop.tif", bare = folder + "/bare.jpg";
  ASSERT_EQ(run({"convert", "-size", "16x16", "xc:gray", "-profile", adobe, profiled}), 0);
  for (const std::string& file : {srgb, interop, bare})
    ASSERT_EQ(run({"convert", "-size", "16x16", "xc:gray", file}), 0);
  ASSERT_EQ(run({"exiftool", "-q", "-overwrite_original", "-ColorSpace#=1", srgb}), 0);
  ASSERT_EQ(run({"exiftool", "-q", "-overwrite_original", "-ColorSpace#=65535",
                 "-InteropIndex=R03", interop}),
            0);
  ExiftoolCounter counter;
  counter.install();
  const std::string temporary = home + "/staging";
  std::filesystem::create_directory(temporary);
  const ScopedEnvironment temporaryFolder("TMPDIR", temporary.c_str());
  for (const bool spare : {false, true}) {
    SCOPED_TRACE(spare ? "the spare exiftool" : "a new exiftool");
    if (spare) orx::startSpareExiftool();
    app().openRoad->readEmbeddedProfile(profiled);
    EXPECT_EQ(app().embeddedProfileBytes, bytesOf(adobe));
    app().openRoad->readEmbeddedProfile(srgb);
    EXPECT_EQ(withoutDate(app().embeddedProfileBytes), serialized(createSrgbProfile()));
    app().openRoad->readEmbeddedProfile(interop);
    EXPECT_EQ(withoutDate(app().embeddedProfileBytes), serialized(createAdobeRgbProfile()));
    app().openRoad->readEmbeddedProfile(bare);
    EXPECT_TRUE(app().embeddedProfileBytes.empty());
    EXPECT_EQ(counter.runs(), spare ? 5 : 4);  // the spare's own start after the 4 before
    EXPECT_TRUE(std::filesystem::is_empty(temporary));
  }
}

// With no exiftool on PATH the program's spare exiftool does not start. The first open of
// images says so once it is done, with the reason and what is lost without exiftool; the
// next opens say nothing more.
TEST_F(OpenImages, WithoutExiftoolTheFirstOpenSaysSoOnce) {
  struct EndSpare {
    ~EndSpare() { orx::endSpareExiftool(); }
  } endSpare;
  const ScopedEnvironment withoutExiftool("PATH", (home + "/bin").c_str());  // the raw decoder
  orx::startSpareExiftool();
  const std::string told =
      "exiftool could not be started: No such file or directory.\nWithout exiftool, the "
      "exposures cannot be determined from the images' Exif data, \"Create many\" cannot group "
      "the images by their capture time, and \"Copy metadata\" copies nothing into saved "
      "images. Kelvanta looks for exiftool on the program search path (PATH).";
  std::vector<std::string> frames;
  for (const char* name : {"DSC08201.JPG", "DSC08202.JPG", "DSC08203.JPG"})
    frames.push_back(testData(std::string("bracketed-night-aeb-tiny/") + name));
  char* arguments[] = {const_cast<char*>("orxgui"), frames[0].data(), frames[1].data()};
  app().openRoad->openCommandLineImages(3, arguments);
  ASSERT_EQ(app().images.size(), 2u);
  EXPECT_EQ(dialogs.texts, std::vector<std::string>{told});
  arguments[1] = frames[2].data();
  app().openRoad->openCommandLineImages(2, arguments);
  ASSERT_EQ(app().images.size(), 3u);
  EXPECT_EQ(dialogs.texts, std::vector<std::string>{told});
}

TEST_F(OpenImages, CommandLineImagesOpenInTheEditorAndCloseActiveClosesThem) {
  const std::string a = testData("bracketed-night-aeb-tiny/DSC08201.JPG");
  const std::string b = testData("bracketed-night-aeb-tiny/DSC08202.JPG");
  char* arguments[] = {const_cast<char*>("orxgui"), const_cast<char*>(a.c_str()),
                       const_cast<char*>(b.c_str())};
  standInLog().clear();
  app().openRoad->openCommandLineImages(3, arguments);
  ASSERT_TRUE(app().windows->editorShown());
  ASSERT_EQ(app().images.size(), 2u);
  EXPECT_STREQ(app().windows->mainWindow->label(), "DSC08201---DSC08202 - Kelvanta Studio");
  EXPECT_EQ(currentSet(), "Generic JPEG");
  EXPECT_NEAR(app().images[1].data->lightValue, 2.3, 0.05);
  for (MainMenuEntry e : {menuIncludeAll, menuExcludeAll, menuImagesSelectAll, menuOrientation,
                          menuSaveAs, menuSaveActive, menuCloseActive})
    EXPECT_TRUE(menuActive(e)) << e;
  EXPECT_TRUE(app().windows->toneMappingButton->active());
  EXPECT_TRUE(app().windows->saveButton->active());
  EXPECT_EQ(app().windows->exposer->imageCount(), 2);
  expectImageViews(true);

  app().openRoad->changeOrientation(0);
  app().openRoad->changeOrientation(3);
  EXPECT_EQ(app().images[0].data->orientation, 5);  // 1, turned to 6, flipped to 5

  const std::string metadata =
      app().windows->projectManager->currentBrowser().tab().directoryOrDefault() + "/" + metadataFileName(a);
  EXPECT_TRUE(std::filesystem::exists(metadata));
  dialogs.choiceAnswers = {orx::Answer::discard};  // discard the changes
  sendKey(app().windows->mainWindow, 'w', controlMask | 1u /* shift */);
  ASSERT_TRUE(waitUntil([&] { return !app().windows->editorShown(); }));
  EXPECT_TRUE(app().images.empty());
  EXPECT_FALSE(std::filesystem::exists(metadata));
  EXPECT_STREQ(app().windows->mainWindow->label(), "Kelvanta Studio");
  for (MainMenuEntry e : {menuIncludeAll, menuExcludeAll, menuImagesSelectAll, menuOrientation,
                          menuSaveAs, menuCloseSelected})
    EXPECT_FALSE(menuActive(e)) << e;
  EXPECT_FALSE(app().windows->toneMappingButton->active());
  EXPECT_FALSE(app().windows->saveButton->active());
  expectImageViews(false);
  EXPECT_STREQ(app().windows->navigator->navigator->label(), "No images loaded.");
  EXPECT_FALSE(app().windows->navigator->preview->visible());
}

// Opening images is no change to ask about at the close; a change that a project would store
// (here the white balance) is.
TEST_F(OpenImages, OnlyAChangeAfterTheOpenIsAskedAboutAtTheClose) {
  const std::string a = testData("bracketed-night-aeb-tiny/DSC08201.JPG");
  const std::string b = testData("bracketed-night-aeb-tiny/DSC08202.JPG");
  char* arguments[] = {const_cast<char*>("orxgui"), const_cast<char*>(a.c_str()),
                       const_cast<char*>(b.c_str())};
  const std::size_t asked = dialogs.texts.size();
  for (bool changed : {false, true}) {
    SCOPED_TRACE(changed);
    app().openRoad->openCommandLineImages(3, arguments);
    ASSERT_EQ(app().images.size(), 2u);
    ASSERT_TRUE(waitUntil([] { return taskState == taskIdle; }, 60));
    settle();
    if (changed) app().windows->whiteBalanceTool->redSlider->input->value(0.5);
    dialogs.choiceAnswers = {orx::Answer::discard};  // discard the changes
    EXPECT_TRUE(app().closeActiveProject());
    EXPECT_EQ(dialogs.texts.size(), asked + (changed ? 1 : 0));
    EXPECT_TRUE(app().images.empty());
  }
}

// A backslash is an ordinary character of a Linux file name: the file opens under its own name.
TEST_F(OpenImages, ACommandLineNameWithABackslashOpensThatFile) {
  std::filesystem::create_directories(folder);
  const std::string file = folder + "/back\\slash.jpg";
  std::filesystem::copy_file(testData("bracketed-night-aeb-tiny/DSC08201.JPG"), file);
  char* arguments[] = {const_cast<char*>("orxgui"), const_cast<char*>(file.c_str())};
  app().openRoad->openCommandLineImages(2, arguments);
  ASSERT_EQ(app().images.size(), 1u);
  EXPECT_EQ(app().images[0].fileName(), file);
}

TEST_F(OpenImages, ClosingAProjectPutsThePanelsBackToTheirDefaults) {
  const std::string a = testData("bracketed-night-aeb-tiny/DSC08201.JPG");
  char* arguments[] = {const_cast<char*>("orxgui"), const_cast<char*>(a.c_str())};
  app().openRoad->openCommandLineImages(2, arguments);
  ASSERT_EQ(app().images.size(), 1u);
  app().windows->savePanel->saveImageAsOutput->value("/somewhere/result.jpg");
  app().windows->exposer->separation()->separationMaskButton->value(1);
  app().windows->navigator->showPreview();
  app().closeProject();
  EXPECT_TRUE(app().images.empty());
  EXPECT_STREQ(app().windows->savePanel->saveImageAsOutput->value(), "");
  EXPECT_FALSE(app().windows->exposer->separation()->separationMask());
  EXPECT_FALSE(app().windows->navigator->preview->visible());
  EXPECT_TRUE(app().windows->navigator->navigatorGroup->visible());
  EXPECT_FALSE(app().windows->editorShown());
}

// Frames of a tripod series opened together and aligned from the alignment module: they line
// up as taken (shift 0, 0), a shift left from earlier is replaced, and the histograms count
// every pixel of the 1024 x 768 frames again.
TEST_F(OpenImages, TripodFramesAlignFromTheAlignmentModule) {
  std::vector<std::string> paths = {"orxgui"};
  for (const char* name : {"window_ev0.jpg", "window_ev-2.jpg", "window_ev+2.jpg"})
    paths.push_back(testData(std::string("bracketed-window-tripod/") + name));
  std::vector<char*> arguments;
  for (std::string& path : paths) arguments.push_back(path.data());
  app().openRoad->openCommandLineImages(int(arguments.size()), arguments.data());
  ASSERT_EQ(app().images.size(), 3u);
  Fl_Window* window = app().windows->mainWindow;
  Fl_Widget* module = app().windows->alignmentButton;
  click(window, module->x() + module->w() / 2, module->y() + module->h() / 2);
  ASSERT_TRUE(waitUntil([&] { return app().windows->aligner->visible() != 0; }));
  TripodAlignmentUI* tripod = app().windows->aligner->tripod();
  ASSERT_EQ(tripod->rowCount(), 3);
  EXPECT_EQ(tripod->row(0)->image.fileName(), paths[2]);  // the darkest frame leads
  orx::Image& last = tripod->row(2)->image;
  last.data->tripodShiftX = 9;
  app().windows->aligner->showShifts();
  for (const orx::Image& image : app().images) image.data->histograms[1].Fill(0.0, 1000);

  Fl_Widget* align = tripod->alignButton;
  click(window, align->x() + align->w() / 2, align->y() + align->h() / 2);
  ASSERT_TRUE(waitUntil([&] { return last.data->tripodShiftX == 0; }));
  for (int i = 0; i < 3; ++i) {
    const ImageData& data = *tripod->row(i)->image.data;
    EXPECT_EQ(data.tripodShiftY, 0) << i;
    EXPECT_EQ(tripod->row(i)->horizontal->input->value(), 0) << i;
    EXPECT_EQ(data.histograms[1].Integral(0, 4096), 1024.0 * 768.0) << i;
  }
}

TEST_F(OpenImages, ADroppedUriListWithABlankInANameOpensIt) {
  const std::string spaced = photo("night shot.jpg", "bracketed-night-aeb-tiny/DSC08203.JPG");
  app().windows->showEditor();
  settle();
  OrxWidgetBrowser* list = app().windows->exposer->average()->layerList();
  const std::string uris = "file://" + folder + "/night%20shot.jpg\r\n";
  Fl_Window* window = app().windows->mainWindow;
  Fl::e_x = list->x() + 20;
  Fl::e_y = list->y() + 20;
  Fl::e_x_root = window->x() + Fl::e_x;
  Fl::e_y_root = window->y() + Fl::e_y;
  Fl::handle(FL_DND_ENTER, window);
  Fl::handle(FL_DND_DRAG, window);
  Fl::handle(FL_DND_RELEASE, window);
  Fl::e_text = const_cast<char*>(uris.c_str());
  Fl::e_length = int(uris.size());
  ASSERT_EQ(Fl::belowmouse(), list);
  list->handle(FL_PASTE);
  ASSERT_EQ(app().images.size(), 1u);
  EXPECT_EQ(app().images[0].fileName(), spaced);
  EXPECT_STREQ(app().windows->mainWindow->label(), "night shot - Kelvanta Studio");
}

TEST_F(OpenImages, ATruncatedJpegIsReportedAndNothingOpens) {
  const std::vector<unsigned char> whole = bytesOf(testData("bracketed-night-aeb-tiny/DSC08201.JPG"));
  const std::string cut = folder + "/cut.jpg";
  // Cut in its Exif block and in its scan data, which starts at byte 100351.
  for (std::size_t length : {std::size_t(2000), std::size_t(107000)}) {
    SCOPED_TRACE(length);
    dialogs.texts.clear();
    std::ofstream(cut, std::ios::binary)
        .write(reinterpret_cast<const char*>(whole.data()), std::streamsize(length));
    char* arguments[] = {const_cast<char*>("orxgui"), const_cast<char*>(cut.c_str())};
    app().openRoad->openCommandLineImages(2, arguments);
    ASSERT_EQ(dialogs.texts.size(), 1u);
    EXPECT_EQ(dialogs.texts[0], cut + "\n\"" + cut +
                                   "\" is truncated or damaged: its JPEG data stops before the "
                                   "end-of-image marker.");
    EXPECT_TRUE(app().images.empty());
    EXPECT_FALSE(menuActive(menuOrientation));
    EXPECT_STREQ(app().windows->mainWindow->label(), "Kelvanta Studio");
    EXPECT_TRUE(app().windows->mainWindow->shown());
    expectImageViews(false);
  }
}

// Both toolbar rows' Open buttons run the open road: the chooser is asked for images and
// the one it answers opens in the editor.
TEST_F(OpenImages, TheToolbarOpenButtonsOpenTheChosenImages) {
  struct PickOne : FileChooserDialog {
    explicit PickOne(std::vector<FileChooserRequest>* r, std::string p)
        : requests(r), path(std::move(p)) {}
    FileChooserAnswer show(const FileChooserRequest& request) override {
      requests->push_back(request);
      FileChooserAnswer answer;
      answer.result = orx::FileChoice::chosen;
      answer.paths = {path};
      answer.filterIndex = request.filterIndex;
      return answer;
    }
    std::vector<FileChooserRequest>* requests;
    std::string path;
  };
  const std::string a = photo("a.jpg", "bracketed-night-aeb-tiny/DSC08201.JPG");
  std::vector<FileChooserRequest> requests;
  FileChooser::instance()->setDialog(std::make_unique<PickOne>(&requests, a));
  OrxMainWindow& w = *app().windows;
  w.showEditor();
  settle();
  Fl_Window* window = w.mainWindow;
  click(window, w.openButton->x() + w.openButton->w() / 2,
        w.openButton->y() + w.openButton->h() / 2);
  ASSERT_TRUE(waitUntil([&] { return app().images.size() == 1; }));
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].title, "Open Images");
  EXPECT_EQ(requests[0].type, 2);  // several files
  EXPECT_EQ(app().images[0].fileName(), a);
  EXPECT_STREQ(window->label(), "a - Kelvanta Studio");

  app().closeProject();
  w.showEditor();
  w.standardToolbarRow->hide();  // as the row toggle leaves it
  w.profilingToolbarRow->show();
  settle();
  Fl_Widget* second = w.profilingToolbarRow->child(1);
  ASSERT_STREQ(second->label(), "Open");
  click(window, second->x() + second->w() / 2, second->y() + second->h() / 2);
  ASSERT_TRUE(waitUntil([&] { return app().images.size() == 1; }));
  EXPECT_EQ(requests.size(), 2u);
  FileChooser::instance()->setDialog(nullptr);
}

// On a first start in a HOME without a documents folder, "Open Images" starts in HOME, the
// nearest folder of the stored one that exists: in the missing folder its list was empty,
// without a "../" to climb out of it.
TEST_F(OpenImages, TheChooserStartsInTheNearestFolderThatExists) {
  ASSERT_EQ(getText(*app().preferences, "input_file_chooser_dir_", ""), home + "/Documents");
  ASSERT_FALSE(isDirectory(home + "/Documents"));
  std::string shown;
  std::set<std::string> listed;
  whenChooserIsUp([&](Fl_Window* dialog) {
    shown = findIn<Fl_File_Input>(dialog)->value();
    const Fl_File_Browser* list = findIn<Fl_File_Browser>(dialog);
    for (int i = 1; i <= list->size(); ++i) listed.insert(list->text(i));
    queueKey(dialog, XK_Escape);
  });
  app().windows->showEditor();
  settle();
  click(app().windows->openButton);
  if (!shown.empty() && shown.back() == '/') shown.pop_back();
  EXPECT_EQ(shown, home);  // the name field shows the folder listed
  EXPECT_EQ(listed.count("../"), 1u);
  EXPECT_EQ(listed.count("photos/"), 1u);
  EXPECT_TRUE(app().images.empty());  // cancelled
}

// Every filter of "Open Images" lists the files of its extensions, in either case, under
// the description the user reads. The chooser took its pattern from the description, so
// "Generic JPEG (*.jpg;*.jpeg)" showed none of five .jpg files; only "All Files" listed
// them.
TEST_F(OpenImages, EachOpenFilterListsTheFilesOfItsExtensionsInEitherCase) {
  const std::vector<std::string> raw = {"3fr", "arw", "crw", "cr2", "cs1", "dcr", "dng", "erf",
                                        "iiq", "k25", "kdc", "mef", "mrw", "nef", "nrw", "orf",
                                        "pef", "raf", "raw", "rw2", "rwl", "srf", "sr2", "srw"};
  std::vector<std::string> images = {"jpg", "jpeg", "tif", "tiff", "hdr", "rgbe", "exr"};
  images.insert(images.end(), raw.begin(), raw.end());
  std::vector<std::string> every = images;
  every.insert(every.end(), {"png", "txt"});
  writeFilesOfExtensions(folder, every);
  app().preferences->set("input_file_chooser_dir_", folder.c_str());
  const struct {
    const char* label;
    bool cut;  // a description longer than the list's width ends in "...)"
    std::vector<std::string> extensions;
  } filters[] = {
      {"Generic JPEG (*.jpg;*.jpeg)", false, {"jpg", "jpeg"}},
      {"Generic TIFF (*.tif;*.tiff)", false, {"tif", "tiff"}},
      {"Generic DCRAW (*.3fr;*.arw;", true, raw},  // without .tif: raw .tif files are off
      {"Generic RGBE (*.hdr;*.rgbe)", false, {"hdr", "rgbe"}},
      {"Generic OpenEXR (*.exr)", false, {"exr"}},
      {"All (*.jpg;*.jpeg;*.tif;", true, images},
      {"All Files (*)", false, every},
  };
  std::vector<std::string> labels;
  whenChooserIsUp([&](Fl_Window* dialog) {
    pickEachFilter(dialog, [&](int i, const std::string& label) {
      labels.push_back(label);
      if (i < int(std::size(filters))) {
        EXPECT_EQ(listedFiles(dialog), namesOfExtensions(filters[i].extensions)) << label;
      }
    });
    queueKey(dialog, XK_Escape);
  });
  OrxMainWindow& w = *app().windows;
  w.showEditor();
  settle();
  click(w.mainWindow, w.openButton->x() + w.openButton->w() / 2,
        w.openButton->y() + w.openButton->h() / 2);
  ASSERT_EQ(labels.size(), std::size(filters));
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const std::string& label = labels[i];
    if (filters[i].cut) {
      EXPECT_EQ(label.rfind(filters[i].label, 0), 0u) << label;
      EXPECT_EQ(label.substr(label.size() - 4), "...)") << label;
    } else {
      EXPECT_EQ(label, filters[i].label);
    }
  }
  EXPECT_TRUE(app().images.empty());  // cancelled
}

// A command line with a frame of another size and a truncated frame among good ones: the
// good frames open, each refused file is named, and the title names only what opened.
TEST_F(OpenImages, RefusedFramesAreNamedAndTheOthersOpen) {
  const std::vector<unsigned char> whole =
      bytesOf(testData("bracketed-night-aeb-tiny/DSC08203.JPG"));
  const std::string cut = folder + "/cut.jpg";
  std::ofstream(cut, std::ios::binary)
      .write(reinterpret_cast<const char*>(whole.data()), 107000);  // inside the scan data
  const std::string big = testData("bracketed-window-tripod/window_ev0.jpg");
  std::vector<std::string> paths = {"orxgui"};
  for (const char* name : {"DSC08201.JPG", "DSC08202.JPG"})
    paths.push_back(testData(std::string("bracketed-night-aeb-tiny/") + name));
  paths.push_back(big);
  paths.push_back(cut);
  paths.push_back(testData("bracketed-night-aeb-tiny/DSC08203.JPG"));
  std::vector<char*> arguments;
  for (std::string& path : paths) arguments.push_back(path.data());
  app().openRoad->openCommandLineImages(int(arguments.size()), arguments.data());

  std::vector<std::string> opened;
  for (const orx::Image& image : app().images) opened.push_back(image.fileName());
  EXPECT_EQ(opened, (std::vector<std::string>{paths[1], paths[2], paths[5]}));
  ASSERT_EQ(dialogs.texts.size(), 2u);
  EXPECT_EQ(dialogs.texts[0].rfind(cut + "\n\"" + cut + "\" is truncated", 0), 0u)
      << dialogs.texts[0];
  EXPECT_EQ(dialogs.texts[1], big + "\nImage dimensions differ from previous images: this "
                                    "image is 1024 x 768 pixels, the others are 200 x 113. "
                                    "It is not opened.");
  EXPECT_STREQ(app().windows->mainWindow->label(), "DSC08201---DSC08203 - Kelvanta Studio");
  EXPECT_EQ(app().windows->exposer->imageCount(), 3);
}

}  // namespace

// The Exif Info window shows a row's metadata when its info box is clicked. A file named in
// Chinese and Japanese is drawn in a face with those glyphs, as the rows' tooltips are; the
// next Latin text takes the window's monospaced font again.
TEST_F(OpenImages, TheExifInfoWindowDrawsACjkFileNameInAFontWithItsGlyphs) {
  std::vector<std::string> paths = {"orxgui",
                                    photo("東京の夜.jpg", "bracketed-night-aeb-tiny/DSC08201.JPG"),
                                    photo("night.jpg", "bracketed-night-aeb-tiny/DSC08202.JPG")};
  std::vector<char*> arguments;
  for (std::string& path : paths) arguments.push_back(path.data());
  app().openRoad->openCommandLineImages(int(arguments.size()), arguments.data());
  ASSERT_EQ(app().images.size(), 2u);
  OrxMainWindow& w = *app().windows;
  Fl_Window* window = w.mainWindow;
  Fl_Widget* module = w.hdriCreationButton;
  click(window, module->x() + module->w() / 2, module->y() + module->h() / 2);
  ASSERT_TRUE(waitUntil([&] { return w.exposer->visible() != 0; }));
  ASSERT_TRUE(waitUntil([&] { return w.exifInfoWindow->shown() != 0; }));
  const Fl_Font cjkFont = orx::fontForText("東京の夜", FL_COURIER);
  ASSERT_NE(cjkFont, FL_COURIER) << "no font with CJK glyphs is installed";
  const struct {
    const char* name;
    Fl_Font font;
  } cases[] = {{"東京の夜.jpg", cjkFont}, {"night.jpg", FL_COURIER}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    averageBlendingUI* average = w.exposer->average();
    Orx_Image_Layer* row = nullptr;
    for (int i = 0; i < average->rowCount(); ++i)
      if (fileNameOfPath(average->row(i)->image.fileName()) == c.name) row = average->row(i);
    ASSERT_NE(row, nullptr);
    Fl_Widget* box = row->infoBox;
    ASSERT_TRUE(waitUntil([&] { return box->visible_r() != 0; }));
    click(window, box->x() + box->w() / 2, box->y() + box->h() / 2);
    ASSERT_TRUE(waitUntil([&] {
      const std::unique_ptr<char, void (*)(void*)> text(w.exifInfoBuffer()->text(), std::free);
      return std::string(text.get()).find(c.name) != std::string::npos;
    }));
    EXPECT_EQ(w.exifInfoDisplay->textfont(), c.font);
  }
}

// The Exif Info window shows the first row's metadata as soon as the images open, before
// any row is clicked; a row clicked then keeps its text when the window is shown again.
TEST_F(OpenImages, TheExifInfoWindowShowsTheFirstRowsMetadataOnceImagesOpen) {
  const std::string a = testData("bracketed-night-aeb-tiny/DSC08202.JPG");
  const std::string b = testData("bracketed-night-aeb-tiny/DSC08201.JPG");
  char* arguments[] = {const_cast<char*>("orxgui"), const_cast<char*>(a.c_str()),
                       const_cast<char*>(b.c_str())};
  app().openRoad->openCommandLineImages(3, arguments);
  ASSERT_EQ(app().images.size(), 2u);
  OrxMainWindow& w = *app().windows;
  auto shown = [&] {
    const std::unique_ptr<char, void (*)(void*)> text(w.exifInfoBuffer()->text(), std::free);
    return std::string(text.get());
  };
  averageBlendingUI* average = w.exposer->average();
  ASSERT_EQ(average->rowCount(), 2);
  const std::string* first = average->row(0)->infoBox->clickText;
  ASSERT_TRUE(first && !first->empty());
  EXPECT_NE(first->find(fileNameOfPath(average->row(0)->image.fileName())), std::string::npos);
  EXPECT_EQ(shown(), *first);

  Fl_Widget* box = average->row(1)->infoBox;
  ASSERT_TRUE(waitUntil([&] { return box->visible_r() != 0; }));
  click(w.mainWindow, box->x() + box->w() / 2, box->y() + box->h() / 2);
  const std::string second = *average->row(1)->infoBox->clickText;
  ASSERT_TRUE(waitUntil([&] { return shown() == second; }));
  mainMenu[menuExifInfo].clear();
  w.showToggledWindow(menuExifInfo);
  mainMenu[menuExifInfo].set();
  w.showToggledWindow(menuExifInfo);
  EXPECT_EQ(shown(), second);
}
