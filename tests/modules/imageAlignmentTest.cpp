#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "base/parallel.h"
#include "image/model/ImageData.h"
#include "modules/refreshHistograms.h"
#include "modules/imageAlignment.h"
#include "modules/ProgressRun.h"
#include "modules/statisticsCells.h"
#include "tests/modules/alignmentFixture.h"
#include "toolkit/Progress.h"

namespace {

using alignment::makeImage;
using alignment::movedCopy;
using alignment::texture;

constexpr double minResponseLog2 = 4;  // a band 12 EV deep below the darkest maximum

struct Shift {
  int x, y;
};

// Aligns the images with histograms counted as the shell leaves them (all shifts zero first),
// and returns the stored shifts in the order given.
std::vector<Shift> align(std::vector<orx::Image> images) {
  for (orx::Image& image : images) image.data->tripodShiftX = image.data->tripodShiftY = 0;
  orx::refreshHistograms(images);
  orx::alignTripodImages(images, minResponseLog2);
  std::vector<Shift> shifts;
  for (const orx::Image& image : images)
    shifts.push_back({image.data->tripodShiftX, image.data->tripodShiftY});
  return shifts;
}

orx::Image textured(int size) {
  return makeImage(size, size, [](int x, int y, int) { return texture(x, y); });
}

}  // namespace

// A brighter copy moved by a known amount is found exactly; the first image is the darker one
// only by its histogram, so listing the brighter image first must not change the reference.
TEST(TripodAlignment, FindsKnownShiftsOfTexturedImages) {
  const struct {
    int size, dx, dy;
    bool brighterFirst;
  } cases[] = {
      {256, 0, 0, false}, {256, 5, -3, false}, {300, -17, 40, true}, {300, 60, -45, false},
      // Short side under 129 pixels: fewer than seven levels, aligned on those that exist.
      {100, 3, 2, false}, {40, -2, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " px, " << c.dx << ", " << c.dy);
    const orx::Image darker = textured(c.size);
    const orx::Image brighter = movedCopy(darker, c.dx, c.dy, 2.0f);
    const std::vector<Shift> shifts =
        c.brighterFirst ? align({brighter, darker}) : align({darker, brighter});
    const Shift found = shifts[c.brighterFirst ? 0 : 1];
    const Shift reference = shifts[c.brighterFirst ? 1 : 0];
    EXPECT_EQ(reference.x, 0);
    EXPECT_EQ(reference.y, 0);
    EXPECT_EQ(found.x, c.dx);
    EXPECT_EQ(found.y, c.dy);
  }
}

TEST(TripodAlignment, ShiftBeyondTheSearchRangeIsNotFound) {
  const orx::Image darker = textured(400);
  const std::vector<Shift> shifts = align({darker, movedCopy(darker, 140, 0, 2.0f)});
  EXPECT_NE(shifts[1].x, 140);
  EXPECT_LE(std::abs(shifts[1].x), 127);
  EXPECT_LE(std::abs(shifts[1].y), 127);
}

// Each image is aligned to its darker neighbour and carried to the darkest one's frame; the
// result is the same for any worker count.
TEST(TripodAlignment, ThreeImagesChainToTheDarkest) {
  const orx::Image first = textured(256);
  const orx::Image middle = movedCopy(first, 5, -3, 1.0f);
  const orx::Image last = movedCopy(middle, 2, 4, 1.0f);
  for (int threads : {1, 2, 16}) {
    SCOPED_TRACE(threads);
    orx::setWorkerThreadCount(threads);
    const std::vector<Shift> shifts = align({last, first, middle});
    EXPECT_EQ(shifts[1].x, 0);
    EXPECT_EQ(shifts[1].y, 0);
    EXPECT_EQ(shifts[2].x, 5);
    EXPECT_EQ(shifts[2].y, -3);
    EXPECT_EQ(shifts[0].x, 7);
    EXPECT_EQ(shifts[0].y, 1);
  }
  orx::setWorkerThreadCount(0);
}

