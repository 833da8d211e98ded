// The Prepare and Render batches over a fake editor: which rows run and keep their marks,
// what Render writes and where, what a batch refuses, and the developed files of raw images
// that Prepare writes and Edit reads.
#include "projects/OrxProjectManager.h"

#include <FL/Fl.H>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>

#include "base/md5.h"
#include "base/temporaryFiles.h"
#include "image/loaders/imageHandlers.h"
#include "image/model/ImageData.h"
#include "image/model/OrxSharedImage.h"
#include "projects/OrxProject.h"
#include "projects/OrxProjectBrowser.h"
#include "tests/childOutput.h"
#include "tests/projects/fakeEditor.h"
#include "tests/projects/projectsFixture.h"
#include "tests/toolkit/DisplayFixture.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Progress.h"
#include "toolkit/backgroundTask.h"

using namespace orxtest;
using orx::json::Array;
using orx::json::Object;

namespace {

const std::string smallA = "bracketed-night-aeb-tiny/DSC08201.JPG";  // 200 x 113
const std::string smallB = "bracketed-night-aeb-tiny/DSC08202.JPG";
const std::string big = "bracketed-window-tripod/window_ev0.jpg";    // 1024 x 768
const std::string raw = "raw/IMG_5952.CR2";                          // 3522 x 2348 developed

class AnsweredDialogs : public RecordedDialogs {
 public:
  orx::Answer choice(const std::string&, const std::vector<orx::Choice>&) override {
    return answer;
  }
  orx::Answer answer = orx::Answer::confirm;
};

// Every base-level half of both images, in stored order.
bool samePixels(orx::Image& a, orx::Image& b) {
  const orx::RgbHalfRows ra = a.data->baseWindow(), rb = b.data->baseWindow();
  if (ra.width != rb.width || ra.height != rb.height) return false;
  for (int y = 0; y < ra.height; ++y)
    if (std::memcmp(ra.row(y), rb.row(y), std::size_t(ra.width) * 3 * sizeof(half)) != 0)
      return false;
  return true;
}

class ProjectBatches : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { xvfb::initToolkit(); }
  void SetUp() override {
    setenv("HOME", home.folder().c_str(), 1);
    OrxSharedImage::clearHandlers();
    OrxSharedImage::addHandler(orx::fileImageHandler);
    window.begin();
    manager = new OrxProjectManager(0, 0, 416, 600);
    window.end();
    manager->setDirectories(projects.folder(), templates.folder());
    manager->setEditor(&editor);
    manager->developRawCheck->value(0);
    manager->alignCheck->value(0);
    manager->batches().signal_batch_ended.connect([this](bool early) { ended.push_back(early); });
    xvfb::showAndWait(&window);
  }
  void TearDown() override {
    window.remove(manager);
    delete manager;
  }
  orx::ProjectTab& tab() { return manager->currentBrowser().tab(); }
  // A marked project of `images` (shared test files) under `set`.
  OrxProject* make(const std::string& name, const std::vector<std::string>& images,
                   const std::string& set = "Generic JPEG") {
    std::vector<std::string> paths;
    for (const std::string& image : images) paths.push_back(testData(image));
    tab().registerImages(paths);
    OrxProject* row = manager->createProjectFromImages(paths.empty() ? std::vector<std::string>{testData(smallA)} : paths);
    // As a hand-edited projects file may name it.
    tab().findProject(row->name())->name = name;
    row->setName(name);
    for (orx::json::Pair& member : tab().findProject(name)->value.getObj())
      if (member.name == "ParameterSet") member.value = set;
    if (paths.empty()) tab().projectImages(name).clear();
    row->setPrepareInclude(true);
    row->setRenderInclude(true);
    return row;
  }
  std::string record(const std::string& path, const char* field) {
    return orx::findMember(orx::findMember(manager->currentBrowser().tab().imagesTable, path).getObj(), field).getStr();
  }
  std::string tabFile(const std::string& name) { return manager->currentBrowser().tab().directoryOrDefault() + "/" + name; }

  ScratchFolder home, projects, templates;
  AnsweredDialogs dialogs;
  FakeEditor editor;
  Orx_Double_Window window{416, 600};
  OrxProjectManager* manager = nullptr;
  std::vector<bool> ended;
};

