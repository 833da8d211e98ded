// The whole road in the program, as a user takes it: a bracket opened from the command line,
// aligned, merged, tone-mapped, shown and saved, and the saved files read back by tools
// that share no code with the program.
#include "app/OrxApplication.h"

#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/savePanelUI.h"
#include "image/params/OrxParameterSet.h"
#include "modules/ORXExposerUI.h"
#include "tests/app/ParameterFixture.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Output.h"
#include "toolkit/backgroundTask.h"

using namespace orxtest;
namespace fs = std::filesystem;

namespace {

std::string testData(const std::string& relative) {
  return std::string(ORX_TESTDATA_DIR) + "/" + relative;
}

// What a program printed on its standard output, without the last line feed.
std::string output(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& a : arguments) line += "'" + a + "' ";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((line + "2>/dev/null").c_str(), "r"), pclose);
  std::string text;
  std::array<char, 4096> buffer;
  while (pipe && fgets(buffer.data(), buffer.size(), pipe.get())) text += buffer.data();
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

std::vector<std::string> filesIn(const std::string& folder, const std::string& extension) {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == extension) files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

class FirstLight : public ParameterApp {
 protected:
  void SetUp() override {
    ParameterApp::SetUp();
    start(true);
  }

  void open(const std::vector<std::string>& files) {
    std::vector<char*> arguments{const_cast<char*>("orxgui")};
    for (const std::string& f : files) arguments.push_back(const_cast<char*>(f.c_str()));
    app().openCommandLineImages(int(arguments.size()), arguments.data());
    ASSERT_TRUE(app().editorShown());
    ASSERT_EQ(app().images.size(), files.size());
    ASSERT_TRUE(waitUntil([] { return taskState == taskIdle; }, 120));
  }

  // Picks the output format in the current parameter set, as the save panel shows it.
  void chooseFormat(const char* format) {
    Orx_Choice* formats = app().currentParameterSet()->outputFormatChoice;
    const int index = formats->find_index(format);
    ASSERT_GE(index, 0) << format;
    formats->value(index);
  }

  void save(const std::string& path) {
    app().savePanel->saveImageAsOutput->value(path.c_str());
    ASSERT_TRUE(app().startSaveImage()) << (dialogs.texts.empty() ? "" : dialogs.texts.back());
    ASSERT_TRUE(fs::exists(path));
  }
};

TEST_F(FirstLight, ATripodBracketIsMergedToneMappedAndSavedAsTiff16AndOpenExr) {
  const std::vector<std::string> frames =
      filesIn(testData("bracketed-window-tripod"), ".jpg");
  ASSERT_EQ(frames.size(), 6u);
  open(frames);
  EXPECT_EQ(app().exposer->activeMode(), 0);  // Average

  const std::string tiff = home + "/first-light.tif";
  chooseFormat("TIFF 16");
  save(tiff);
  const std::string size = output({"identify", "-format", "%w %h %z", tiff});
  EXPECT_EQ(size, std::to_string(app().exposer->imageWidth()) + " " +
                      std::to_string(app().exposer->imageHeight()) + " 16");
  // A real picture: neither black, nor flat, nor clipped white.
  std::istringstream statistics(
      output({"identify", "-format", "%[fx:mean] %[fx:standard_deviation]", tiff}));
  double mean = 0, spread = 0;
  statistics >> mean >> spread;
  EXPECT_GT(mean, 0.1);
  EXPECT_LT(mean, 0.9);
  EXPECT_GT(spread, 0.05);
  EXPECT_FALSE(output({"exiftool", "-s3", "-ICC_Profile:ProfileDescription", tiff}).empty());

  const std::string exr = home + "/first-light.exr";
  chooseFormat("OpenEXR");
  save(exr);
  EXPECT_EQ(output({"identify", "-format", "%w %h", exr}),
            std::to_string(app().exposer->imageWidth()) + " " +
                std::to_string(app().exposer->imageHeight()));
  EXPECT_EQ(output({"exiftool", "-s3", "-Channels", exr}), "B half 1 1, G half 1 1, R half 1 1");
}

}  // namespace
