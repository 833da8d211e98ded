#include "engine/tonemap/toneLut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/curveSpline.h"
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

// The tone curve is sampled in the kind the editor draws: each cell is orx::CurveSpline of
// that kind through the points, the cubic held flat beyond its end knots and the others
// continued; the straight kind by hand between and beyond the knots. A number outside the
// four is the cubic, as in the editor.
TEST(ToneLut, TheCurveIsSampledInTheKindTheEditorDraws) {
  const std::vector<double> x = {0.1, 0.35, 0.55, 0.9}, y = {0.0, 0.5, 0.4, 1.0};
  const auto lutOf = [&](int kind) {
    orx::ToneLutParams p;
    for (std::size_t k = 0; k < x.size(); ++k) p.points.emplace_back(x[k], y[k]);
    p.kind = kind;
    p.ymin = -10.0;
    p.ymax = 2.0;
    return orx::buildToneLut(p);
  };
  struct Case {
    int kind;
    int splineKind;  // the kind the editor draws for it
  };
  const Case cases[] = {{orx::linearCurve, orx::linearCurve},
                        {orx::cubicCurve, orx::cubicCurve},
                        {orx::quadraticCurve, orx::quadraticCurve},
                        {orx::quinticCurve, orx::quinticCurve},
                        {7, orx::cubicCurve}};
  std::vector<std::vector<double>> tables;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const auto lut = lutOf(c.kind);
    const orx::CurveSpline drawn(c.splineKind, x.data(), y.data(), int(x.size()));
    for (int i = 1; i <= 4097; ++i) {
      const double at = c.splineKind == orx::cubicCurve ? std::clamp(u(i), x.front(), x.back()) : u(i);
      ASSERT_NEAR(lut->cells[std::size_t(i)], -10.0 + 12.0 * drawn(at), 1e-9) << i;
    }
    EXPECT_EQ(lut->cells[std::size_t(0)], lut->cells[std::size_t(1)]);
    EXPECT_EQ(lut->cells[std::size_t(4098)], lut->cells[std::size_t(4097)]);
    tables.push_back(lut->cells);
  }
  // The four kinds draw four curves.
  for (std::size_t a = 0; a < 4; ++a)
    for (std::size_t b = a + 1; b < 4; ++b) EXPECT_NE(tables[a], tables[b]) << a << " " << b;
  // By hand: 0.5 - 0.5 x 0.15 at u = 0.5; past the last knot the segment from (0.55, 0.4)
  // goes on rising by 0.6 / 0.35.
  const auto straight = lutOf(orx::linearCurve);
  EXPECT_NEAR(straight->cells[std::size_t(middle)], -10.0 + 12.0 * 0.425, 1e-12);
  EXPECT_NEAR(straight->cells[std::size_t(4097)], -10.0 + 12.0 * (1.0 + (u(4097) - 0.9) * 0.6 / 0.35),
              1e-9);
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