std::atomic<int> decodes{0};
// The installed loader, counting what it decodes.
ImageData* countingLoader(const char* fileName, const unsigned char* header, int headerLength,
                          std::string& refusal) {
  ++decodes;
  return orx::fileImageHandler(fileName, header, headerLength, refusal);
}

// Rows run in child order from their stored records, each under its set while the editor
// keeps its own; a failed write keeps the mark, an empty project writes nothing and is done;
// an unmarked row is not opened. Images two projects of one set share are decoded once, and
// the second render of them gives the first one's pixels; another set decodes anew.
TEST_F(ProjectBatches, RenderMarkedUnticksOnlyWhatWasWritten) {
  manager->loadImagesFiles();  // the tab's files become writable, as at a start
  manager->loadProjectsFiles();
  OrxProject* a = make("a", {smallA, smallB});
  OrxProject* b = make("b", {smallA, smallB});
  OrxProject* c = make("c", {});
  OrxProject* d = make("d", {smallA});
  OrxProject* e = make("e", {smallA}, "Generic TIFF");
  d->setRenderInclude(false);
  editor.loader = countingLoader;
  decodes = 0;

  dialogs.answer = orx::Answer::cancel;
  manager->renderMarked();
  EXPECT_FALSE(std::filesystem::exists(tabFile("a.tif")));
  EXPECT_TRUE(a->renderInclude());

  dialogs.answer = orx::Answer::confirm;
  std::filesystem::create_directory(tabFile("e.tif"));  // e's picture cannot be written
  std::vector<bool> active;
  editor.onSelect = [&] {
    active.push_back(manager->active() != 0);
    if (active.size() != 2) return;
    // a's picture is in place: its mark is off on disk already, should the batch be killed.
    EXPECT_TRUE(std::filesystem::is_regular_file(tabFile("a.tif")));
    orx::json::Value file;
    ASSERT_TRUE(orx::json::read(readBytes(tabFile(".orxprojects")), file));
    EXPECT_EQ(orx::findMember(orx::findMember(file.getObj(), "a").getObj(), "RenderInclude"),
              orx::json::Value(false));
  };
  manager->renderMarked();
  EXPECT_EQ(active, (std::vector<bool>{false, false, false}));
  EXPECT_EQ(editor.log, (std::vector<std::string>{"select set 0", "restore set 0", "select set 0",
                                                  "restore set 0", "select set 1",
                                                  "restore set 0"}));
  EXPECT_EQ(decodes.load(), 3);
  EXPECT_FALSE(a->renderInclude());
  EXPECT_FALSE(b->renderInclude());
  EXPECT_FALSE(c->renderInclude());
  EXPECT_FALSE(d->renderInclude());
  EXPECT_TRUE(e->renderInclude());
  EXPECT_FALSE(std::filesystem::exists(tabFile("c.tif")));
  EXPECT_FALSE(std::filesystem::exists(tabFile("d.tif")));
  EXPECT_EQ(orx::Progress::instance()->shownText(),
            "2 files written into \"" + manager->currentBrowser().tab().directoryOrDefault() + "\".");
  ASSERT_EQ(dialogs.alerts.size(), 1u);
  EXPECT_NE(dialogs.alerts[0].find(tabFile("e.tif")), std::string::npos) << dialogs.alerts[0];
  orx::Image first(tabFile("a.tif")), second(tabFile("b.tif"));
  EXPECT_EQ(first.shared->width, 200);
  EXPECT_EQ(first.shared->height, 113);
  EXPECT_TRUE(samePixels(first, second));
  EXPECT_TRUE(manager->activeProject().name().empty());
  EXPECT_TRUE(editor.images.empty());
  EXPECT_TRUE(manager->active());
  EXPECT_EQ(ended, (std::vector<bool>{false}));
}

