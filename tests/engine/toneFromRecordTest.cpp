// The tone-mapping settings from a stored record alone, at its edges: no record, no bands or
// one, curves the editor would refuse. The application test of the same function compares
// it with the real panels.
#include "engine/tonemap/toneFromRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "base/curveSpline.h"
#include "engine/tonemap/toneLut.h"

namespace {

orx::ToneMappingRecord compressorRecord(const orx::CompressorToneRecord& tone) {
  orx::ToneMappingRecord r;
  r.active = "Compressor";
  r.compressor = orx::OperatorRecord{};
  r.compressor->compressor = tone;
  return r;
}

TEST(ToneFromRecord, NoRecordGivesTheResetPanels) {
  for (const char* active : {"", "Simplex", "Lightness"}) {
    orx::ToneMappingRecord r;
    if (*active) r.active = active;
    const orx::ToneChoice c = orx::toneFromRecord(r, 7, 8.0);
    EXPECT_EQ(c.toneOperator, orx::simplexOperator) << active;
    EXPECT_EQ(c.luminancePyramidMode, 1);
    EXPECT_EQ(c.mapping.saturation, 1.0);
    EXPECT_EQ(c.mapping.colorContrast, 5.0);
    EXPECT_EQ(c.mapping.compression, 5.0);
    EXPECT_EQ(c.mapping.brightness, 5.0);
    EXPECT_TRUE(c.mapping.compressor.gains.empty());
    EXPECT_FALSE(c.mapping.compressor.poles);
    EXPECT_FALSE(c.mapping.toneLut);
    ASSERT_TRUE(c.mapping.toneCurve);
    const orx::ToneCurveState& t = *c.mapping.toneCurve;
    const std::vector<std::pair<double, double>> diagonal = {{0.0, -8.0}, {1.0, 0.0}};
    EXPECT_EQ(t.points, diagonal);
    EXPECT_EQ(t.visible.xmin, 0.0);
    EXPECT_EQ(t.visible.xmax, 1.0);
    EXPECT_EQ(t.visible.ymin, -8.0);
    EXPECT_EQ(t.visible.ymax, 0.0);
    EXPECT_EQ(t.reference.xmax, 1.0);
    EXPECT_FALSE(t.collapsed);
    EXPECT_EQ(t.dynamicRange, 8.0);
  }
}

// Collapsed blocks give every band the slider's value: gains rise to 2^(c/2) at the finest
// band, factors are half the value, sweeps twice its whole part.
TEST(ToneFromRecord, LevelCountsGiveOneEntryPerBand) {
  orx::CompressorToneRecord tone = orx::defaultCompressorTone();
  tone.globalContrast.value = 2.0;
  tone.localContrast.value = 3.0;
  tone.smoothing.value = 7.6;
  const orx::ToneMappingRecord r = compressorRecord(tone);
  const struct {
    int levels;
    std::vector<double> gains, factors;
    std::vector<int> sweeps;
  } cases[] = {
      {-2, {}, {}, {}},
      {0, {}, {}, {}},
      {1, {1.0}, {1.5}, {14}},
      {3, {1.0, std::sqrt(2.0), 2.0}, {1.5, 1.5, 1.5}, {14, 14, 14}},
  };
  for (const auto& c : cases) {
    const orx::ToneChoice t = orx::toneFromRecord(r, c.levels, 8.0);
    EXPECT_EQ(t.toneOperator, orx::compressorOperator);
    EXPECT_EQ(t.luminancePyramidMode, 3);
    EXPECT_EQ(t.mapping.compressor.gains, c.gains) << c.levels;
    EXPECT_EQ(t.mapping.compressor.factors, c.factors) << c.levels;
    EXPECT_EQ(t.mapping.compressor.sweeps, c.sweeps) << c.levels;
    ASSERT_TRUE(t.mapping.compressor.poles);
    EXPECT_EQ(t.mapping.compressor.poles->bands(), 0);
    EXPECT_FALSE(t.mapping.compressor.measurePoles);
  }
}

// An expanded block reads its curve at the band centres, stored points normalised to the
// slider's range; a stored curve the editor refuses (too few points, x not ascending, not
// finite) leaves the flat curve at the slider's value.
TEST(ToneFromRecord, ExpandedBlocksSampleTheirCurveAndRefusedCurvesStayFlat) {
  const struct {
    const char* name;
    std::vector<double> curve;
    std::vector<double> factors;  // 4 bands, half the curve's value
  } cases[] = {
      {"rising straight", {0.0, 0.0, 1.0, 1.0}, {-1.875, -0.625, 0.625, 1.875}},
      {"one point", {0.5, 1.0}, {0.5, 0.5, 0.5, 0.5}},
      {"no point", {}, {0.5, 0.5, 0.5, 0.5}},
      {"x backwards", {0.0, 0.0, 1.0, 1.0, 0.5, 0.5}, {0.5, 0.5, 0.5, 0.5}},
      {"not finite", {0.0, NAN, 1.0, 1.0}, {0.5, 0.5, 0.5, 0.5}},
  };
  for (const auto& c : cases) {
    orx::CompressorToneRecord tone;
    tone.localContrast.value = 1.0;
    tone.localContrast.collapsed = false;
    tone.localContrast.curve = c.curve;
    tone.localContrast.curveLinkage = orx::linearCurve;
    const orx::ToneChoice t = orx::toneFromRecord(compressorRecord(tone), 4, 8.0);
    ASSERT_EQ(t.mapping.compressor.factors.size(), 4u) << c.name;
    for (std::size_t k = 0; k < 4; ++k)
      EXPECT_DOUBLE_EQ(t.mapping.compressor.factors[k], c.factors[k]) << c.name << " band " << k;
  }
}

// The stored point linkage reaches the lookup: "CurvePL" 0 gives straight segments between
// the stored points, which the cubic of the other kinds does not; absent, the kind stays cubic.
TEST(ToneFromRecord, TheStoredKindShapesTheToneLookup) {
  const auto toneOf = [](std::optional<int> kind) {
    orx::ToneMappingRecord r;
    r.active = "Simplex";
    r.simplex = orx::OperatorRecord{};
    orx::PostProcessingRecord& p = r.simplex->postProcessing.emplace();
    p.curve = std::vector<double>{0.0, 0.0, 0.5, 0.25, 1.0, 1.0};
    p.curveLinkage = kind;
    return *orx::toneFromRecord(r, 5, 8.0).mapping.toneCurve;
  };
  // Over the reference frame -8..0: at u, 8 u / 2 - 8 left of the middle point, 8 (1.5 u -
  // 0.5) - 8 right of it.
  const auto straight = [](double u) { return u <= 0.5 ? 4.0 * u - 8.0 : 12.0 * u - 12.0; };
  const struct {
    std::optional<int> kind;
    int expected;
  } cases[] = {{orx::linearCurve, orx::linearCurve}, {std::nullopt, orx::cubicCurve},
               {orx::cubicCurve, orx::cubicCurve}, {orx::quinticCurve, orx::quinticCurve}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    const orx::ToneCurveState t = toneOf(c.kind);
    EXPECT_EQ(t.kind, c.expected);
    const auto lut = orx::buildToneLut(orx::toneLutParams(t));
    double furthest = 0.0;
    for (int i = 1; i <= 4097; ++i) {
      const double u = (i - 0.5) / 4097;
      furthest = std::max(furthest, std::abs(lut->cells[std::size_t(i)] - straight(u)));
    }
    if (c.expected == orx::linearCurve)
      EXPECT_LT(furthest, 1e-9);
    else
      EXPECT_GT(furthest, 0.1);
  }
}

// Values are brought into their controls' ranges; the display range is the Dynamic Range the
// record's value moves from.
TEST(ToneFromRecord, ValuesAreHeldInRangeAndTheDisplayRangeComesFirst) {
  orx::ToneMappingRecord r;
  r.active = "Receptor";
  r.receptor = orx::OperatorRecord{};
  r.receptor->receptor = orx::ReceptorRecord{12.0, -1.0};
  r.receptor->postProcessing = orx::PostProcessingRecord{};
  r.receptor->postProcessing->saturation = 3.0;
  r.receptor->postProcessing->brightness = 9.0;
  const orx::ToneChoice receptor = orx::toneFromRecord(r, 5, 8.0);
  EXPECT_EQ(receptor.toneOperator, orx::receptorOperator);
  EXPECT_EQ(receptor.mapping.compression, 10.0);
  EXPECT_EQ(receptor.mapping.brightness, 0.0);
  EXPECT_EQ(receptor.mapping.saturation, 2.0);
  EXPECT_EQ(receptor.mapping.toneCurve->brightness, 5.0);

  // The display range moves the frame's foot before the record's Dynamic Range does.
  orx::ToneMappingRecord simplex;
  const orx::ToneCurveState shown = *orx::toneFromRecord(simplex, 5, 10.0).mapping.toneCurve;
  EXPECT_EQ(shown.dynamicRange, 10.0);
  EXPECT_EQ(shown.visible.ymin, -10.0);
  EXPECT_EQ(shown.points.front().second, -10.0);
  simplex.simplex = orx::OperatorRecord{};
  simplex.simplex->postProcessing = orx::PostProcessingRecord{};
  simplex.simplex->postProcessing->dynamicRange = 6.0;
  const orx::ToneCurveState stored = *orx::toneFromRecord(simplex, 5, 10.0).mapping.toneCurve;
  EXPECT_EQ(stored.dynamicRange, 6.0);
  EXPECT_EQ(stored.visible.ymin, -6.0);
  EXPECT_EQ(stored.reference.xmin, 0.0);  // no input range measured yet
}

}  // namespace
