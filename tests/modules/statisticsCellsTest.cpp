#include "modules/statisticsCells.h"

#include <gtest/gtest.h>

#include <Imath/half.h>

#include <random>

#include "plot/Orx_Histogram.h"
#include "plot/histogramMath.h"

// The engine counts on the histograms the panels draw: every half lands in the same cell, and
// quantiles and means of the copied counts are the histogram's own, bit for bit.
TEST(StatisticsCells, EngineCountsMatchTheDrawnHistograms) {
  for (double top : {double(orx::evLimit), 0.0, -3.3, 7.123456789}) {
    SCOPED_TRACE(top);
    Orx_Histogram histogram = Orx_Histogram::evHistogram();
    if (top != double(orx::evLimit)) histogram.shiftRange(top);
    const orx::EvCellLookup lookup =
        top == double(orx::evLimit) ? orx::evCellLookup() : orx::evCellLookupEndingAt(top);
    const std::vector<std::uint16_t> table = orx::halfCellTable(lookup);
    int differing = 0;
    for (unsigned bits = 0; bits < 65536; ++bits) {
      half h;
      h.setBits(std::uint16_t(bits));
      differing += table[bits] != histogram.FindBin(float(h));
    }
    EXPECT_EQ(differing, 0);

    std::mt19937 random(7);
    std::normal_distribution<double> value(top - 6, 3);
    for (int i = 0; i < 5000; ++i) histogram.Fill(value(random), 1);
    const orx::EvCounts counts = orx::evCountsOf(histogram);
    for (double fraction : {1e-38, 0.001, 0.25, 0.5, 0.999, 1.0})
      EXPECT_EQ(orx::quantileEv(counts, fraction), orx::quantileEv(histogram, fraction)) << fraction;
    EXPECT_EQ(orx::meanEv(counts), histogram.GetMean());

    Orx_Histogram copy = Orx_Histogram::evHistogram();
    orx::copyCells(counts, copy);
    for (int c = 0; c < copy.GetNcells(); ++c) ASSERT_EQ(copy.GetArray()[c], histogram.GetArray()[c]);
  }
}