// A Render asked for while a task runs (here from the task's event loop) does not open its
// project inside that task: the panel is inactive at once, and the batch runs after the task.
TEST_F(ProjectBatches, ABatchAskedForDuringATaskRunsWhenTheTaskHasEnded) {
  OrxProject* row = make("a", {smallA});
  std::atomic<bool> asked{false};
  bool writtenWhenAsked = false;
  bool inactiveWhenAsked = false;
  static std::function<void()> ask;
  ask = [&] {
    manager->renderProject(row);
    writtenWhenAsked = std::filesystem::exists(tabFile("a.tif"));
    inactiveWhenAsked = !manager->active();
    asked = true;
  };
  orx::runInBackground([&] {
    Fl::awake([](void*) { ask(); }, nullptr);
    // The old road waited inside this loop for the task to end; a bounded wait keeps it from
    // hanging for ever.
    xvfb::waitOnWorker([&] { return asked.load(); });
  });
  ASSERT_TRUE(asked.load());
  EXPECT_FALSE(writtenWhenAsked);
  EXPECT_TRUE(inactiveWhenAsked);
  ASSERT_TRUE(xvfb::waitFor([&] { return !ended.empty(); }));
  EXPECT_TRUE(std::filesystem::is_regular_file(tabFile("a.tif")));
  EXPECT_FALSE(row->renderInclude());
  EXPECT_TRUE(manager->active());
  EXPECT_EQ(ended, (std::vector<bool>{false}));
}

// The output is the project's name made a file name, in the tab's folder; a name that meets
// a file of the tab's images (by any spelling) is refused with the mark kept.
TEST_F(ProjectBatches, RenderWritesInsideTheTabFolderAndNeverOverAnImage) {
  make("../x", {smallA});
  manager->renderMarked();
  EXPECT_TRUE(std::filesystem::is_regular_file(tabFile("_._x.tif")));
  EXPECT_FALSE(std::filesystem::exists(home.file("x.tif")));

  const std::string source = tabFile("IMG.tif");
  writeText(source, "the user's picture");
  const std::string alias = home.file("alias.tif");
  ASSERT_EQ(::symlink(source.c_str(), alias.c_str()), 0);
  for (const std::string& imagePath : {source, alias}) {
    SCOPED_TRACE(imagePath);
    tab().registerImages({imagePath});
    OrxProject* row = make("IMG", {smallA});
    dialogs.alerts.clear();
    manager->renderProject(row);
    EXPECT_EQ(readBytes(source), "the user's picture");
    EXPECT_TRUE(row->renderInclude());
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_NE(dialogs.alerts[0].find(source), std::string::npos) << dialogs.alerts[0];
    tab().releaseImages({imagePath});
    row->setSelected(true);
    manager->deleteSelected();
  }
}