// Real frames of a tripod bracket, two EV apart, moved by known amounts.
TEST(TripodAlignment, FindsShiftsOfRealFrames) {
  const orx::Image darker = alignment::openTestImage("bracketed-window-tripod/window_ev-2.jpg");
  const orx::Image brighter = alignment::openTestImage("bracketed-window-tripod/window_ev0.jpg");
  const struct {
    int dx, dy;
  } cases[] = {{0, 0}, {5, -3}, {-31, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
    const std::vector<Shift> shifts = align({brighter, movedCopy(darker, c.dx, c.dy)});
    EXPECT_EQ(shifts[1].x, 0);
    EXPECT_EQ(shifts[1].y, 0);
    EXPECT_EQ(shifts[0].x, -c.dx);
    EXPECT_EQ(shifts[0].y, -c.dy);
  }
}

// Uniform pictures threshold to empty bitmaps, where every candidate ties: the estimate must
// stay where it started.
TEST(TripodAlignment, TiesKeepTheCurrentShift) {
  const orx::Image flat = makeImage(256, 256, [](int, int, int) { return -4.0f; });
  const orx::Image other = makeImage(256, 256, [](int, int, int) { return -4.0f; });
  const std::vector<Shift> shifts = align({flat, other});
  EXPECT_EQ(shifts[1].x, 0);
  EXPECT_EQ(shifts[1].y, 0);
}

// A brighter image entirely above the darkest image's maximum has no common threshold: its
// pair is skipped, it keeps its neighbour's shift, and the search's cost leaves the total.
TEST(TripodAlignment, ProgressTotalsAndSkippedPairs) {
  const orx::Image first = textured(256);
  const orx::Image middle = movedCopy(first, 5, -3, 2.0f);
  const orx::Image burnt = makeImage(256, 256, [](int x, int y, int) { return 3 + texture(x, y) / 8; });
  orx::Progress* progress = orx::Progress::instance();

  align({first, middle, movedCopy(middle, 1, 1, 2.0f)});
  EXPECT_EQ(progress->total, 7747);
  EXPECT_EQ(orx::alignmentProgressTotal(3), 7747);

  burnt.data->tripodShiftX = 50;
  const std::vector<Shift> shifts = align({first, middle, burnt});
  EXPECT_EQ(progress->total, 4064);
  EXPECT_EQ(shifts[2].x, 5);
  EXPECT_EQ(shifts[2].y, -3);
}

// The units the pyramids and the search report add up to the run's total, so the bar ends
// full: 2 x 127 for the pyramids and 29 x 127 for the search of one pair.
TEST(TripodAlignment, OnePairFillsTheProgressBar) {
  const orx::Image darker = textured(256);
  const orx::Image brighter = movedCopy(darker, 2, 1);
  std::vector<orx::TripodSource> sources;
  for (const orx::Image& image : {darker, brighter})
    sources.push_back(orx::tripodSource(image.data->levels, image.data->baseWindow(),
                                           orx::evCountsOf(image.data->histograms[1]),
                                           orx::alignmentLevelCount));
  orx::Progress* progress = orx::Progress::instance();
  orx::ProgressRun run("", double(orx::alignmentProgressTotal(2)), 10);
  orx::AlignmentPyramid a, b;
  orx::buildAlignmentPyramid(sources[0], orx::alignmentLevelCount, a, run);
  orx::buildAlignmentPyramid(sources[1], orx::alignmentLevelCount, b, run);
  EXPECT_LT(progress->value(), 0.1f);  // 254 of 3937 units
  orx::searchShift(a, b, 0.5, run);
  EXPECT_EQ(progress->value(), 1.f);
}

TEST(TripodAlignment, SingleImageChangesNothing) {
  orx::Image only = textured(256);
  only.data->tripodShiftX = 7;
  only.data->tripodShiftY = -7;
  orx::Progress* progress = orx::Progress::instance();
  progress->total = 123;
  orx::alignTripodImages({only}, minResponseLog2);
  orx::alignTripodImages({}, minResponseLog2);
  EXPECT_EQ(only.data->tripodShiftX, 7);
  EXPECT_EQ(only.data->tripodShiftY, -7);
  EXPECT_EQ(progress->total, 123);
}
