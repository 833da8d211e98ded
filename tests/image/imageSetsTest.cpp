// The frames of a set opened together: every level, range and extreme pixel and every failure
// text equal to opening the files one by one, for any worker count; the progress of the set as
// one run.
#include "image/loaders/imageSets.h"

#include "base/parallel.h"
#include "image/loaders/ResponseTablePointers.h"
#include "image/loaders/imageHandlers.h"
#include "image/model/ImageData.h"
#include "image/model/OrxException.h"
#include "image/raw/RawSettings.h"
#include "tests/image/imageTestFixture.h"
#include "tests/image/loaderFixture.h"
#include "tests/image/rawFixture.h"
#include "tests/scopedGlobals.h"
#include "toolkit/ProgressScope.h"
#include "toolkit/backgroundTask.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

using orxtest::testData;

// What a one-by-one open gives for a file: every level's bits and the scalars of the image,
// or the failure text.
struct Outcome {
  std::string failure;
  std::vector<unsigned short> bits;
  std::vector<float> scalars;
  bool operator==(const Outcome& o) const {
    return failure == o.failure && bits == o.bits && scalars == o.scalars;
  }
};

Outcome outcomeOf(const orx::Image& image) {
  Outcome out;
  const ImageData& d = *image.data;
  for (const auto& level : d.levels)
    for (int y = 0; y < level.height(); ++y)
      for (const orx::HalfRgb* p = level.rowBegin(y); p != level.rowEnd(y); ++p)
        for (int c = 0; c < 3; ++c) out.bits.push_back((*p)[c].bits());
  out.scalars = {d.minimum[0], d.minimum[1], d.minimum[2], d.maximum[0], d.maximum[1],
                 d.maximum[2], d.darkestValue, d.brightestValue, float(d.darkestX),
                 float(d.darkestY), float(d.brightestX), float(d.brightestY),
                 float(image.shared->width), float(image.shared->height)};
  return out;
}

Outcome openedOneByOne(const std::string& path) {
  try {
    return outcomeOf(orx::Image(path));
  } catch (const OrxException& e) {
    return {e.what(), {}, {}};
  }
}

// Counts the runs and steps reported while a set opens.
struct CountingReport : orx::ProgressReport {
  std::atomic<int> starts{0}, steps{0}, finishes{0};
  void start(int) override { ++starts; }
  void step() override { ++steps; }
  void finish() override { ++finishes; }
};

class ImageSets : public ::testing::Test {
 protected:
  void SetUp() override { orxtest::initLoading(); }
  void TearDown() override {
    signal_response_tables.clear();
    signal_raw_settings.clear();
    OrxSharedImage::clearHandlers();
    EXPECT_EQ(OrxSharedImage::registryCount(), 0);
  }
  orxtest::ScratchFolder scratch;
};

