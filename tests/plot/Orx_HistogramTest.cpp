/*
 * Checks Orx_Histogram's constant-time cell lookup against hand-traced values and against the TH1D
 * axis rule. A value's cell works out as 1 + floor(scale × x − offset). In the EV histogram that
 * is 128 per EV and an offset of −2047.5, so 0 EV gives 1 + floor(2047.5) = 2048. Values below the
 * lower edge, −inf and NaN go to cell 0; the upper edge and anything above it go to cell 4096.
 * Later tests cover shiftRange, which moves only the axis, copies that look up like their source,
 * and the smallest size.
 */
#include "plot/Orx_Histogram.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

TEST(Orx_Histogram, EvHistogramLookup) {
  const Orx_Histogram ev = Orx_Histogram::evHistogram();
  EXPECT_EQ(ev.GetNcells(), 4097);
  EXPECT_EQ(ev.GetNbinsX(), 4095);
  EXPECT_EQ(ev.scale(), 128.0);
  EXPECT_EQ(ev.offset(), -2047.5);
  struct Case {
    const char* label;
    double x;
    int cell;
  };
  // Traces: the upper edge gives 15.99609375 × 128 + 2047.5 = 4095, so cell 4096, the overflow.
  // 1/256 EV gives exactly 2048, so cell 2049, while 0.0039 stays just under it. Values too big
  // for a 32-bit index still land in the outer cells.
  const Case cases[] = {
      {"0 EV", 0.0, 2048},
      {"lower edge, the missing-value mark", -15.99609375, 1},
      {"just below the lower edge", -15.9961, 0},
      {"upper edge", 15.99609375, 4096},
      {"last bin", 15.99, 4095},
      {"half a bin: t = 2049.0", 0.00390625, 2049},
      {"just under half a bin", 0.0039, 2048},
      {"t beyond 32 bits", 1e10, 4096},
      {"t far beyond 32 bits", 1e300, 4096},
      {"+inf", std::numeric_limits<double>::infinity(), 4096},
      {"large negative", -1e10, 0},
      {"-inf", -std::numeric_limits<double>::infinity(), 0},
      {"NaN", std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ev.FindBin(c.x), c.cell) << c.label;
  // Callers holding the base class get the same lookup.
  const TH1D& base = ev;
  EXPECT_EQ(base.FindBin(1e10), 4096);
}

TEST(Orx_Histogram, TwelveCellsOverZeroToTen) {
  // Twelve cells leave 10 bins of width 1 over [0, 10], so the scale is 1 and the offset 0. The
  // value 10.0 is the upper edge and falls in overflow cell 11.
  const Orx_Histogram h(12, 0, 10);
  EXPECT_EQ(h.GetNbinsX(), 10);
  EXPECT_EQ(h.scale(), 1.0);
  EXPECT_EQ(h.offset(), 0.0);
  EXPECT_EQ(h.FindBin(9.99), 10);
  EXPECT_EQ(h.FindBin(10.0), 11);
  EXPECT_EQ(h.FindBin(-0.5), 0);
}

// The constant-time lookup is the axis rule in other words: both agree at every bin centre.
TEST(Orx_Histogram, LookupAgreesWithTheAxisRule) {
  const Orx_Histogram ev = Orx_Histogram::evHistogram();
  for (int bin = 1; bin <= ev.GetNbinsX(); ++bin) {
    const double centre = ev.GetBinCenter(bin);
    ASSERT_EQ(ev.FindBin(centre), bin);
    ASSERT_EQ(ev.GetXaxis()->FindFixBin(centre), bin);
  }
  EXPECT_EQ(ev.GetBinCenter(2048), 0.0);
}

TEST(Orx_Histogram, ShiftRangeMovesTheAxisNotTheCells) {
  Orx_Histogram ev = Orx_Histogram::evHistogram();
  ev.SetBinContent(2048, 7);
  // The upper edge moves to 5 EV and the scale stays 128. For 5 × 128 − offset to reach 4095, the
  // offset becomes 640 − 4095 = −3455, which puts the lower edge at −3455 / 128 = −26.9921875.
  EXPECT_EQ(ev.shiftRange(5.0), -3455.0);
  EXPECT_EQ(ev.offset(), -3455.0);
  EXPECT_EQ(ev.scale(), 128.0);
  EXPECT_EQ(ev.GetXaxis()->GetXmin(), -26.9921875);
  EXPECT_EQ(ev.GetXaxis()->GetXmax(), 5.0);
  EXPECT_EQ(ev.FindBin(0.0), 3456);
  EXPECT_EQ(ev.FindBin(5.0), 4096);
  EXPECT_EQ(ev.GetBinContent(2048), 7);
}

TEST(Orx_Histogram, CopyLooksUpLikeItsSource) {
  Orx_Histogram source(515, -3.0, 1.0);
  source.shiftRange(2.25);
  source.SetBinContent(100, 3);
  const Orx_Histogram copy(source);
  EXPECT_EQ(copy.GetBinContent(100), 3);
  // 515 cells give 513 bins over 4 EV, so this scale is not a power of two; the 1/1000 steps
  // compare lookups across the whole shifted range and both outer cells.
  for (double x = -4.0; x <= 3.0; x += 0.001) ASSERT_EQ(copy.FindBin(x), source.FindBin(x)) << x;
}

TEST(Orx_Histogram, TooFewCellsMakeTheSmallestHistogram) {
  // Two cells cannot hold a bin plus two outer cells, so the histogram grows to 3 cells: one bin
  // over [0, 1].
  const Orx_Histogram h(2, 0, 1);
  EXPECT_EQ(h.GetNcells(), 3);
  EXPECT_EQ(h.FindBin(0.5), 1);
  EXPECT_EQ(h.FindBin(1.0), 2);
}
