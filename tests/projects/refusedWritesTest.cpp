// A write that the file-size limit refuses, on each road where the user meets one: every
// road says it with the one sentence of the program's failure table (writeFailureMessage),
// naming the file the user knows.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "base/replaceFile.h"
#include "image/loaders/imageHandlers.h"
#include "image/model/Image.h"
#include "image/model/OrxSharedImage.h"
#include "projects/OrxImageRegistry.h"
#include "projects/ProjectTab.h"
#include "tests/projects/projectsFixture.h"
#include "toolkit/OrxPreferences.h"

using namespace orxtest;
using orx::json::Array;
using orx::json::Object;

namespace {

// The sentence for `file`, past the limit.
std::string tooLarge(const std::string& file) {
  return "Can't write to \"" + file + "\": the file would be larger than this system allows.";
}

// Makes `tab` the tab of `folder` with a projects file of `version` and 200 projects: more
// than the limit below, as the file and as its new text.
void fillTab(orx::ProjectTab& tab, const std::string& folder, int version) {
  std::string projects;
  for (int i = 0; i < 200; ++i) projects += ", \"Project " + std::to_string(i) + "\": {\"Images\": []}";
  writeText(folder + "/.orxprojects",
            "{\"Kelvanta Projects File\": " + std::to_string(version) + projects + "}");
  tab.setDirectory(folder);
  tab.readProjectsFile({});
  ASSERT_EQ(tab.projectsTable.size(), 200u);
}

// What ProjectTab::writeFiles said, empty when it wrote.
std::string writeFilesSays(orx::ProjectTab& tab) {
  try {
    tab.writeFiles();
  } catch (const orx::ProjectFileError& e) {
    return e.what();
  }
  return "";
}

TEST(RefusedWrites, AFileSizeLimitIsSaidInTheOneWordingOnEveryRoad) {
  OrxSharedImage::clearHandlers();
  OrxSharedImage::addHandler(orx::fileImageHandler);
  orx::Image photograph(testData("bracketed-night-aeb-tiny/DSC08201.JPG"));
  ScratchFolder scratch;
  const std::string folder = scratch.folder();
  for (const char* sub : {"tab", "old", "prefs"})
    std::filesystem::create_directory(folder + "/" + sub);
  orx::ProjectTab tab{".orxprojects", orx::defaultProjectsDirectory},
      oldTab{".orxprojects", orx::defaultProjectsDirectory};
  fillTab(tab, folder + "/tab", 4);
  fillTab(oldTab, folder + "/old", 3);
  const struct {
    const char* road;
    std::function<std::string()> write;  // what the road said
    std::string expected;
  } roads[] = {
      {"a tab's projects and images files", [&] { return writeFilesSays(tab); },
       tooLarge(folder + "/tab/.orxprojects")},
      {"a tab's file of another version, copied aside before it is overwritten",
       [&] { return writeFilesSays(oldTab); },
       "\"" + folder + "/old/.orxprojects\" holds another version and could not be copied "
       "aside, so it was not overwritten.\n" + tooLarge(folder + "/old/.orxprojects.v3")},
      {"a raw file's developed image",
       [&] {
         std::string error;
         OrxImageRegistry::savePreparedImage(photograph, folder + "/developed.exr", error);
         return error;
       },
       tooLarge(folder + "/developed.exr")},
      {"the preferences file",
       [&] {
         RecordedDialogs dialogs;
         OrxPreferences prefs((folder + "/prefs").c_str(), "orx", "orxgui");
         prefs.set("long", std::string(8000, 'y').c_str());
         prefs.save();
         prefs.disable_write_back();
         return dialogs.alerts.empty() ? "" : dialogs.alerts[0];
       },
       tooLarge(folder + "/prefs/orxgui.prefs") +
           "\nThe settings were not stored; the file keeps those stored before."},
      {"a file written whole: a response curve, the manual's page, a raw file's preview",
       [&] {
         std::string error;
         orx::replaceFile(folder + "/curve.trc", std::string(8000, 'c'), error);
         return error;
       },
       tooLarge(folder + "/curve.trc")},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.road);
    std::string said;
    {
      const FileSizeLimit limit(4096);
      ASSERT_TRUE(limit.limited);
      said = road.write();
    }
    EXPECT_EQ(said, road.expected);
  }
}

}  // namespace