// Each set through its handlers: the reference opens every file alone (one after the other,
// released in between), then the set is opened together with 1, 2 and 8 workers.
TEST_F(ImageSets, EveryFrameEqualsItsOneByOneOpenForAnyWorkerCount) {
  // A gamma table on red takes the lookup with a table; green and blue read without one.
  std::vector<float> gamma(65536);
  for (int i = 0; i < 65536; ++i) gamma[std::size_t(i)] = float(i) * float(i) / 65535.0f;
  signal_response_tables.connect([&](ResponseTablePointers& t) { t.red = gamma.data(); });
  signal_raw_settings.connect([](RawSettings& s) {
    s = RawSettings();
    s.cameraWhiteBalance = 1;
  });

  const std::string tiff = scratch.file("odd.tif"), cut = scratch.file("cut.jpg");
  std::vector<double> samples(7 * 5 * 3);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = double(i * 997 % 65536);
  orxtest::writeImage(tiff, 7, 5, 3, "UINT16", samples);
  const std::string jpegBytes = orxtest::readBytes(testData("bracketed-fairy-phone/fairy_ev0.jpg"));
  orxtest::writeBytes(cut, jpegBytes.substr(0, jpegBytes.size() / 3));
  const std::string missing = scratch.file("none.jpg");
  const std::string dng = scratch.file("small.dng");
  orx::test::writeSyntheticDng(dng, 1000);

  const struct {
    const char* name;
    std::vector<ImageFormatHandler> handlers;
    std::vector<std::string> paths;
  } sets[] = {
      {"JPEG and TIFF with failures in the middle and a file twice",
       {orx::fileImageHandler},
       {testData("bracketed-fairy-phone/fairy_ev-2.jpg"), cut, tiff, missing,
        testData("bracketed-fairy-phone/fairy_ev+2.jpg"), tiff,
        testData("bracketed-night-aeb-tiny/DSC08201.JPG")}},
      {"camera raw", {orx::rawImageHandler}, {orx::test::sharedRawFile(), dng}},
  };
  for (const auto& set : sets) {
    OrxSharedImage::clearHandlers();
    for (ImageFormatHandler h : set.handlers) OrxSharedImage::addHandler(h);
    testing::internal::CaptureStdout();  // the handlers print their refusals
    std::vector<Outcome> alone;
    for (const std::string& path : set.paths) alone.push_back(openedOneByOne(path));
    for (int workers : {1, 2, 8}) {
      const orxtest::ScopedWorkerCount pinned(workers);
      const std::vector<orx::OpenedImage> opened = orx::openImages(set.paths);
      ASSERT_EQ(opened.size(), set.paths.size());
      for (std::size_t i = 0; i < opened.size(); ++i) {
        const Outcome together = opened[i].failure.empty()
                                     ? outcomeOf(opened[i].image)
                                     : Outcome{opened[i].failure, {}, {}};
        EXPECT_TRUE(together == alone[i]) << set.name << ", " << workers << " workers, "
                                          << set.paths[i] << ": " << together.failure;
      }
      // A path given twice is one registered image.
      for (std::size_t i = 0; i < opened.size(); ++i)
        for (std::size_t j = i + 1; j < opened.size(); ++j)
          if (set.paths[i] == set.paths[j] && opened[i].failure.empty()) {
            EXPECT_EQ(opened[i].image.shared, opened[j].image.shared) << set.paths[i];
          }
    }
    testing::internal::GetCapturedStdout();
  }
  // The failures are the one-by-one texts, so they name their files.
  OrxSharedImage::clearHandlers();
  OrxSharedImage::addHandler(orx::fileImageHandler);
  testing::internal::CaptureStdout();
  const std::vector<orx::OpenedImage> opened = orx::openImages({tiff, cut, missing});
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(opened[0].failure.empty()) << opened[0].failure;
  EXPECT_NE(opened[1].failure.find("cut.jpg"), std::string::npos) << opened[1].failure;
  EXPECT_FALSE(opened[2].failure.empty());
}

// Frames loading side by side report into one run of four steps per frame, so the bar fills
// once instead of restarting with each frame; while another task runs, each file fails as
// it would alone and nothing stays registered.
TEST_F(ImageSets, TheSetReportsOneRunAndWaitsForNoOtherTask) {
  OrxSharedImage::addHandler(orx::fileImageHandler);
  const std::vector<std::string> paths = {testData("bracketed-night-aeb-tiny/DSC08201.JPG"),
                                          testData("bracketed-night-aeb-tiny/DSC08202.JPG"),
                                          testData("bracketed-night-aeb-tiny/DSC08203.JPG")};
  const orxtest::ScopedWorkerCount pinned(4);
  {
    CountingReport counting;
    orx::ProgressReport* previous = orx::setProgressReport(&counting);
    const std::vector<orx::OpenedImage> opened = orx::openImages(paths);
    orx::setProgressReport(previous);
    for (const orx::OpenedImage& o : opened) EXPECT_TRUE(o.failure.empty()) << o.failure;
    EXPECT_EQ(counting.starts, 1);
    EXPECT_EQ(counting.steps, 12);
    EXPECT_EQ(counting.finishes, 1);
  }
  taskState = taskRunning;
  testing::internal::CaptureStdout();
  const std::vector<orx::OpenedImage> refused = orx::openImages(paths);
  testing::internal::GetCapturedStdout();
  taskState = taskIdle;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    EXPECT_NE(refused[i].failure.find("another task"), std::string::npos) << refused[i].failure;
    EXPECT_NE(refused[i].failure.find(paths[i]), std::string::npos) << refused[i].failure;
  }
}

}  // namespace
