// The thumbnail and metadata jobs: the size rule, the three ways a thumbnail file is made and
// read back, and the jobs run by a real worker thread beside a manager in a window, while the
// user deletes rows and switches the folder.
#include "projects/imageJobs.h"

#include <gtest/gtest.h>
#include <FL/Fl.H>
#include <FL/Fl_Tooltip.H>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <thread>

#include "base/md5.h"
#include "base/parallel.h"
#include "image/codecs/ImageImportInfo.h"
#include "image/colour/iccProfiles.h"
#include "image/loaders/imageHandlers.h"
#include "image/model/ImageData.h"
#include "image/model/OrxSharedImage.h"
#include "projects/OrxImageRegistry.h"
#include "projects/OrxProject.h"
#include "projects/OrxProjectBrowser.h"
#include "projects/OrxProjectManager.h"
#include "projects/OrxThumbnail.h"
#include "projects/OrxThumbnailBrowser.h"
#include "projects/cacheFiles.h"
#include "projects/imageMetadata.h"
#include "projects/projectNames.h"
#include "image/codecs/codecErrors.h"
#include "tests/addressSpace.h"
#include "tests/image/exrFixture.h"
#include "tests/image/jpegFixture.h"
#include "tests/image/loaderFixture.h"
#include "tests/projects/fakeEditor.h"
#include "tests/projects/projectsFixture.h"
#include "tests/scopedGlobals.h"
#include "tests/toolkit/DisplayFixture.h"
#include "toolkit/JobQueue.h"
#include "toolkit/OrxInfoBox.h"
#include "toolkit/Orx_Output.h"

// Last: the X11 headers define macros (None, Bool) that clash with the program's names.
#include <FL/x.H>

using namespace orxtest;
using orx::jpegtest::Samples;

namespace {

// A JPEG of a left half in full green and a right half black, so that its size tells.
void writeTestJpeg(const std::string& path, int width, int height) {
  Samples s{width, height, 3, std::vector<unsigned char>(std::size_t(width) * height * 3, 0)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width / 2; ++x) s.data[(std::size_t(y) * width + x) * 3 + 1] = 255;
  orx::jpegtest::writeJpeg(path, s, 80);
}

orx::ThumbnailColour srgbColour(const char* format, bool linear = false) {
  orx::ThumbnailColour colour{format, {}, {}, linear};
  EXPECT_TRUE(orx::serializeProfile(orx::createSrgbProfile().get(), colour.inputProfile));
  colour.displayProfile = colour.inputProfile;
  return colour;
}

std::vector<std::string> fileNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}

bool anyNameMatches(const std::string& folder, const std::regex& pattern) {
  const std::vector<std::string> names = fileNames(folder);
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& n) { return std::regex_search(n, pattern); });
}

// Makes the thumbnail of `source` and reads it back; the picture's size, or 0 x 0 on failure
// (when no file may remain).
struct Made {
  bool ok = false;
  int width = 0, height = 0;
  orx::Image picture;
};
Made makeAndRead(const std::string& source, const orx::ThumbnailColour& colour,
                 const std::string& target) {
  std::string message;
  const orx::Transform transform = orx::thumbnailTransform(colour, message);
  Made made;
  made.ok = orx::writeThumbnail(source, colour, transform.get(), target, message) &&
            orx::readThumbnail(target, made.picture, message);
  if (made.ok) {
    made.width = made.picture.shared->width;
    made.height = made.picture.shared->height;
  } else {
    EXPECT_FALSE(std::filesystem::exists(target)) << source;
    EXPECT_FALSE(message.empty()) << source;
  }
  return made;
}

}  // namespace

TEST(thumbnailSize, TheLongerSideIs160AndNoSideIsBelow2) {
  // 3000 * 160 / 4000 = 120; 10 * 160 / 4000 = 0.4, raised to 2; 1000 * 160 / 1001 = 159.8 -> 159.
  const struct {
    int w, h, tw, th;
  } cases[] = {{4000, 3000, 160, 120}, {3000, 4000, 120, 160}, {500, 500, 160, 160},
               {4000, 10, 160, 2},     {10, 4000, 2, 160},     {1001, 1000, 160, 159},
               {100, 80, 160, 128}};
  for (const auto& c : cases) {
    const orx::ThumbnailSize size = orx::thumbnailSize(c.w, c.h);
    EXPECT_EQ(size.width, c.tw) << c.w << " x " << c.h;
    EXPECT_EQ(size.height, c.th) << c.w << " x " << c.h;
  }
}

