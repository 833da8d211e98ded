#include "engine/align/tripodAlignment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>

#include "base/parallel.h"
#include "base/workReport.h"
#include "engine/stats/overlapHistograms.h"
#include "tests/engine/statsFixture.h"

namespace {

using orx::test::HalfPicture;

// Counts of 100 values evenly spread over [from, to) EV.
orx::EvCounts spread(double from, double to) {
  orx::EvCounts counts;
  const orx::EvCellLookup lookup = orx::evCellLookup();
  for (int i = 0; i < 100; ++i) counts.cells[std::size_t(lookup.cell(from + (to - from) * (i + 0.5) / 100))] += 1;
  return counts;
}

orx::ThresholdBitmap bitmap(int width, int height, std::initializer_list<std::pair<int, int>> set) {
  orx::ThresholdBitmap b;
  b.width = width;
  b.height = height;
  b.words = (width + 63) / 64;
  b.bits.assign(std::size_t(b.words * height), 0);
  for (const auto& [x, y] : set) b.bits[std::size_t(y * b.words + x / 64)] |= std::uint64_t(1) << (x % 64);
  return b;
}

// An image and its coarser levels, each every second pixel of the finer one.
struct Pyramid {
  std::vector<HalfPicture> levels;
  orx::TripodSource source() {
    orx::TripodSource s;
    s.full = levels[0].rows();
    s.green = orx::countGreen(s.full);
    for (std::size_t k = 1; k < levels.size(); ++k) s.coarser.push_back(levels[k].rows());
    return s;
  }
};

Pyramid pyramid(int width, int height, unsigned seed, int levels) {
  Pyramid p;
  p.levels.push_back(orx::test::noisyPicture(width, height, seed));
  for (int k = 1; k < levels; ++k) p.levels.push_back(orx::test::subsampled(p.levels.back(), 2));
  return p;
}

}  // namespace

// The percentile search: the median when both medians lie in the band (its limits included),
// otherwise halving towards the side the medians must move to, strictly inside only.
TEST(TripodAlignment, ThresholdPercentileSearch) {
  const orx::EvCounts a = spread(-8, -4), b = spread(-6, -2);
  const double medianA = orx::quantileEv(a, 0.5);
  const double medianB = orx::quantileEv(b, 0.5);
  const struct {
    double lo, hi;
    bool found;
    double percentile;
  } cases[] = {
      {-10, 0, true, 0.5},
      {medianA, medianB, true, 0.5},           // limits count as inside at the median
      {-5.9, 0, true, 0.75},                   // A's median too dark: upwards
      {-10, -4.2, true, 0.25},                 // B's median too bright: downwards
      {-3.99, 0, false, 0},                    // nothing of A reaches above the band's floor
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lo << " .. " << c.hi);
    double p = -1;
    EXPECT_EQ(orx::findThresholdPercentile(a, b, c.lo, c.hi, p), c.found);
    if (c.found) {
      EXPECT_DOUBLE_EQ(p, c.percentile);
    }
  }
}

// Bitmaps 70 pixels wide span two words: moves must carry bits across the word boundary and
// drop those pushed past the width.
TEST(TripodAlignment, BitmapDifferenceAcrossWords) {
  const struct {
    const char* name;
    orx::ThresholdBitmap reference, moving;
    int dx, dy;
    long long differing;
  } cases[] = {
      {"unmoved", bitmap(70, 2, {{63, 0}}), bitmap(70, 2, {{62, 0}}), 0, 0, 2},
      {"one right", bitmap(70, 2, {{63, 0}}), bitmap(70, 2, {{62, 0}}), 1, 0, 0},
      {"into the next word", bitmap(70, 2, {{64, 0}}), bitmap(70, 2, {{62, 0}}), 2, 0, 0},
      {"a whole word right", bitmap(70, 2, {{66, 0}}), bitmap(70, 2, {{2, 0}}), 64, 0, 0},
      {"a whole word left", bitmap(70, 2, {{2, 0}}), bitmap(70, 2, {{66, 0}}), -64, 0, 0},
      // Row 0 of the reference meets nothing; the moved bit lands on an empty row 1.
      {"one down", bitmap(70, 2, {{63, 0}}), bitmap(70, 2, {{62, 0}}), 1, 1, 2},
      {"past the width", bitmap(70, 2, {}), bitmap(70, 2, {{69, 0}}), 1, 0, 0},
      {"inside the width", bitmap(70, 2, {}), bitmap(70, 2, {{69, 0}}), 0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(orx::bitmapDifference(c.reference, c.moving, c.dx, c.dy), c.differing);
  }
}

// The bitmap splits the pixels at one green value: every pixel it sets is brighter than every
// pixel it leaves clear, for widths that end inside, at and just past a 64-bit word; the bits
// past the width stay 0.
TEST(TripodAlignment, ThresholdBitmapSplitsAtOneValue) {
  for (int width : {1, 63, 64, 65, 130}) {
    SCOPED_TRACE(testing::Message() << "width " << width);
    HalfPicture picture = orx::test::noisyPicture(width, 3, 7);
    orx::AlignmentLevel level{picture.rows(), orx::countGreen(picture.rows()), 0, 0};
    orx::ThresholdBitmap b;
    orx::thresholdBitmap(level, 0.5, b);
    ASSERT_EQ(b.words, (width + 63) / 64);
    ASSERT_EQ(b.bits.size(), std::size_t(b.words) * 3);
    float brightestClear = -1e30f, darkestSet = 1e30f;
    int set = 0;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 64 * b.words; ++x) {
        const bool bit = (b.bits[std::size_t(y * b.words + x / 64)] >> (x % 64)) & 1;
        if (x >= width) {
          EXPECT_FALSE(bit) << x << ", " << y;
          continue;
        }
        const float green = picture.pixels[(std::size_t(y) * width + x) * 3 + 1];
        if (bit) {
          darkestSet = std::min(darkestSet, green);
          ++set;
        } else {
          brightestClear = std::max(brightestClear, green);
        }
      }
    EXPECT_LT(brightestClear, darkestSet);
    if (width >= 63) {
      EXPECT_GT(set, 0);
      EXPECT_LT(set, 3 * width);
    }
  }
}