// A Render copies the tags of its project's own image, whatever its name: exiftool would read
// '%' in it as codes of the picture's name, and take a neighbour of another camera that
// bears the name the codes make. The status line names the folder whole.
TEST_F(ProjectBatches, RenderCopiesTheTagsOfItsOwnImageWhateverItsName) {
  editor.copyMetadata = true;
  const struct {
    const char* source;
    const char* neighbour;
  } cases[] = {{"%e_4.jpg", "tif_4.jpg"}, {"%%e_4.jpg", "%tif_4.jpg"}, {"%f@x.jpg", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const std::string source = home.file(c.source);
    std::filesystem::copy_file(testData("bracketed-night-aeb-tiny/DSC08201.JPG"), source);
    if (*c.neighbour)
      std::filesystem::copy_file(testData("bracketed-fairy-phone/fairy_ev0.jpg"),
                                 home.file(c.neighbour));
    tab().registerImages({source});
    OrxProject* row = manager->createProjectFromImages({source});
    dialogs.alerts.clear();
    manager->renderProject(row);
    const std::string picture = tabFile(row->name() + ".tif");
    std::string model = orxtest::runChild({"exiftool", "-s3", "-Model", picture},
                                          CRedirector::ErrorOutput::apart)
                            .output;
    EXPECT_EQ(model, "DSC-RX100M6\n");
    EXPECT_TRUE(dialogs.alerts.empty()) << dialogs.alerts.front();
  }
}

// A project whose load loses an image (here to the size check) is neither rendered, prepared
// nor stored, keeps its marks and is named once the batch is over.
TEST_F(ProjectBatches, AProjectThatLostImagesIsNeitherRenderedPreparedNorStored) {
  OrxProject* row = make("lost", {smallA, big});
  manager->saveAll();  // the rows' values into the objects, as every batch's end does
  const std::string before = orx::json::writeFormatted(tab().findProject("lost")->value);
  manager->alignCheck->value(1);
  for (void (OrxProjectManager::*batch)() : {&OrxProjectManager::renderMarked,
                                             &OrxProjectManager::prepareMarked}) {
    dialogs.alerts.clear();
    (manager->*batch)();
    ASSERT_FALSE(dialogs.alerts.empty());
    EXPECT_NE(dialogs.alerts.back().find("\nlost"), std::string::npos) << dialogs.alerts.back();
  }
  EXPECT_FALSE(std::filesystem::exists(tabFile("lost.tif")));
  EXPECT_EQ(std::count(editor.log.begin(), editor.log.end(), "align"), 0);
  EXPECT_TRUE(row->renderInclude());
  EXPECT_TRUE(row->prepareInclude());
  EXPECT_EQ(orx::json::writeFormatted(tab().findProject("lost")->value), before);
}

// A project that lists an image twice (a hand-edited file) is prepared with each image once,
// stored with one Tripod layer per image and named at the end.
TEST_F(ProjectBatches, PrepareTakesAnImageListedTwiceOnceAndStoresOneLayerPerImage) {
  manager->loadImagesFiles();  // the tab's files become writable, as at a start
  manager->loadProjectsFiles();
  make("twice", {smallA, smallB});
  const std::string a = testData(smallA), b = testData(smallB);
  Array layers;
  for (int i = 0; i < 3; ++i)
    layers.push_back(Object{{"Visibility", 1}, {"Horizontal", 0.0}, {"Vertical", 0.0}});
  orx::json::Object& project = tab().findProject("twice")->value.getObj();
  tab().projectImages("twice") = Array{a, b, a};
  for (const orx::json::Pair& member :
       {orx::json::Pair{"Active", "ORXAligner"},
        orx::json::Pair{"ORXAligner", Object{{"Active", "Tripod"}, {"Tripod", Object{{"Layers", layers}}}}}}) {
    const auto found = std::find_if(project.begin(), project.end(),
                                    [&](const orx::json::Pair& p) { return p.name == member.name; });
    if (found == project.end()) project.push_back(member);
    else found->value = member.value;
  }
  manager->alignCheck->value(1);
  manager->prepareMarked();

  EXPECT_EQ(std::count(editor.log.begin(), editor.log.end(), "align"), 1);
  ASSERT_FALSE(dialogs.alerts.empty());
  EXPECT_NE(dialogs.alerts.back().find("more than once"), std::string::npos) << dialogs.alerts.back();
  EXPECT_NE(dialogs.alerts.back().find("\ntwice"), std::string::npos) << dialogs.alerts.back();
  orx::json::Value file;
  ASSERT_TRUE(orx::json::read(readBytes(tabFile(".orxprojects")), file));
  const orx::json::Object& stored = orx::findMember(file.getObj(), "twice").getObj();
  EXPECT_EQ(orx::findMember(stored, "Images"), orx::json::Value(Array{a, b}));
  const orx::json::Value& aligner = orx::findMember(stored, "ORXAligner");
  EXPECT_EQ(orx::findMember(orx::findMember(aligner.getObj(), "Tripod").getObj(), "Layers")
                .getArray()
                .size(),
            2u);
}

// A close of the main window ends the batch after the current project; while it runs the
// panel refuses Delete, Edit and another batch.
TEST_F(ProjectBatches, EndingABatchKeepsTheLaterMarksAndNothingRunsInsideIt) {
  OrxProject* a = make("a", {smallA});
  OrxProject* b = make("b", {smallB});
  b->setSelected(true);
  editor.onSelect = [&] {
    manager->deleteSelected();
    manager->editProject(b);
    manager->renderProject(b);
    manager->batches().endAfterCurrent();
  };
  manager->renderMarked();
  EXPECT_TRUE(std::filesystem::is_regular_file(tabFile("a.tif")));
  EXPECT_FALSE(std::filesystem::exists(tabFile("b.tif")));
  EXPECT_FALSE(a->renderInclude());
  EXPECT_TRUE(b->renderInclude());
  EXPECT_EQ(manager->currentBrowser().rows().size(), 2u);
  EXPECT_EQ(std::count(editor.log.begin(), editor.log.end(), "show editor"), 0);
  EXPECT_EQ(ended, (std::vector<bool>{true}));
  EXPECT_FALSE(manager->batches().running());
}

// The developed file holds the decoder's pixels in stored order whatever the image's
// orientation, and reads back half for half; it is renamed into place only when complete,
// with the user's file mode (0666 less the umask, here 027) as the other cache files.
TEST_F(ProjectBatches, APreparedImageIsWrittenInStoredOrder) {
  orx::Image image(testData(smallA));
  image.data->orientation = 6;
  const std::string file = tabFile("developed");
  std::string error;
  const mode_t userMask = ::umask(027);
  const bool written = OrxImageRegistry::savePreparedImage(image, file, error);
  ::umask(userMask);
  ASSERT_TRUE(written) << error;
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  OrxSharedImage::clearHandlers();
  OrxSharedImage::addHandler(orx::logExrImageHandler);
  orx::Image back(file);
  EXPECT_EQ(back.shared->width, 200);
  EXPECT_EQ(back.shared->height, 113);
  EXPECT_TRUE(samePixels(image, back));

  // A folder where the file should go: nothing is written, nothing is left beside it.
  std::filesystem::create_directory(tabFile("blocked"));
  EXPECT_FALSE(OrxImageRegistry::savePreparedImage(image, tabFile("blocked"), error));
  EXPECT_NE(error.find("blocked"), std::string::npos) << error;
  int left = 0;
  for (const auto& entry : std::filesystem::directory_iterator(manager->currentBrowser().tab().directoryOrDefault()))
    left += orx::isTemporaryName(entry.path().filename().string());
  EXPECT_EQ(left, 0);
}

// A developed file the system refuses to hold (here past a file-size limit) is named in the
// sentence as the user knows it, never as the hidden temporary file the codec was writing;
// nothing is left beside it.
TEST_F(ProjectBatches, ADevelopedFileThatCannotBeWrittenIsNamedInItsMessage) {
  orx::Image image(testData(smallA));
  const std::string file = tabFile("developed");
  std::string error;
  bool written = true;
  {
    const FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.limited);
    written = OrxImageRegistry::savePreparedImage(image, file, error);
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(error, "Can't write to \"" + file + "\": the file would be larger than this system allows.");
  EXPECT_FALSE(std::filesystem::exists(file));
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(file).parent_path()))
    EXPECT_FALSE(orx::isTemporaryName(entry.path().filename().string())) << entry.path();
}