TEST(writeThumbnail, MakesEachSourceAtItsSizeAndNothingElse) {
  ScratchFolder sources, tab;
  writeTestJpeg(sources.file("wide.jpg"), 4000, 3000);
  writeTestJpeg(sources.file("tall.jpg"), 3000, 4000);
  writeTestJpeg(sources.file("small.jpg"), 100, 80);
  writeTestJpeg(sources.file("strip.jpg"), 4000, 10);
  writeImage(sources.file("small.tif"), 100, 80, 3, "UINT16", std::vector<double>(100 * 80 * 3, 30000));
  writeBytes(sources.file("damaged.jpg"), readBytes(sources.file("small.jpg")).substr(0, 300));
  writeBytes(sources.file("text.jpg"), std::string("not an image"));
  const struct {
    std::string source;
    const char* format;
    bool ok;
    int width, height;
  } cases[] = {
      {sources.file("wide.jpg"), "JPEG", true, 160, 120},
      {sources.file("tall.jpg"), "JPEG", true, 120, 160},
      {sources.file("small.jpg"), "JPEG", true, 100, 80},  // never larger than a JPEG source
      {sources.file("strip.jpg"), "JPEG", true, 160, 2},
      {sources.file("small.tif"), "TIFF", true, 160, 128},  // decoded at the rule's size
      // The camera's 1728 x 1152 preview: 1152 * 160 / 1728 = 106.67 -> 106.
      {testData("raw/IMG_5952.CR2"), "DCRAW", true, 160, 106},
      {sources.file("damaged.jpg"), "JPEG", false, 0, 0},
      {sources.file("text.jpg"), "JPEG", false, 0, 0},
      {sources.file("text.jpg"), "TIFF", false, 0, 0},
      {sources.file("small.jpg"), "DCRAW", false, 0, 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string target = tab.file("thumbnail" + std::to_string(n++));
    const Made made = makeAndRead(c.source, srgbColour(c.format), target);
    EXPECT_EQ(made.ok, c.ok) << c.source << " as " << c.format;
    EXPECT_EQ(made.width, c.width) << c.source;
    EXPECT_EQ(made.height, c.height) << c.source;
    if (made.ok) {
      // The left half is green: the brightest green sits at log2(65535) there.
      EXPECT_NEAR(made.picture.data->maximum[1], std::log2(65535.0f), 0.05f) << c.source;
      ASSERT_EQ(orx::ImageImportInfo(target).width(), c.width);
    }
  }
  // The raw preview never became a file, neither beside the source nor in the tab.
  const std::regex preview("\\.thumb\\.");
  EXPECT_FALSE(anyNameMatches(tab.folder(), preview));
  EXPECT_FALSE(anyNameMatches(std::filesystem::path(testData("raw/IMG_5952.CR2")).parent_path(), preview));
  EXPECT_FALSE(anyNameMatches(std::filesystem::current_path(), preview));
}

// A 16-bit TIFF, left half 65535, right half 13107 (0.2 of full scale). Through sRGB to sRGB
// the samples pass unchanged: 13107 / 257 = 51. With the input's curves taken as identity
// the 0.2 is linear light, which sRGB encodes as 1.055 * 0.2^(1 / 2.4) - 0.055 = 0.4845,
// that is 123.5 of 255.
TEST(writeThumbnail, ALinearInputTakesTheProfileWithLinearCurves) {
  ScratchFolder folder;
  std::vector<double> samples;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x)
      for (int c = 0; c < 3; ++c) samples.push_back(x < 8 ? 65535 : 13107);
  writeImage(folder.file("grey.tif"), 16, 8, 3, "UINT16", samples);
  const struct {
    bool linear;
    int expected;
  } cases[] = {{false, 51}, {true, 124}};
  for (const auto& c : cases) {
    const std::string target = folder.file(c.linear ? "linear" : "curved");
    ASSERT_TRUE(makeAndRead(folder.file("grey.tif"), srgbColour("TIFF", c.linear), target).ok);
    const Samples written = orx::jpegtest::decodeJpeg(target);
    EXPECT_NEAR(written.at(written.width - 1, written.height / 2, 1), c.expected, 3) << c.linear;
    EXPECT_NEAR(written.at(0, 0, 1), 255, 2) << c.linear;
  }
}

