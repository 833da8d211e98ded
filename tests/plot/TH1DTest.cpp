#include "plot/TH1D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();
}  // namespace

// The fixed-bin rule: 0 below, 1 + floor(n (x - lo) / (hi - lo)) inside, n + 1 at or above the
// upper edge and for NaN.
TEST(TAxis, FixedBinRule) {
  struct Case {
    const char* label;
    int nbins;
    double lo, hi, x;
    int bin;
  };
  const Case cases[] = {
      {"quantiser: below", 1000, -8, 4, -8.0001, 0},
      {"quantiser: lower edge", 1000, -8, 4, -8.0, 1},
      {"quantiser: 0 -> 1 + floor(8000 / 12)", 1000, -8, 4, 0.0, 667},
      {"quantiser: last bin", 1000, -8, 4, 3.9999, 1000},
      {"quantiser: upper edge", 1000, -8, 4, 4.0, 1001},
      {"quantiser: NaN", 1000, -8, 4, notANumber, 1001},
      {"quantiser: -inf (log of 0)", 1000, -8, 4, -inf, 0},
      {"quantiser: +inf", 1000, -8, 4, inf, 1001},
      // n (x - lo) / (hi - lo) rounds up to n here; the value is still inside the axis.
      {"quantiser: just below the upper edge", 1000, -8, 4, std::nextafter(4.0, 0.0), 1000},
      {"mapping: 4097 bins, lower edge", 4097, -8, 0, -8.0, 1},
      {"mapping: 4097 bins, upper edge is overflow", 4097, -8, 0, 0.0, 4098},
      {"mapping: 4097 bins, just below the upper edge", 4097, -8, 0, std::nextafter(0.0, -1.0), 4097},
      {"mapping: 4097 bins, NaN is overflow", 4097, -8, 0, notANumber, 4098},
      {"empty range: below", 10, 1, 1, 0.5, 0},
      {"empty range: at the edge", 10, 1, 1, 1.0, 11},
      {"reversed range: below the lower edge", 10, 2, 1, 1.5, 0},
      {"reversed range: otherwise overflow", 10, 2, 1, 2.5, 11},
      {"no bins asked: one bin", 0, 0, 1, 0.5, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TAxis(c.nbins, c.lo, c.hi).FindFixBin(c.x), c.bin) << c.label;
}

TEST(TAxis, CentresExtendBeyondTheBins) {
  const TAxis axis(1000, -8, 4);  // bins of 0.012
  EXPECT_DOUBLE_EQ(axis.GetBinCenter(0), -8.006);
  EXPECT_DOUBLE_EQ(axis.GetBinCenter(1), -7.994);
  EXPECT_DOUBLE_EQ(axis.GetBinCenter(1001), 4.006);
  EXPECT_DOUBLE_EQ(axis.GetBinWidth(), 0.012);
}

// The two conventions around 4097: a histogram of 4097 bins has 4099 cells.
TEST(TH1D, CellsAreBinsPlusTwo) {
  const TH1D h("", "", 4097, -8, 0);
  EXPECT_EQ(h.GetNbinsX(), 4097);
  EXPECT_EQ(h.GetNcells(), 4099);
  EXPECT_EQ(h.FindBin(0.0), 4098);
  EXPECT_DOUBLE_EQ(h.GetBinCenter(4097), -8.0 + 4096.5 * 8.0 / 4097.0);
}

TEST(TH1D, CellAccessClampsReadsAndIgnoresWritesOutOfRange) {
  TH1D h("h", "title", 10, 0, 10);
  h.SetBinContent(0, 1);
  h.SetBinContent(11, 2);
  h.SetBinContent(-1, 50);
  h.SetBinContent(12, 50);
  h.AddBinContent(12);
  h.AddBinContent(3);
  h.AddBinContent(3);
  EXPECT_EQ(h.GetBinContent(-5), 1);
  EXPECT_EQ(h.GetBinContent(99), 2);
  EXPECT_EQ(h.GetBinContent(3), 2);
  EXPECT_EQ(h.Integral(-3, 40), 5);  // 1 + 2 + 2: nothing was written outside
  EXPECT_EQ(h.Integral(1, 10), 2);
  EXPECT_STREQ(h.GetName(), "h");
}

TEST(TH1D, FillMaximumMeanScaleAndAdd) {
  TH1D h("", "", 10, 0, 10);  // centres 0.5, 1.5, ... 9.5
  EXPECT_EQ(h.GetMean(), 0.0);
  EXPECT_EQ(h.Fill(0.2, 2.0), 1);
  EXPECT_EQ(h.Fill(3.7, 1.0), 4);
  EXPECT_EQ(h.Fill(-4.0, 100.0), 0);
  EXPECT_EQ(h.Fill(10.0, 50.0), 11);
  // The outer cells count neither for the maximum nor for the mean:
  // mean = (2 x 0.5 + 1 x 3.5) / 3 = 1.5.
  EXPECT_EQ(h.GetMaximum(), 2.0);
  EXPECT_DOUBLE_EQ(h.GetMean(), 1.5);
  // Cells written directly enter the mean just the same: (1 + 3.5 + 9.5) / 4 = 3.5.
  h.GetArray()[10] += 1.0;
  EXPECT_DOUBLE_EQ(h.GetMean(), 3.5);

  TH1D copy(h);
  copy.Scale(0.5);
  EXPECT_EQ(copy.GetBinContent(1), 1.0);
  EXPECT_EQ(h.GetBinContent(1), 2.0);
  ASSERT_TRUE(copy.Add(h));
  EXPECT_EQ(copy.GetBinContent(0), 150.0);
  EXPECT_FALSE(copy.Add(TH1D("", "", 9, 0, 10)));
  EXPECT_EQ(copy.GetBinContent(0), 150.0);
  copy.Reset();
  EXPECT_EQ(copy.Integral(0, copy.GetNcells() - 1), 0.0);
}
