/*
 * Checks that evaluateWeightTable fills every cell of an EV histogram in place with 0.01 + 0.99
 * times the curve, after mapping the given EV range onto the curve's 0..1, either directly
 * (logarithmic) or through 2^EV (linear). Cells run 128 per EV, with cell 2048 at 0 EV.
 */
#include "modules/weightTable.h"

#include <gtest/gtest.h>

#include "plot/Orx_Histogram.h"

namespace {

const orx::WeightingCurve rise{{0, 1}, {0, 1}, 0};  // the linear rise preset

TEST(WeightTable, RiseOverLogRange) {
  Orx_Histogram table = Orx_Histogram::evHistogram();
  orx::evaluateWeightTable(rise, 0, 8, true, table);
  EXPECT_NEAR(table.GetBinContent(2560), 0.505, 1e-12);  // 4 EV: half way up
  EXPECT_DOUBLE_EQ(table.GetBinContent(2048), 0.01);      // 0 EV: the lowest weight
  EXPECT_DOUBLE_EQ(table.GetBinContent(0), 0.01);
  EXPECT_NEAR(table.GetBinContent(3072), 1.0, 1e-12);     // 8 EV
}

// Linear scaling maps 4 EV to (2^4 - 1) / (2^8 - 1) = 15/255 of the way up, not to 0.5.
TEST(WeightTable, LinearScalingSpreadsThePointsOverTwoToTheRange) {
  Orx_Histogram logTable = Orx_Histogram::evHistogram();
  Orx_Histogram linearTable = Orx_Histogram::evHistogram();
  orx::evaluateWeightTable(rise, 0, 8, true, logTable);
  orx::evaluateWeightTable(rise, 0, 8, false, linearTable);
  // 4 EV is 16 of 1..256 in linear scaling.
  EXPECT_NEAR(linearTable.GetBinContent(2560), 0.01 + 0.99 * 15.0 / 255.0, 1e-12);
  EXPECT_NE(linearTable.GetBinContent(2560), logTable.GetBinContent(2560));
}

// Curves that are flat at zero, in spline kinds 1, 0 and 3, give exactly the lowest weight in
// every cell, including cells outside -6..2 EV.
TEST(WeightTable, NeverBelowTheLowestWeight) {
  const orx::WeightingCurve flatZero[] = {
      {{0, 0.5, 1}, {0, 0, 0}, 1}, {{0, 1}, {0, 0}, 0}, {{0, 0.3, 0.7, 1}, {0, 0, 0, 0}, 3}};
  for (const orx::WeightingCurve& curve : flatZero) {
    Orx_Histogram table = Orx_Histogram::evHistogram();
    orx::evaluateWeightTable(curve, -6, 2, true, table);
    for (int i = 0; i < table.GetNcells(); ++i)
      ASSERT_DOUBLE_EQ(table.GetBinContent(i), 0.01) << "kind " << curve.splineKind << " cell " << i;
  }
}

// The table keeps its buffer and its cell count.
TEST(WeightTable, WrittenInPlace) {
  Orx_Histogram table = Orx_Histogram::evHistogram();
  const double* cells = table.GetArray();
  orx::evaluateWeightTable(rise, -4, 4, true, table);
  EXPECT_EQ(table.GetArray(), cells);
  EXPECT_EQ(table.GetNcells(), Orx_Histogram::evCells);
}

}  // namespace
