#include "engine/stats/overlapHistograms.h"

#include <gtest/gtest.h>

#include "base/parallel.h"
#include "tests/engine/statsFixture.h"

// In the first window's frame: a window shifted by (sx, sy) covers [sx, sx + w) x [sy, sy + h).
TEST(OverlapHistograms, OverlapOfShiftedWindows) {
  orx::test::HalfPicture a = orx::test::noisyPicture(10, 8, 1), b = orx::test::noisyPicture(6, 9, 2);
  const struct {
    const char* name;
    std::vector<orx::ShiftedWindow> windows;
    orx::IntRect overlap;
  } cases[] = {
      {"none", {}, {}},
      {"one", {{a.rows(), 0, 0}}, {0, 0, 10, 8}},
      {"second moved right and up", {{a.rows(), 0, 0}, {b.rows(), 3, -2}}, {3, 0, 9, 7}},
      {"first moved too", {{a.rows(), 2, 1}, {b.rows(), 0, 0}}, {2, 1, 6, 8}},
      {"apart", {{a.rows(), 0, 0}, {b.rows(), 10, 0}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const orx::IntRect r = orx::shiftOverlap(c.windows);
    EXPECT_EQ(r, c.overlap) << r.x0 << " " << r.y0 << " " << r.x1 << " " << r.y1;
  }
}

// Every pixel of the overlap is counted once per channel, the same for any worker count.
TEST(OverlapHistograms, SameCountsForAnyWorkerCount) {
  for (const auto& [w, h] : {std::pair{1, 1}, {7, 5}, {300, 211}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    orx::test::HalfPicture picture = orx::test::noisyPicture(w, h, 3);
    const orx::ShiftedWindow window{picture.rows(), -1, 0};
    const orx::IntRect overlap{0, 0, w - 1, h};  // the first column lies left of the frame
    const double top[3] = {-2.5, -1.75, -1.0};
    std::vector<std::vector<double>> results;
    for (int threads : {1, 2, 8}) {
      orx::setWorkerThreadCount(threads);
      orx::EvCounts counts[3];
      orx::countOverlap(window, overlap, top, counts);
      for (int c = 0; c < 3; ++c) {
        double total = 0;
        for (double cell : counts[c].cells) total += cell;
        EXPECT_EQ(total, double(w - 1) * h);
        EXPECT_EQ(counts[c].upper, top[c]);
        results.push_back(counts[c].cells);
      }
    }
    orx::setWorkerThreadCount(0);
    for (std::size_t i = 3; i < results.size(); ++i) EXPECT_EQ(results[i], results[i % 3]);
  }
}

// Each sample lands in the cell that its value's lookup names, for odd and even widths and an
// overlap that leaves columns and rows of the window out.
TEST(OverlapHistograms, EverySampleInTheCellOfItsValue) {
  const struct {
    int width, height;
    orx::IntRect overlap;
  } cases[] = {{1, 1, {0, 0, 1, 1}}, {2, 3, {0, 0, 2, 3}}, {7, 5, {1, 1, 6, 5}},
               {300, 211, {3, 2, 300, 200}}};
  const double top[3] = {-2.5, -1.75, -1.0};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    orx::test::HalfPicture picture = orx::test::noisyPicture(c.width, c.height, 5);
    orx::EvCounts expected[3];
    for (int ch = 0; ch < 3; ++ch) {
      const orx::EvCellLookup lookup = orx::evCellLookupEndingAt(top[ch]);
      for (int y = c.overlap.y0; y < c.overlap.y1; ++y)
        for (int x = c.overlap.x0; x < c.overlap.x1; ++x)
          expected[ch].cells[std::size_t(lookup.cell(
              float(picture.pixels[(std::size_t(y) * c.width + x) * 3 + ch])))] += 1;
    }
    orx::EvCounts counts[3];
    orx::countOverlap({picture.rows(), 0, 0}, c.overlap, top, counts);
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(counts[ch].cells, expected[ch].cells) << ch;
  }
}