// An OpenEXR source or thumbnail file whose header claims 65535 x 16384 pixels in a few
// kilobytes is refused as damaged, naming the file, by the thumbnail job and by the reading of
// a thumbnail, before either allocates by the claim (a full-size read-back would take 12 GB):
// the child that makes them may map only a few hundred megabytes more.
TEST(writeThumbnail, AnOpenExrFileClaimingMoreThanItHoldsIsRefusedBeforeAllocating) {
  ScratchFolder folder;
  const std::string small = folder.file("small.exr"), lie = folder.file("claims.exr");
  writeExrFile(small, 64, 48, ExrLayout::scanLines, Imf::PIZ_COMPRESSION);
  writeBytes(lie, claimExrSize(readBytes(small), 65535, 16384));
  const auto refusedAsLie = [&](const std::string& message) {
    return message.find(orx::quoted(lie)) != std::string::npos &&
           message.find("65535 x 16384") != std::string::npos &&
           message.find("more pixels than the file can hold") != std::string::npos;
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        int wrong = limitAddressSpaceGrowth(std::uint64_t(256) << 20) ? 0 : 1;
        std::string message;
        const orx::ThumbnailColour colour = srgbColour("OpenEXR");
        const orx::Transform transform = orx::thumbnailTransform(colour, message);
        const std::string target = folder.file("thumbnail");
        if (orx::writeThumbnail(lie, colour, transform.get(), target, message) ||
            !refusedAsLie(message) || std::filesystem::exists(target)) {
          std::fprintf(stderr, "thumbnail job: %s\n", message.c_str());
          ++wrong;
        }
        orx::Image picture;
        message.clear();
        if (orx::readThumbnail(lie, picture, message) || !refusedAsLie(message)) {
          std::fprintf(stderr, "read back: %s\n", message.c_str());
          ++wrong;
        }
        std::filesystem::remove_all(folder.folder());  // the child's own folder
        std::_Exit(wrong);
      },
      testing::ExitedWithCode(0), "");
}

// An OpenEXR source of which one chunk decodes to half its pixels, in tiles or in scan lines,
// is refused as damaged, naming it, where a thumbnail of whatever OpenEXR's reader left in
// the rest of the chunk's pixels was made: no thumbnail file is left.
TEST(writeThumbnail, AnOpenExrFileWhoseChunkDecodesShortIsRefused) {
  ScratchFolder folder;
  const struct {
    const char* name;
    int tile;  // 0: scan lines
    Imf::Compression compression;
    int shortChunk;
  } cases[] = {{"tiles", 256, Imf::RLE_COMPRESSION, 7}, {"lines", 0, Imf::ZIP_COMPRESSION, 0}};
  std::string message;
  const orx::ThumbnailColour colour = srgbColour("OpenEXR");
  const orx::Transform transform = orx::thumbnailTransform(colour, message);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string whole = folder.file(std::string(c.name) + ".exr");
    writeUniformExr(whole, {1024, 512, c.compression, ExrChannels::rgb, Imf::HALF, 0.5f, c.tile,
                            c.tile});
    const std::string lie = folder.file(std::string(c.name) + "-short.exr");
    writeBytes(lie, exrWithShortChunk(whole, c.shortChunk));
    const std::string target = folder.file(std::string(c.name) + ".jpg");
    message.clear();
    EXPECT_FALSE(orx::writeThumbnail(lie, colour, transform.get(), target, message));
    EXPECT_NE(message.find(orx::quoted(lie)), std::string::npos) << message;
    EXPECT_NE(message.find("more pixels than the file can hold"), std::string::npos) << message;
    EXPECT_FALSE(std::filesystem::exists(target));
  }
}

// A source claiming more than a gigapixel is refused for its size, as the loaders refuse it,
// before the thumbnail job decodes any of it: 65535 x 32768 pixels in ZIP tiles of 256 x 256,
// each present with the least bytes ZIP packs a tile into (393216 / 1032 = 381).
TEST(writeThumbnail, ASourceBeyondAGigapixelIsRefusedForItsSize) {
  ScratchFolder folder;
  const std::string big = folder.file("big.exr");
  writeExrOfShortChunks(big, Imath::Box2i({0, 0}, {65534, 32767}), Imf::ZIP_COMPRESSION, 381,
                        256);
  std::string message;
  const orx::ThumbnailColour colour = srgbColour("OpenEXR");
  const orx::Transform transform = orx::thumbnailTransform(colour, message);
  const std::string target = folder.file("big.jpg");
  EXPECT_FALSE(orx::writeThumbnail(big, colour, transform.get(), target, message));
  EXPECT_NE(message.find(orx::quoted(big)), std::string::npos) << message;
  EXPECT_NE(message.find("claims more than a gigapixel"), std::string::npos) << message;
  EXPECT_FALSE(std::filesystem::exists(target));
}