// Prepare develops raw images under the project's set (the current one comes back), names
// the file in the record only once written and unticks; Edit then reads the developed file
// under the source's name. A developed file that cannot be written keeps the mark.
TEST_F(ProjectBatches, PrepareDevelopsRawImagesWithTheProjectsSet) {
  const std::string path = testData(raw);
  const std::string name = orx::md5Hex(path + ".prepared");
  OrxProject* row = make("raw", {raw}, "My camera");
  manager->developRawCheck->value(1);

  std::filesystem::create_directory(tabFile(name));
  manager->prepareProject(row);
  EXPECT_TRUE(row->prepareInclude());
  EXPECT_EQ(record(path, "prepared"), "");
  ASSERT_EQ(dialogs.alerts.size(), 1u);
  std::filesystem::remove(tabFile(name));

  editor.log.clear();
  manager->prepareProject(row);
  EXPECT_FALSE(row->prepareInclude());
  EXPECT_EQ(record(path, "prepared"), name);
  EXPECT_EQ(editor.log, (std::vector<std::string>{"select set 2", "restore set 0"}));
  // The raw loader read the project's images; the shell's loaders stay installed.
  EXPECT_EQ(OrxSharedImage::firstHandler(), &orx::fileImageHandler);

  OrxSharedImage::clearHandlers();
  OrxSharedImage::addHandler(orx::rawImageHandler);
  orx::Image decoded(path);
  std::vector<orx::Image> images;
  OrxSharedImage::clearHandlers();
  OrxSharedImage::addHandler(orx::fileImageHandler);
  // The decode above holds the source's name; Edit must read the file, not find it.
  decoded.shared->rename(path + ".decoded");
  ASSERT_TRUE(manager->images().loadEditorImages(manager->currentBrowser().tab(), {path}, images));
  EXPECT_EQ(images[0].fileName(), path);
  EXPECT_EQ(images[0].shared->width, 3522);
  EXPECT_EQ(images[0].shared->height, 2348);
  EXPECT_TRUE(samePixels(images[0], decoded));
  EXPECT_EQ(OrxSharedImage::firstHandler(), &orx::fileImageHandler);
}

}  // namespace
