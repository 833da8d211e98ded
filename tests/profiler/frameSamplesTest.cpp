#include "profiler/frameSamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// Sums over every layout a decoder hands out; the word-wise sum of interleaved rows must
// agree with a plain one at every width, also where its 16-bit lanes run full (all 255).
TEST(FrameRow, GreenSumAddsEveryGreenLevel) {
  std::mt19937 random(7);
  for (int width : {1, 2, 8, 9, 10, 17, 25, 1024, 1032, 1033, 1041, 5000}) {
    for (bool white : {false, true}) {
      for (unsigned offset : {3u, 4u, 1u}) {
        SCOPED_TRACE("width " + std::to_string(width) + " offset " + std::to_string(offset) +
                     (white ? " white" : " random"));
        std::vector<std::uint8_t> samples(std::size_t(width) * 4);
        for (auto& s : samples) s = white ? 255 : std::uint8_t(random());
        orx::FrameRow row{{}, offset, 8, 256, width};
        if (offset == 1) {  // planar bands
          for (int b = 0; b < 3; ++b) row.band[b] = samples.data() + std::size_t(b) * width;
        } else {
          for (int b = 0; b < 3; ++b) row.band[b] = samples.data() + b;
        }
        double plain = 0;
        const auto* green = static_cast<const std::uint8_t*>(row.band[1]);
        for (int x = 0; x < width; ++x) plain += green[std::size_t(x) * offset];
        EXPECT_EQ(row.greenSum(), plain);
      }
    }
  }
}

// The grid lies inside the frame, spread over all of it, and keeps about a quarter of a
// million pixels of a large frame: 6000 x 4000 on every 10th row and column.
TEST(SampleGrid, SpreadsAQuarterMillionPixelsOverTheFrame) {
  const struct {
    int width, height, step, columns, rows;
  } cases[] = {{1, 1, 1, 1, 1}, {7, 5, 1, 7, 5}, {1024, 768, 2, 512, 384},
               {6000, 4000, 10, 600, 400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const orx::SampleGrid grid({c.width, c.height, 256, 8});
    EXPECT_EQ(grid.step, c.step);
    EXPECT_EQ(grid.columns, c.columns);
    EXPECT_EQ(grid.rows, c.rows);
    EXPECT_LT(grid.column(grid.columns - 1), c.width);
    int held = 0;
    for (int y = 0; y < c.height; ++y) held += grid.holdsRow(y);
    EXPECT_EQ(held, c.rows);
  }
}

}  // namespace
