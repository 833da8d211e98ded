// A photographer's session in the program, driven by X events: a bracket opened with a frame
// of another size and a truncated one, the Navigator resized twice, and saves by typed
// names. Each file is read back by tools that share no code with the program: the format
// its name says, the profile the panel names and the metadata of the darkest frame.
#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"
#include "app/OrxOpenRoad.h"
#include "app/OrxParameterSets.h"
#include "app/OrxSaveRoad.h"

#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/savePanelUI.h"
#include "image/colour/iccProfiles.h"
#include "image/params/OrxParameterSet.h"
#include "modules/ORXExposerUI.h"
#include "tests/app/ParameterFixture.h"
#include "tests/image/imageTestFixture.h"
#include "toolkit/FileChooser.h"
#include "toolkit/JoinedMinimizeWindow.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Output.h"
#include "views/navigatorUI.h"

// Last: the X headers it brings define macros that clash with the names above.
#include <FL/x.H>

using namespace orxtest;
namespace fs = std::filesystem;

namespace {

class PhotographerSession : public ParameterApp {
 protected:
  void SetUp() override {
    ParameterApp::SetUp();
    start(true);
    auto dialog = std::make_unique<TypedNames>();
    typed = dialog.get();
    orx::FileChooser::instance()->setDialog(std::move(dialog));
  }
  void TearDown() override {
    orx::FileChooser::instance()->setDialog(nullptr);
    ParameterApp::TearDown();
  }

  void press(Fl_Widget* widget) {
    click(app().windows->mainWindow, widget->x() + 8, widget->y() + widget->h() / 2);
    settle();
    quiet();
  }

  TypedNames* typed = nullptr;
};

TEST_F(PhotographerSession, ABracketWithRefusedFramesIsResizedAndSavedByTypedNames) {
  const std::string folder = home + "/shots";
  fs::create_directories(folder);
  const std::string whole = testData("bracketed-night-aeb-tiny/DSC08205.JPG");
  std::ifstream in(whole, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string cut = folder + "/cut.jpg";
  std::ofstream(cut, std::ios::binary).write(bytes.data(), 100000);  // inside the scan data
  const std::string odd = testData("bracketed-window-tripod/window_ev0.jpg");

  std::vector<std::string> paths = {"orxgui"};
  for (const char* name : {"DSC08201.JPG", "DSC08202.JPG", "DSC08203.JPG", "DSC08204.JPG"})
    paths.push_back(testData(std::string("bracketed-night-aeb-tiny/") + name));
  paths.push_back(odd);
  paths.push_back(cut);
  std::vector<char*> arguments;
  for (std::string& path : paths) arguments.push_back(path.data());
  app().openRoad->openCommandLineImages(int(arguments.size()), arguments.data());
  ASSERT_EQ(app().images.size(), 4u);
  ASSERT_EQ(dialogs.texts.size(), 2u);
  quiet();

  navigatorUI& navigator = *app().windows->navigator;
  ASSERT_TRUE(navigator.shown());
  for (const std::pair<int, int>& size : {std::pair{1000, 700}, std::pair{600, 420}}) {
    // Plain names: lambdas below capture them, which bindings allow only from C++20 on.
    const int w = size.first, h = size.second;
    XResizeWindow(fl_display, fl_xid(&navigator), unsigned(w), unsigned(h));
    ASSERT_TRUE(waitUntil([&] { return navigator.w() == w && navigator.h() == h; }));
    quiet();
  }

  savePanelUI& panel = *app().windows->savePanel;
  panel.saveImageAsOutput->value((home + "/first.tif").c_str());  // no chooser on Save As
  app().saveRoad->saveAs();
  ASSERT_TRUE(panel.visible_r());
  panel.copyMetadataCheck->value(1);
  OrxParameterSet& set = *app().parameters->currentParameterSet();
  const std::string profile = orx::profileDescription(
      orx::openListedProfile(set.outputColorSpaceChoice->value()).get());
  ASSERT_FALSE(profile.empty());

  // The darkest frame is DSC08204: 1/30 s at ISO 4000 (DSC08202 has 1/30 s at ISO 6400).
  const struct {
    const char* name;
    const char* format;  // identify's %m
    bool carriesProfile;
    bool carriesMetadata;  // exiftool writes no OpenEXR file
  } cases[] = {
      {"a.jpg", "JPEG", true, true},
      {"a.png", "PNG", true, true},
      {"a.exr", "EXR", false, false},
      {"a.tif", "TIFF", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = folder + "/" + c.name;
    typed->names = {file};
    press(panel.saveBrowseButton);
    ASSERT_EQ(panel.saveImageAsOutput->value(), file);
    press(panel.saveImageButton);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(output({"identify", "-format", "%m %w %h", file}),
              std::string(c.format) + " 200 113");
    if (c.carriesProfile) {
      EXPECT_EQ(output({"exiftool", "-s3", "-ICC_Profile:ProfileDescription", file}), profile);
    }
    if (c.carriesMetadata) {
      EXPECT_EQ(output({"exiftool", "-s3", "-ExposureTime", "-ISO", file}), "1/30\n4000");
    }
  }

  // Each message names its file: the two refused frames, and the OpenEXR file saved
  // without metadata.
  ASSERT_EQ(dialogs.texts.size(), 3u);
  EXPECT_NE(dialogs.texts[0].find(cut), std::string::npos) << dialogs.texts[0];
  EXPECT_NE(dialogs.texts[1].find(odd), std::string::npos) << dialogs.texts[1];
  EXPECT_NE(dialogs.texts[2].find(folder + "/a.exr"), std::string::npos) << dialogs.texts[2];
}

}  // namespace