namespace {

// Alerts are recorded; a question is confirmed.
class ConfirmingDialogs : public RecordedDialogs {
 public:
  orx::Answer choice(const std::string&, const std::vector<orx::Choice>&) override {
    return orx::Answer::confirm;
  }
};

// A manager in a window over a fake editor, and the main loop's job worker on its own thread.
class ImageJobs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { xvfb::initToolkit(); }
  void SetUp() override {
    setenv("HOME", home.folder().c_str(), 1);
    window.begin();
    manager = new OrxProjectManager(0, 20, 416, 585);
    window.end();
    manager->setDirectories(projects.folder(), templates.folder());
    manager->setEditor(&editor);
    manager->loadImagesFiles();
    manager->loadProjectsFiles();
    xvfb::showAndWait(&window);
    orx::jobQueue.leaveWhenEmpty(false);
    worker = std::thread([] {
      orx::allowNestedTeams();
      orx::jobQueue.runWorker();
    });
  }
  void TearDown() override {
    drainJobs();
    orx::jobQueue.leaveWhenEmpty(true);
    worker.join();
    window.remove(manager);
    delete manager;
  }

  // Waits until every job queued so far has run and its messages have been handled: a last
  // job posts a wake-up of its own, which the GUI loop sees after theirs. Returns the longest
  // time one turn of the GUI loop took meanwhile.
  double drainJobs(double timeout = 120) {
    bool done = false;
    sigc::signal<void, orx::json::Array&> marker;
    marker.connect([&done](orx::json::Array&) {
      while (Fl::awake([](void* flag) { *static_cast<bool*>(flag) = true; }, &done) != 0)
        std::this_thread::yield();
    });
    orx::jobQueue.push(marker, orx::json::Array());
    double longest = 0;
    const auto end = xvfb::deadline(timeout);
    while (!done && std::chrono::steady_clock::now() < end) {
      const auto start = std::chrono::steady_clock::now();
      Fl::wait(0.01);
      longest = std::max(longest,
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    EXPECT_TRUE(done) << "the jobs did not finish";
    return longest;
  }

  OrxProjectBrowser& browser() { return manager->currentBrowser(); }
  OrxProject* row(const std::string& name) {
    for (OrxProject* r : browser().rows())
      if (r->name() == name) return r;
    return nullptr;
  }
  std::string recordField(const std::string& path, const char* field) {
    return orx::findMember(orx::findMember(manager->currentBrowser().tab().imagesTable, path).getObj(), field).getStr();
  }
  void switchTo(const std::string& folder) {
    manager->projectsDirectoryField->value(folder.c_str());
    ASSERT_TRUE(manager->saveSettings());
  }
  // Keeps the worker busy until `open` is set.
  void holdWorker(std::atomic<bool>& open) {
    sigc::signal<void, orx::json::Array&> gate;
    gate.connect([&open](orx::json::Array&) {
      while (!open) std::this_thread::yield();
    });
    orx::jobQueue.push(gate, orx::json::Array());
  }
  OrxProject* make(const std::vector<std::string>& paths) {
    editor.choices = {paths};
    manager->createOneProject();
    return row(orx::projectNameFromImages(paths));
  }
  // Rests the real pointer on the thumbnail, as the box's resting check reads it, until its
  // tooltip is up; the tooltip's text.
  std::string restPointerOn(OrxThumbnail* thumbnail) {
    Fl_Window* shown = thumbnail->window();
    XRaiseWindow(fl_display, fl_xid(shown));
    int x = thumbnail->x() + thumbnail->w() / 2, y = thumbnail->y() + thumbnail->h() / 2;
    for (Fl_Widget* w = thumbnail->parent(); w && w != shown; w = w->parent())
      if (w->as_window()) x += w->x(), y += w->y();
    XWarpPointer(fl_display, 0, fl_xid(shown), 0, 0, 0, 0, x, y);
    XSync(fl_display, False);
    xvfb::mouseMove(shown, x, y);
    EXPECT_TRUE(xvfb::waitFor([&] { return Fl_Tooltip::current() == thumbnail->infoBox; }));
    return thumbnail->infoBox->tooltip() ? thumbnail->infoBox->tooltip() : "";
  }
  // A new manager over the Projects folder `folder`, started as the program starts it: both
  // images files, the check of the images' folders, both projects files, then the cache
  // files the records lack are queued.
  void restart(const std::string& folder) {
    drainJobs();
    window.remove(manager);
    delete manager;
    window.begin();
    manager = new OrxProjectManager(0, 20, 416, 585);
    window.end();
    manager->setDirectories(folder, templates.folder());
    manager->setEditor(&editor);
    manager->loadImagesFiles();
    manager->validateImagePaths();
    manager->loadProjectsFiles();
    for (OrxProjectBrowser* tab : {manager->projectsBrowser, manager->templatesBrowser})
      manager->images().queueMissingImageFiles(*tab);
    window.redraw();
  }

  ScratchFolder home, projects, templates, images;
  ConfirmingDialogs dialogs;
  FakeEditor editor;
  Orx_Double_Window window{416, 605};
  OrxProjectManager* manager = nullptr;
  std::thread worker;
};

}  // namespace

// Each good image gets its thumbnail, named in its record only once the file is complete,
// and its full metadata; a damaged image between them leaves its record empty. Both cache
// files get the user's file mode, here 0666 less a umask of 027.
TEST_F(ImageJobs, ThumbnailsAndTextsArriveInTheRows) {
  const mode_t userMask = ::umask(027);
  writeTestJpeg(images.file("a_wide.jpg"), 4000, 3000);
  writeBytes(images.file("b_damaged.jpg"), std::string("\xFF\xD8 broken", 9));
  writeTestJpeg(images.file("c_strip.jpg"), 4000, 10);
  std::filesystem::copy_file(testData("bracketed-fairy-phone/fairy_ev0.jpg"), images.file("d_fairy.jpg"));
  const std::vector<std::string> paths = {images.file("a_wide.jpg"), images.file("b_damaged.jpg"),
                                          images.file("c_strip.jpg"), images.file("d_fairy.jpg")};
  OrxProject* r = make(paths);
  ASSERT_TRUE(r);
  for (const std::string& path : paths) EXPECT_EQ(recordField(path, "thumbnail"), "") << path;
  drainJobs();
  ::umask(userMask);

  const struct {
    std::string path;
    int width, height;
  } cases[] = {{paths[0], 160, 120}, {paths[1], 0, 0}, {paths[2], 160, 2}, {paths[3], 160, 120}};
  for (const auto& c : cases) {
    const std::string name = recordField(c.path, "thumbnail");
    EXPECT_EQ(name.empty(), c.width == 0) << c.path;
    if (!name.empty()) {
      EXPECT_EQ(name, orx::cacheFileName(c.path, ".thumbnail"));
      EXPECT_EQ(orx::ImageImportInfo(projects.file(name)).width(), c.width) << c.path;
    }
    const OrxThumbnail* thumbnail = r->findThumbnail(c.path);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->image.shared->width, c.width) << c.path;
    EXPECT_EQ(thumbnail->image.shared->height, c.height) << c.path;
  }
  // The full batch's texts: the camera of the fairy photograph appears in its box.
  const OrxThumbnail* fairy = r->findThumbnail(paths[3]);
  EXPECT_NE(fairy->image.data->infoText.find("File Name"), std::string::npos);
  EXPECT_NE(fairy->image.data->exifText.find("---- EXIF ----"), std::string::npos);
  EXPECT_TRUE(r->active());
  // Stored at once, and no private file is left in the tab's folder.
  EXPECT_NE(readBytes(projects.file(".orximages")).find(orx::cacheFileName(paths[0], ".thumbnail")),
            std::string::npos);
  EXPECT_FALSE(anyNameMatches(projects.folder(), std::regex("^\\.[0-9A-F]{32}-")));
  for (const char* field : {"thumbnail", "metadata"}) {
    struct stat info {};
    ASSERT_EQ(::stat(projects.file(recordField(paths[3], field)).c_str(), &info), 0) << field;
    EXPECT_EQ(info.st_mode & 0777, 0640u) << field;
  }
}

