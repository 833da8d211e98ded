#include "profiler/frameSamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

// An 8-bit frame held whole, fed to readers row by row as a decoder hands its rows out.
struct Frame {
  int width, height;
  std::vector<std::uint8_t> rgb;  // interleaved, row by row
  int at(int x, int y, int c) const { return rgb[(std::size_t(y) * width + x) * 3 + c]; }
  orx::FrameHeader header() const { return {width, height, 256, 8}; }
  orx::FrameRow row(int y) const {
    const std::uint8_t* p = rgb.data() + std::size_t(y) * width * 3;
    return {{p, p + 1, p + 2}, 3, 8, 256, width};
  }
};

// Patches of one level with sparse noise, so that many candidates of a level share a
// roughness and the choice rests on the tie-break as much as on the roughness.
Frame makeFrame(int width, int height, unsigned seed) {
  Frame f{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) {
        int v = (x / 7 * 37 + y / 5 * 11 + c * 50) % 256;
        if (random() % 5 == 0) v = std::clamp(v + int(random() % 7) - 3, 0, 255);
        f.rgb[(std::size_t(y) * width + x) * 3 + c] = std::uint8_t(v);
      }
  return f;
}

// The largest difference to the 8 neighbours over R, G and B.
int roughness(const Frame& f, int x, int y) {
  int r = 0;
  for (int c = 0; c < 3; ++c)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        r = std::max(r, std::abs(f.at(x + dx, y + dy, c) - f.at(x, y, c)));
  return r;
}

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

// For every green level the chooser takes min(perLevel, candidates) candidates, none
// rougher than a candidate it leaves. The tall frame of 16 megapixels is weighed on a grid
// of every 4th row and column, whose rows' neighbours are the only other rows it reads.
TEST(SmoothPixelChooser, TakesTheSmoothestCandidatesOfEachLevel) {
  const struct {
    int width, height, step, perLevel;
  } cases[] = {{120, 90, 1, 3}, {64, 250000, 4, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const Frame f = makeFrame(c.width, c.height, unsigned(c.width));
    ASSERT_EQ(orx::CandidateGrid(f.header()).step, c.step);
    orx::SmoothPixelChooser chooser(f.header(), c.perLevel);
    for (int y = 0; y < f.height; ++y) chooser.addRow(y, f.row(y));
    const std::vector<orx::ChosenPixel> chosen = chooser.chosen();

    std::set<std::uint64_t> taken;
    for (std::size_t i = 0; i < chosen.size(); ++i) {
      const orx::ChosenPixel& p = chosen[i];
      if (i > 0) {
        ASSERT_LT(chosen[i - 1].index, p.index);
      }
      const int x = int(p.index % std::uint64_t(f.width));
      const int y = int(p.index / std::uint64_t(f.width));
      for (int ch = 0; ch < 3; ++ch) ASSERT_EQ(p.levels[ch], f.at(x, y, ch));
      taken.insert(p.index);
    }
    // Per level: candidates, taken ones, the roughest taken and the smoothest left.
    struct Level {
      int candidates = 0, taken = 0, roughestTaken = -1, smoothestLeft = 1 << 20;
    };
    std::map<int, Level> levels;
    for (int y = c.step; y + 1 < f.height; y += c.step)
      for (int x = 1; x + 1 < f.width; x += c.step) {
        Level& l = levels[f.at(x, y, 1)];
        const int r = roughness(f, x, y);
        ++l.candidates;
        if (taken.count(std::uint64_t(y) * f.width + x)) {
          ++l.taken;
          l.roughestTaken = std::max(l.roughestTaken, r);
        } else {
          l.smoothestLeft = std::min(l.smoothestLeft, r);
        }
      }
    std::size_t total = 0;
    for (const auto& [level, l] : levels) {
      SCOPED_TRACE("level " + std::to_string(level));
      EXPECT_EQ(l.taken, std::min(l.candidates, c.perLevel));
      EXPECT_LE(l.roughestTaken, l.smoothestLeft);
      total += std::size_t(l.taken);
    }
    EXPECT_EQ(total, chosen.size());  // nothing off the grid or on the border
  }
}

}  // namespace
