#include "engine/tonemap/toneLut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "base/naturalCubic.h"

namespace {

constexpr int middle = 2049;  // u = 2048.5 / 4097 = 0.5 exactly

double u(int i) { return (i - 0.5) / orx::toneLutBins; }

TEST(ToneLut, DefaultsGiveAStraightLineOverTheOutputRange) {
  orx::ToneLutParams p;
  p.collapsed = true;
  p.points = {{0.0, 1.0}, {1.0, 0.0}};  // ignored while collapsed
  p.xmin = -12.0;
  const auto lut = orx::buildToneLut(p);
  ASSERT_EQ(lut->bins(), 4097);
  EXPECT_DOUBLE_EQ(lut->lower, -12.0);
  EXPECT_DOUBLE_EQ(lut->upper, 0.0);
  for (int i = 1; i <= 4097; ++i) ASSERT_NEAR(lut->cells[std::size_t(i)], -8.0 + 8.0 * u(i), 1e-9) << i;
  EXPECT_EQ(lut->cells[std::size_t(0)], lut->cells[std::size_t(1)]);  // below the range: clamped
  EXPECT_EQ(lut->cells[std::size_t(4098)], lut->cells[std::size_t(4097)]);
}

// Each gain is checked at a knot, where the spline's value is known by hand, and over the
// whole axis against the cubic through the same knots evaluated on its own.
TEST(ToneLut, CurveBrightnessAndContrastShapeTheTable) {
  struct Case {
    const char* name;
    orx::ToneLutParams params;
    std::vector<double> knotX, knotY;  // the one curve that differs from the diagonal
    int knotCell;
    double atKnot;  // hand-worked LUT value there
  };
  orx::ToneLutParams brighter;
  brighter.brightness = 3.0;  // knot (0.5, 0.5 + 3/15): -8 + 8 x 0.7
  orx::ToneLutParams harder;
  harder.contrast = 5.0;  // knot (0.3, 0.3 - 5/25)
  orx::ToneLutParams softer;
  softer.contrast = -5.0;  // knot (0.3, 0.3 + 5/100)
  orx::ToneLutParams curved;
  curved.points = {{0.0, 0.0}, {0.5, 0.25}, {1.0, 1.0}};  // -8 + 8 x 0.25 at u = 0.5
  curved.ymin = -10.0;
  curved.ymax = 2.0;  // -10 + 12 x 0.25
  const std::vector<Case> cases = {
      {"brightness 3", brighter, {0, 0.5, 1}, {0, 0.7, 1}, middle, -2.4},
      {"contrast 5", harder, {0, 0.3, 0.75, 1}, {0, 0.1, 0.75, 1}, 0, 0},
      {"contrast -5", softer, {0, 0.3, 0.75, 1}, {0, 0.35, 0.75, 1}, 0, 0},
      {"tone curve", curved, {0, 0.5, 1}, {0, 0.25, 1}, middle, -7.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lut = orx::buildToneLut(c.params);
    const orx::NaturalCubic curve(c.knotX.data(), c.knotY.data(), int(c.knotX.size()));
    const double low = c.params.ymin, range = c.params.ymax - c.params.ymin;
    for (int i = 1; i <= 4097; i += 64)
      ASSERT_NEAR(lut->cells[std::size_t(i)], low + range * curve(u(i)), 1e-9) << i;
    if (c.knotCell) {
      EXPECT_NEAR(lut->cells[std::size_t(c.knotCell)], c.atKnot, 1e-12);
    }
  }
  const int near03 = 1229;  // u = 0.29985
  const double diagonal = -8.0 + 8.0 * u(near03);
  EXPECT_GT(orx::buildToneLut(brighter)->cells[std::size_t(middle)], -4.0);
  EXPECT_LT(orx::buildToneLut(harder)->cells[std::size_t(near03)], diagonal - 1.5);
  EXPECT_GT(orx::buildToneLut(softer)->cells[std::size_t(near03)], diagonal + 0.3);
}

// The curve follows a new input range: its points keep their place in the reference frame,
// whose x becomes -(high - low)..0, and the visible frame spans them.
TEST(ToneLut, TheCurveFollowsANewInputRange) {
  using Points = std::vector<std::pair<double, double>>;
  orx::ToneCurveState diagonal;
  diagonal.points = {{-1.0, -8.0}, {0.0, 0.0}};
  diagonal.reference = {-1.0, -8.0, 0.0, 0.0};
  diagonal.visible = {-1.0, -8.0, 0.0, 0.0};
  orx::ToneCurveState identity = diagonal;
  identity.dynamicRangeFollowsInput = true;
  struct Case {
    const char* name;
    const orx::ToneCurveState& curve;
    double low, high;
    Points points;
    std::vector<double> visible;  // xmin, ymin, xmax, ymax
  };
  const std::vector<Case> cases = {
      // x: 12 (x + 1) - 12
      {"width 12", diagonal, -4.0, 8.0, {{-12.0, -8.0}, {0.0, 0.0}}, {-12.0, -8.0, 0.0, 0.0}},
      {"a flat range keeps the curve", diagonal, 3.0, 3.0, diagonal.points, {-1.0, -8.0, 0.0, 0.0}},
      {"an infinite range keeps the curve", diagonal, 0.0, HUGE_VAL, diagonal.points,
       {-1.0, -8.0, 0.0, 0.0}},
      // Dynamic Range 8 -> 12 first lowers the visible bottom by 4: y = 1.5 (y + 8) - 12.
      {"identity widens its output too", identity, -4.0, 8.0, {{-12.0, -12.0}, {0.0, 0.0}},
       {-12.0, -12.0, 0.0, 0.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const orx::ToneCurveState r = orx::rerangeToneCurve(c.curve, c.low, c.high);
    EXPECT_EQ(r.points, c.points);
    EXPECT_EQ((std::vector<double>{r.visible.xmin, r.visible.ymin, r.visible.xmax, r.visible.ymax}),
              c.visible);
  }
}

}  // namespace