// The pointer resting on the "?" of an image whose thumbnail could not be made shows why,
// naming the image; a good image beside it shows its own texts.
TEST_F(ImageJobs, AThumbnailThatCannotBeMadeSaysWhyUnderThePointer) {
  writeTestJpeg(images.file("good.jpg"), 64, 48);
  writeBytes(images.file("text.jpg"), std::string("not an image"));
  const std::vector<std::string> paths = {images.file("good.jpg"), images.file("text.jpg")};
  OrxProject* r = make(paths);
  ASSERT_TRUE(r);
  drainJobs();
  OrxThumbnail* failed = r->findThumbnail(paths[1]);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->image.shared->width, 0);
  EXPECT_EQ(r->findThumbnail(paths[0])->failure, "");

  const std::string expected =
      "\"" + paths[1] + "\" is not a JPEG image that can be read: Not a JPEG file";
  EXPECT_EQ(restPointerOn(failed).substr(0, expected.size()), expected);
}

// Without exiftool an image has no metadata text: the pointer resting on its thumbnail shows
// what the program knows, the file's name and size, and no empty box; a name of '@' and a
// line break shows as itself.
TEST_F(ImageJobs, WithoutExiftoolAThumbnailShowsItsFilesNameAndSize) {
  const std::vector<std::string> paths = {images.file("dusk.jpg"), images.file("a@b\nc.jpg")};
  for (const std::string& path : paths) writeTestJpeg(path, 64, 48);
  ScopedEnvironment noExiftool{"PATH", images.folder().c_str()};
  OrxProject* r = make(paths);
  ASSERT_TRUE(r);
  drainJobs();
  const struct {
    std::string path;
    const char* shownName;
  } cases[] = {{paths[0], "dusk.jpg"}, {paths[1], "a@@b\\nc.jpg"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    OrxThumbnail* thumbnail = r->findThumbnail(c.path);
    ASSERT_TRUE(thumbnail);
    ASSERT_GT(thumbnail->image.shared->width, 0);
    ASSERT_EQ(thumbnail->image.data->infoText.find_first_not_of(" \n"), std::string::npos);
    const std::string size = std::to_string(std::filesystem::file_size(c.path));
    EXPECT_EQ(restPointerOn(thumbnail),
              std::string("File name: ") + c.shownName + "\nFile size: " + size + " bytes");
  }
}

TEST_F(ImageJobs, AProjectWhoseSetIsGoneKeepsEmptyThumbnailsAndStaysActive) {
  const std::vector<std::string> paths = {images.file("x.jpg")};
  writeTestJpeg(paths[0], 64, 48);
  browser().tab().registerImages(paths);
  OrxProject* r = manager->createProjectFromImages(paths);
  for (orx::json::Pair& member : browser().tab().findProject(r->name())->value.getObj())
    if (member.name == "ParameterSet") member.value = std::string("Deleted set");
  manager->images().queueImageJobs(browser(), paths);
  drainJobs();
  EXPECT_EQ(recordField(images.file("x.jpg"), "thumbnail"), "");
  EXPECT_EQ(r->findThumbnail(images.file("x.jpg"))->image.shared->width, 0);
  EXPECT_TRUE(r->active());
}

// 50 images in ten projects, queued while the worker is held. Four rows go before their jobs
// run; once the first row's thumbnails have arrived the folder is switched to one whose table
// holds some of the same images. Nothing the jobs made for the old folder reaches the new one,
// nothing is left half-made, and the GUI loop keeps turning.
TEST_F(ImageJobs, DeletingRowsAndSwitchingTheFolderWhileJobsRun) {
  ScratchFolder other;
  std::vector<std::string> all;
  for (int p = 0; p < 10; ++p)
    for (int i = 0; i < 5; ++i) {
      all.push_back(images.file("p" + std::to_string(p) + "_" + std::to_string(i) + ".jpg"));
      writeTestJpeg(all.back(), 400 + 8 * i, 300);
    }
  const std::vector<std::string> shared(all.begin() + 45, all.end());
  switchTo(other.folder());
  browser().tab().registerImages(shared);
  manager->createProjectFromImages(shared);
  switchTo(projects.folder());

  std::atomic<bool> open{false};
  holdWorker(open);
  for (int p = 0; p < 10; ++p)
    ASSERT_TRUE(make(std::vector<std::string>(all.begin() + 5 * p, all.begin() + 5 * p + 5)));
  for (OrxProject* r : browser().rows()) r->setSelected(r->name() < "p4");
  manager->deleteSelected();
  open = true;
  ASSERT_TRUE(xvfb::waitFor([&] { return !recordField(all[20], "thumbnail").empty(); }, 300));
  switchTo(other.folder());
  const double longest = drainJobs(600);
  EXPECT_LT(longest, 0.1);

  for (const std::string& path : shared) EXPECT_EQ(recordField(path, "thumbnail"), "") << path;
  std::vector<std::string> thumbnailNames;
  for (const std::string& path : all) thumbnailNames.push_back(orx::cacheFileName(path, ".thumbnail"));
  for (const std::string& name : fileNames(other.folder()))
    EXPECT_EQ(std::count(thumbnailNames.begin(), thumbnailNames.end(), name), 0) << name;
  for (const std::string& folder : {projects.folder(), other.folder()})
    EXPECT_FALSE(anyNameMatches(folder, std::regex("^\\.[0-9A-F]{32}-"))) << folder;
  // The deleted projects' images have no thumbnail in the old folder; the first kept row has.
  for (int i = 0; i < 20; ++i)
    EXPECT_FALSE(std::filesystem::exists(projects.file(thumbnailNames[std::size_t(i)]))) << all[std::size_t(i)];
  EXPECT_TRUE(std::filesystem::exists(projects.file(thumbnailNames[20])));
}

namespace {

orx::json::Object storedTable(const std::string& file) {
  orx::json::Value root;
  EXPECT_TRUE(orx::json::read(readBytes(file), root)) << file;
  return root.type() == orx::json::Type::Object ? root.getObj() : orx::json::Object();
}

// The MD5 of the file's bytes, or a note that it is not there.
std::string digestOf(const std::string& file) {
  return std::filesystem::is_regular_file(file) ? orx::md5Hex(readBytes(file)) : "(no file)";
}

std::string storedName(const orx::json::Object& table, const std::string& path, const char* kind) {
  return orx::findMember(orx::findMember(table, path).getObj(), kind).getStr();
}

}  // namespace

// Image A's stored record names, as its cache file of one kind, a file that is not its own:
// image C's in another folder (a copy from another HOME), C's in the tab's folder, or a name
// in the tab's folder that the program does not give (holding a copy of C's file). A start
// gives A its own name: the metadata text is made again by exiftool where A's own file is
// gone, the thumbnail by the job, and a developed file is named only where A's own is there.
// A then shows and renders with its own text and light value (6.0, C's is 4.1) and opens
// from its own files; C's files are untouched, and no two records name one file.
TEST_F(ImageJobs, AStartGivesEachRecordItsOwnCacheFiles) {
  const std::string a = images.file("a.jpg"), c = images.file("c.jpg");
  std::filesystem::copy_file(testData("bracketed-fairy-phone/fairy_ev-1.jpg"), a);
  std::filesystem::copy_file(testData("bracketed-fairy-phone/fairy_ev+1.jpg"), c);
  ASSERT_TRUE(make({a, c}));
  drainJobs();
  // Developed files of other sizes than the 1440 x 1080 sources, so that a width tells
  // which file an open read: A's 200 wide, C's 1024.
  const struct {
    std::string path, frame;
  } developed[] = {{a, "bracketed-night-aeb-tiny/DSC08201.JPG"},
                   {c, "bracketed-window-tripod/window_ev0.jpg"}};
  for (const auto& d : developed) {
    orx::Image frame(testData(d.frame), orx::fileImageHandler);
    const std::string name = orx::cacheFileName(d.path, ".prepared");
    std::string error;
    ASSERT_TRUE(OrxImageRegistry::savePreparedImage(frame, projects.file(name), error)) << error;
    OrxImageRegistry::setDevelopedFile(browser().tab(), d.path, name);
  }
  ASSERT_TRUE(manager->saveAll());
  std::map<std::string, std::string> madeFiles;  // name to digest, as made for A and C
  for (const std::string& path : {a, c})
    for (const orx::CacheKind& kind : orx::cacheKinds) {
      const std::string name = orx::cacheFileName(path, kind.suffix);
      ASSERT_TRUE(std::filesystem::is_regular_file(projects.file(name))) << path << kind.suffix;
      madeFiles[name] = digestOf(projects.file(name));
    }
  const std::string oddName = orx::md5Hex(a + ".elsewhere");

  enum Shape { cInAnotherFolder, cHere, oddHere };
  const struct {
    const char* label;
    int kind;  // of orx::cacheKinds
    Shape shape;
    bool ownGone;  // A's own file of the kind is gone too
  } cases[] = {
      {"metadata: C's in another folder, A's own gone", 2, cInAnotherFolder, true},
      {"metadata: C's here", 2, cHere, false},
      {"metadata: a name of no rule, A's own gone", 2, oddHere, true},
      {"thumbnail: C's in another folder", 1, cInAnotherFolder, false},
      {"thumbnail: C's here, A's own gone", 1, cHere, true},
      {"thumbnail: a name of no rule", 1, oddHere, false},
      {"developed: C's in another folder, A's own gone", 0, cInAnotherFolder, true},
      {"developed: C's here", 0, cHere, false},
      {"developed: a name of no rule, A's own gone", 0, oddHere, true},
  };
  std::vector<std::unique_ptr<ScratchFolder>> folders;  // each holds its start's tables to the end
  for (const auto& t : cases) {
    SCOPED_TRACE(t.label);
    const char* kind = orx::cacheKinds[t.kind].key;
    const std::string own = orx::cacheFileName(a, orx::cacheKinds[t.kind].suffix);
    const std::string cs = orx::cacheFileName(c, orx::cacheKinds[t.kind].suffix);
    folders.push_back(std::make_unique<ScratchFolder>());
    const ScratchFolder& folder = *folders.back();
    for (const auto& entry : std::filesystem::directory_iterator(projects.folder()))
      std::filesystem::copy_file(entry.path(), folder.file(entry.path().filename()));
    if (t.ownGone) std::filesystem::remove(folder.file(own));
    std::string foreign = t.shape == cInAnotherFolder ? projects.file(cs) : cs;
    if (t.shape == oddHere) {
      foreign = oddName;
      std::filesystem::copy_file(projects.file(cs), folder.file(oddName));
    }
    orx::json::Object table = storedTable(folder.file(".orximages"));
    for (orx::json::Pair& record : table)
      if (record.name == a)
        for (orx::json::Pair& field : record.value.getObj())
          if (field.name == kind) field.value = foreign;
    writeBytes(folder.file(".orximages"), orx::json::writeFormatted(orx::json::Value(table)));

    restart(folder.folder());
    drainJobs();

    const orx::json::Object stored = storedTable(folder.file(".orximages"));
    // A developed file is only ever made by Prepare.
    const std::string expected = t.kind == 0 && t.ownGone ? "" : own;
    EXPECT_EQ(storedName(stored, a, kind), expected);
    std::set<std::string> named;
    for (const orx::json::Pair& record : stored)
      for (const orx::CacheKind& k : orx::cacheKinds) {
        const std::string name = orx::findMember(record.value.getObj(), k.key).getStr();
        EXPECT_TRUE(name.empty() || named.insert(name).second) << name << " is named twice";
      }
    for (const orx::CacheKind& k : orx::cacheKinds) {
      const std::string name = orx::cacheFileName(c, k.suffix);
      EXPECT_EQ(storedName(stored, c, k.key), name);
      EXPECT_EQ(digestOf(folder.file(name)), madeFiles[name]) << "C's " << k.key;
      EXPECT_EQ(digestOf(projects.file(name)), madeFiles[name]) << "the other folder's " << k.key;
    }
    if (t.kind == 1) {
      EXPECT_EQ(digestOf(folder.file(own)), madeFiles[own]);
    }
    const orx::ImageMetadata text = orx::readImageMetadata(folder.file(orx::metadataFileName(a)));
    EXPECT_NE(text.infoText.find("a.jpg"), std::string::npos) << text.infoText;
    EXPECT_FLOAT_EQ(text.lightValue, 6.0f);
    // What Edit and the Render batch open for A: its own developed file or its source, with
    // its own light value.
    std::vector<orx::Image> opened;
    ASSERT_TRUE(manager->images().loadEditorImages(browser().tab(), {a}, opened,
                                                   orx::fileImageHandler));
    EXPECT_EQ(opened.at(0).shared->width, t.kind == 0 && t.ownGone ? 1440 : 200);
    EXPECT_FLOAT_EQ(opened.at(0).data->lightValue, 6.0f);
    EXPECT_TRUE(dialogs.alerts.empty()) << ::testing::PrintToString(dialogs.alerts);
  }
}