// Counts, bitmaps and the search give the same bits for any worker count, also for sizes
// below and above the size that opens a team.
TEST(TripodAlignment, SameResultsForAnyWorkerCount) {
  struct Result {
    std::vector<double> counts;
    std::vector<std::uint64_t> bits;
    std::vector<int> shifts;
  };
  for (const auto& [w, h] : {std::pair{1, 1}, {7, 5}, {257, 131}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    Pyramid reference = pyramid(w, h, 1, 3), moving = pyramid(w, h, 2, 3);
    std::vector<Result> results;
    for (int threads : {1, 2, 8}) {
      orx::setWorkerThreadCount(threads);
      Result r;
      const orx::TripodSource a = reference.source(), b = moving.source();
      r.counts = a.green.cells;
      orx::SilentReport silent;
      orx::AlignmentPyramid pa, pb;
      orx::buildAlignmentPyramid(a, 3, pa, silent);
      orx::buildAlignmentPyramid(b, 3, pb, silent);
      orx::ThresholdBitmap bitmap;
      orx::thresholdBitmap(pa[0], 0.5, bitmap);
      r.bits = bitmap.bits;
      orx::searchShift(pa, pb, 0.5, silent);
      for (const orx::AlignmentLevel& level : pb) r.shifts.insert(r.shifts.end(), {level.shiftX, level.shiftY});
      results.push_back(r);
    }
    orx::setWorkerThreadCount(0);
    for (std::size_t i = 1; i < results.size(); ++i) {
      EXPECT_EQ(results[i].counts, results[0].counts);
      EXPECT_EQ(results[i].bits, results[0].bits);
      EXPECT_EQ(results[i].shifts, results[0].shifts);
    }
    double total = 0;
    for (double c : results[0].counts) total += c;
    EXPECT_EQ(total, double(w) * h);
  }
}

// Bad input to the moved algorithms reaches the caller as a message while eight workers are
// set; an empty set is no error.
TEST(TripodAlignment, BadInputReachesTheCaller) {
  orx::setWorkerThreadCount(8);
  Pyramid one = pyramid(64, 48, 3, 7), two = pyramid(64, 48, 4, 7);
  orx::SilentReport silent;
  auto align = [&](std::vector<orx::TripodSource> sources, int levels) {
    return [sources, levels, &silent] { orx::alignTripod(sources, levels, 4.0, silent); };
  };
  orx::TripodSource fewLevels = two.source();
  fewLevels.coarser.resize(2);
  orx::TripodSource noCounts = two.source();
  noCounts.green.cells.clear();
  orx::TripodSource noPixels = two.source();
  noPixels.coarser[3].origin = nullptr;
  HalfPicture small = orx::test::noisyPicture(8, 8, 5);
  const orx::ShiftedWindow window{small.rows(), 0, 0};
  const double top[3] = {0, 0, 0};
  orx::EvCounts counts[3];
  const struct {
    const char* name;
    std::function<void()> call;
    const char* message;  // null: no error
  } cases[] = {
      {"mismatched levels", align({one.source(), fewLevels}, 7),
       "alignTripod(): image 1 has 2 coarser levels; 6 are needed"},
      {"too many levels", align({one.source(), two.source()}, 8),
       "alignTripod(): 8 levels asked for; 0 to 7 are possible"},
      {"no green counts", align({noCounts, one.source()}, 7),
       "alignTripod(): image 0 has no green counts"},
      {"a level without pixels", align({one.source(), noPixels}, 7),
       "alignTripod(): image 1 has no pixels"},
      {"empty set", align({}, 7), nullptr},
      {"overlap outside the image",
       [&] { orx::countOverlap(window, orx::IntRect{4, 4, 12, 8}, top, counts); },
       "countOverlap(): the overlap does not lie inside the image"},
      {"empty overlap", [&] { orx::countOverlap(window, orx::IntRect{}, top, counts); }, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string caught;
    try {
      c.call();
    } catch (const std::runtime_error& e) {
      caught = e.what();
    }
    EXPECT_EQ(caught, c.message ? c.message : "");
  }
  orx::setWorkerThreadCount(0);
}
