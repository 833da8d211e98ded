#include "pyramid/ResampleIndexIterator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

using namespace orx;

namespace {

// The index sequence by its definition: every integer within `radius` of floor(i * L / R)
// for some sample i in [lo, hi].
std::vector<int> sequence(int L, int R, int radius, int lo, int hi) {
  std::set<int> s;
  for (int i = lo; i <= hi; ++i) {
    const int b = int(std::floor(double(i) * L / R));
    for (int d = -radius; d <= radius; ++d) s.insert(b + d);
  }
  return {s.begin(), s.end()};
}

}  // namespace

TEST(ResampleIndexIterator, WalksTheUnionOfSampleWindowsBothWays) {
  const struct {
    int L, R, radius, sample;
  } cases[] = {{100, 100, 1, 10}, {50, 100, 1, 10}, {400, 100, 1, 0},  {400, 100, 1, 97},
               {7, 3, 1, -4},     {3, 7, 2, 5},     {1000, 7, 0, 2},   {5, 1024, 1, 600},
               {1, 1, 1, 0},      {13, 13, 3, -2},  {997, 331, 1, 50}, {2, 6000, 1, 3001}};
  for (const auto& c : cases) {
    // Samples far enough around the start that the walked stretch is complete.
    const int span = 40 * (c.R / c.L + 1);
    const std::vector<int> all = sequence(c.L, c.R, c.radius, c.sample - span, c.sample + span);
    const int b = int(std::floor(double(c.sample) * c.L / c.R));
    auto at = std::find(all.begin(), all.end(), b) - all.begin();
    ResampleIndexIterator forward(c.sample, c.L, c.R, c.radius);
    ASSERT_EQ(forward.coordinate, b);
    for (int k = 1; k <= 30; ++k) {
      ++forward;
      ASSERT_EQ(forward.coordinate, all[at + k]) << c.L << "/" << c.R << " step " << k;
      EXPECT_EQ(forward.position, k);
    }
    ResampleIndexIterator backward(c.sample, c.L, c.R, c.radius);
    for (int k = 1; k <= 30; ++k) {
      --backward;
      ASSERT_EQ(backward.coordinate, all[at - k]) << c.L << "/" << c.R << " step -" << k;
      EXPECT_EQ(backward.position, -k);
    }
  }
}

TEST(ResampleIndexIterator, AdvanceBackRetracesForwardSteps) {
  ResampleIndexIterator it(97, 400, 100, 1);
  const ResampleIndexIterator start = it;
  it.advance(0);
  EXPECT_EQ(it.coordinate, start.coordinate);
  EXPECT_EQ(it.position, 0);
  for (int n : {1, 2, 5, 17}) {
    ResampleIndexIterator walk = start;
    walk.advance(n);
    walk.advance(-n);
    EXPECT_EQ(walk.coordinate, start.coordinate) << n;
    EXPECT_EQ(walk.position, 0) << n;
  }
}

TEST(ResampleIndexIterator, BorderWalksStopAtTheBoundAndUndoAJumpPastIt) {
  // Level 400 over reference 100: ... 0 1 | 3 4 5 | 7 8 9 ... (gaps at 2 and 6).
  const struct {
    int sample, n, bound;
    bool forward;
    int expected;
  } cases[] = {
      {97, -10, 0, false, -10},  // plenty of room: the whole border
      {1, -10, 0, false, -3},    // 4 3 1 0: stops on the bound
      {1, -10, 2, false, -1},    // 4 3 then 1 jumps below 2: that step does not count
      {0, 10, 2, true, 1},       // 0 1 then 3 jumps past 2: that step does not count
      {0, 10, 400, true, 10},    // plenty of room
      {100, 10, 400, true, 0},   // the end sample already lies on the limit
  };
  for (const auto& c : cases) {
    ResampleIndexIterator it(c.sample, 400, 100, 1);
    const int got = c.forward ? it.walkForward(c.n, c.bound) : it.walkBack(c.n, c.bound);
    EXPECT_EQ(got, c.expected) << c.sample << " " << c.n << " " << c.bound;
  }
}
