// Opening images for the editor: lists of one size, prepared files read in place of their
// sources, and metadata attached to each image.
#include "projects/OrxImageRegistry.h"

#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "base/paths.h"
#include "image/loaders/imageHandlers.h"
#include "image/model/ImageData.h"
#include "image/model/OrxSharedImage.h"
#include "projects/ProjectTab.h"
#include "projects/cacheFiles.h"
#include "projects/imageMetadata.h"
#include "tests/projects/projectsFixture.h"

using namespace orxtest;

namespace {

const std::string big = "bracketed-window-tripod/window_ev0.jpg";  // 1024 x 768
const std::string smallA = "bracketed-night-aeb-tiny/DSC08201.JPG";  // 200 x 113
const std::string smallB = "bracketed-night-aeb-tiny/DSC08202.JPG";

class EditorImages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Fl::lock(); }
  void SetUp() override {
    OrxSharedImage::clearHandlers();
    OrxSharedImage::addHandler(orx::fileImageHandler);
    setenv("HOME", home.folder().c_str(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");
  }
  std::vector<std::string> names(const std::vector<orx::Image>& images) {
    std::vector<std::string> result;
    for (const orx::Image& image : images) result.push_back(image.fileName());
    return result;
  }
  ScratchFolder home;
  RecordedDialogs dialogs;
  orx::ProjectTab tab{".orxprojects", orx::defaultProjectsDirectory};
  OrxImageRegistry registry;
};

TEST_F(EditorImages, AListOfOneSizeOpensWithTheFirstImagesOrientation) {
  std::vector<orx::Image> images(2);
  ASSERT_TRUE(registry.openImageList({testData(smallA), testData(smallB)}, images));
  EXPECT_EQ(names(images), (std::vector<std::string>{testData(smallA), testData(smallB)}));
  EXPECT_TRUE(dialogs.alerts.empty());
  EXPECT_FALSE(registry.openImageList({}, images));
}

TEST_F(EditorImages, AnotherSizeOrAnUnreadableFileEndsTheListWithAnAlert) {
  std::vector<orx::Image> images(3);
  EXPECT_FALSE(registry.openImageList({testData(smallA), testData(big), testData(smallB)}, images));
  ASSERT_EQ(dialogs.alerts.size(), 1u);
  EXPECT_EQ(dialogs.alerts[0], testData(big) + "\nImage dimensions differ from previous images.");
  EXPECT_EQ(images[0].fileName(), testData(smallA));

  // A JPEG cut short in its scan data (which starts at byte 100351).
  const std::string cut = home.file("cut.jpg");
  const std::string whole = [&] {
    std::ifstream in(testData(smallA), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  writeText(cut, whole.substr(0, 107000));
  std::vector<orx::Image> one(1);
  EXPECT_FALSE(registry.openImageList({cut}, one));
  ASSERT_EQ(dialogs.alerts.size(), 2u);
  EXPECT_EQ(dialogs.alerts[1].rfind(cut + "\n\"" + cut + "\" is truncated", 0), 0u)
      << dialogs.alerts[1];
}

// The first image's size holds: images held already are not lost to a new one of another
// size, and each one dropped is named with both sizes.
TEST_F(EditorImages, ImagesOfAnotherSizeThanTheFirstAreDropped) {
  const std::string bigOfSmall = "\nImage dimensions differ from previous images: this image is "
                                 "1024 x 768 pixels, the others are 200 x 113. It is not opened.";
  const std::string smallOfBig = "\nImage dimensions differ from previous images: this image is "
                                 "200 x 113 pixels, the others are 1024 x 768. It is not opened.";
  const struct {
    std::vector<std::string> order;
    std::vector<std::string> left;
    std::vector<std::string> alerts;
  } cases[] = {
      {{big, smallA, smallB}, {big}, {testData(smallA) + smallOfBig, testData(smallB) + smallOfBig}},
      {{smallA, big, smallB}, {smallA, smallB}, {testData(big) + bigOfSmall}},
      {{smallA, smallB, big}, {smallA, smallB}, {testData(big) + bigOfSmall}},
      {{smallA, smallB}, {smallA, smallB}, {}},
  };
  for (const auto& c : cases) {
    std::vector<orx::Image> images;
    for (const std::string& name : c.order) images.push_back(orx::Image(testData(name)));
    dialogs.alerts.clear();
    orx::checkImageDimensions(images);
    std::vector<std::string> left;
    for (const std::string& name : c.left) left.push_back(testData(name));
    EXPECT_EQ(names(images), left);
    EXPECT_EQ(dialogs.alerts, c.alerts);
  }
}

TEST_F(EditorImages, LoadingWithMetadataAddsEachImageOnceWithItsExif) {
  ExiftoolCounter counter;
  counter.install();
  std::vector<orx::Image> editor;
  const std::vector<std::string> paths = {testData(smallA), testData(smallB)};
  ASSERT_TRUE(registry.loadImagesWithMetadata(tab, paths, editor));
  ASSERT_TRUE(registry.loadImagesWithMetadata(tab, {testData(smallB)}, editor));
  EXPECT_EQ(counter.runs(), 2);
  EXPECT_EQ(names(editor), paths);
  EXPECT_NEAR(editor[0].data->lightValue, 1.7, 0.05);
  EXPECT_NEAR(editor[1].data->lightValue, 2.3, 0.05);
  EXPECT_NE(editor[1].data->infoText.find("DSC08202.JPG"), std::string::npos);

  // The metadata files lie in the tab's folder until the images are closed.
  const std::string metadata = tab.directoryOrDefault() + "/" + orx::metadataFileName(paths[0]);
  EXPECT_TRUE(std::filesystem::exists(metadata));
  OrxImageRegistry::removeMetadataFile(tab, paths[0]);
  EXPECT_FALSE(std::filesystem::exists(metadata));

  // Files that cannot be opened add nothing and leave the metadata files as they were (a
  // recorded one's stays); one of another size is dropped as well.
  const std::string broken = home.file("broken.jpg"), recorded = home.file("recorded.jpg");
  writeText(broken, "not a picture");
  writeText(recorded, "not a picture either");
  const std::string recordedMetadata =
      tab.directoryOrDefault() + "/" + orx::metadataFileName(recorded);
  writeText(recordedMetadata, "Light Value : 9.5\n");
  tab.imagesTable.push_back(
      {recorded, orx::json::Object{{"metadata", orx::metadataFileName(recorded)}}});
  EXPECT_FALSE(registry.loadImagesWithMetadata(tab, {home.file("none.jpg")}, editor));
  EXPECT_FALSE(registry.loadImagesWithMetadata(tab, {broken, recorded}, editor));
  EXPECT_TRUE(registry.loadImagesWithMetadata(tab, {testData(big), home.file("none.jpg")}, editor));
  EXPECT_EQ(names(editor), paths);
  EXPECT_FALSE(std::filesystem::exists(tab.directoryOrDefault() + "/" + orx::metadataFileName(broken)));
  std::ifstream kept(recordedMetadata);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "Light Value : 9.5\n");
}

TEST_F(EditorImages, ARecordedImageKeepsItsMetadataFile) {
  const std::string path = testData(smallA);
  const std::string metadata = tab.directoryOrDefault() + "/" + orx::metadataFileName(path);
  writeText(metadata, "");
  orx::json::Object record = {{"count", 1}, {"prepared", ""}, {"thumbnail", ""},
                              {"metadata", orx::metadataFileName(path)}};
  tab.imagesTable.push_back({path, record});
  OrxImageRegistry::removeMetadataFile(tab, path);
  EXPECT_TRUE(std::filesystem::exists(metadata));
}

// A developed file is read under the source's name; one that is missing or unreadable lets
// the source stand in, and its name and file are forgotten so that Prepare makes it anew.
TEST_F(EditorImages, ADevelopedFileIsReadOrTheSourceStandsIn) {
  const std::string path = testData(smallA);
  const std::string name = orx::cacheFileName(path, ".prepared");
  const std::string developed = tab.directoryOrDefault() + "/" + name;
  // The developed file holds the other frame, so the test sees which file was read.
  orx::Image other(testData(smallB));
  std::string error;
  const struct {
    const char* what;
    std::function<void()> lay;
    const char* readFrom;
    bool kept;
  } cases[] = {
      {"written", [&] { ASSERT_TRUE(OrxImageRegistry::savePreparedImage(other, developed, error)); },
       "developed", true},
      {"missing", [&] { std::filesystem::remove(developed); }, "source", false},
      {"damaged", [&] { writeText(developed, "not an image"); }, "source", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.lay();
    orx::json::Object record = {{"count", 1}, {"prepared", name}, {"thumbnail", ""},
                                {"metadata", ""}};
    tab.imagesTable.clear();
    tab.imagesTable.push_back({path, record});
    std::vector<orx::Image> images;
    ASSERT_TRUE(registry.loadEditorImages(tab, {path}, images));
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].fileName(), path);
    const bool fromDeveloped = images[0].data->baseWindow().row(50)[30] ==
                               other.data->baseWindow().row(50)[30];
    EXPECT_EQ(fromDeveloped, std::string(c.readFrom) == "developed");
    const std::string left = orx::findMember(
        orx::findMember(tab.imagesTable, path).getObj(), "prepared").getStr();
    EXPECT_EQ(left, c.kept ? name : "");
    EXPECT_EQ(std::filesystem::exists(developed), c.kept);
    EXPECT_EQ(OrxSharedImage::firstHandler(), &orx::fileImageHandler);
    EXPECT_TRUE(dialogs.alerts.empty());
  }
}

// When the source cannot stand in either, the alert gives both reasons: the source's and
// why its developed file could not be read.
TEST_F(EditorImages, ADevelopedFileThatFailsKeepsItsReasonWhenTheSourceFailsToo) {
  const std::string path = home.file("gone.jpg");
  const std::string name = orx::cacheFileName(path, ".prepared");
  const std::string developed = tab.directoryOrDefault() + "/" + name;
  writeText(developed, "not an image");
  tab.imagesTable.push_back(
      {path, orx::json::Object{{"count", 1}, {"prepared", name}, {"thumbnail", ""}, {"metadata", ""}}});
  std::vector<orx::Image> images;
  EXPECT_FALSE(registry.loadEditorImages(tab, {path}, images));
  ASSERT_EQ(dialogs.alerts.size(), 1u);
  EXPECT_EQ(dialogs.alerts[0].find(path + "\n"), 0u) << dialogs.alerts[0];
  EXPECT_NE(dialogs.alerts[0].find("\"" + developed + "\" could not be read either: "),
            std::string::npos)
      << dialogs.alerts[0];
}

}  // namespace
