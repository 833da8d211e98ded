#include "engine/stats/mergedStatistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/engine/engineFixture.h"

// Cells are 1/128 EV wide and centred on multiples of 1/128 EV (cell 2048 on 0 EV); values
// outside the axis land in its end cells, centred 1/256 EV beyond its edges (+-16 EV).
TEST(MergedStatistics, LowestAndHighestOccupiedCells) {
  const float nan = std::nanf("");
  const struct {
    const char* name;
    std::vector<float> greens;
    double low, high;
  } cases[] = {
      {"spread", {-1.0f, 0.0f, 0.0f, 2.5f}, -1.0, 2.5},
      {"one value", {0.25f, 0.25f}, 0.25, 0.25},
      {"beyond the axis", {-40.0f, 3.0f, 100.0f}, -16.0, 16.0},
      {"NaN counts below the axis", {nan}, -16.0, -16.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto level = orx::test::wholeLevel<orx::FloatRgb>(vigra::Diff2D(int(c.greens.size()), 1));
    const int last = int(c.greens.size()) - 1;
    orx::test::fillLevel(level[0], [&](int x, int) {  // borders repeat the edge pixels
      return orx::FloatRgb(5.0f, c.greens[std::size_t(std::clamp(x, 0, last))], -5.0f);
    });
    const orx::MergedStatistics s = orx::measureMergedStatistics(level[0]);
    EXPECT_EQ(s.low, c.low);
    EXPECT_EQ(s.high, c.high);
    double total = 0;
    for (double cell : s.green.cells) total += cell;
    EXPECT_EQ(total, double(c.greens.size()));
  }
}
