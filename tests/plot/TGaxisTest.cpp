#include "plot/TGaxis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(TGaxis, TicksAndLabelsOfTypicalRanges) {
  struct Case {
    const char* name;
    double wmin, wmax;
    bool logarithmic;
    std::vector<std::string> labels;
    std::vector<double> primary;
    size_t secondaryCount;
  };
  const std::vector<Case> cases = {
      // 1/10 of the span is 0.1 exactly: 11 ticks; secondary every 0.02 (51 - 11 of them).
      {"unit", 0.0, 1.0, false,
       {"0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1"},
       {0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0}, 40},
      // 0.8 rounds up to the nice width 1; secondary every 0.2 (41 - 9).
      {"negative EV", -8.0, 0.0, false, {"-8", "-7", "-6", "-5", "-4", "-3", "-2", "-1", "0"},
       {-8, -7, -6, -5, -4, -3, -2, -1, 0}, 32},
      // 6553.5 rounds up to 10000; secondary every 2000 up to 64000 (33 - 7).
      {"16 bit", 0.0, 65535.0, false,
       {"0", "10000", "20000", "30000", "40000", "50000", "60000"},
       {0, 10000, 20000, 30000, 40000, 50000, 60000}, 26},
      // Powers of ten, secondary 2..9 times each of the three lower decades.
      {"log decades", 1.0, 1000.0, true, {"1", "10", "100", "1000"}, {1, 10, 100, 1000}, 24},
      {"log fractions", 0.01, 1.0, true, {"0.01", "0.1", "1"}, {0.01, 0.1, 1.0}, 16},
      // Less than two powers inside: linear, 0.3 rounds up to 0.5.
      {"log within a decade", 2.0, 5.0, true, {"2", "2.5", "3", "3.5", "4", "4.5", "5"},
       {2, 2.5, 3, 3.5, 4, 4.5, 5}, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const orx::AxisTicks ticks = orx::axisTicks(c.wmin, c.wmax, 510, c.logarithmic);
    EXPECT_EQ(ticks.labels, c.labels);
    ASSERT_EQ(ticks.primary.size(), c.primary.size());
    for (size_t i = 0; i < c.primary.size(); ++i) EXPECT_NEAR(ticks.primary[i], c.primary[i], 1e-9);
    EXPECT_EQ(ticks.secondary.size(), c.secondaryCount);
  }
}

TEST(TGaxis, EmptyOrReversedRanges) {
  EXPECT_TRUE(orx::axisTicks(1.0, 1.0, 510, false).primary.empty());
  // A reversed range ticks the same values as the forward one.
  EXPECT_EQ(orx::axisTicks(1.0, 0.0, 510, false).labels,
            orx::axisTicks(0.0, 1.0, 510, false).labels);
  // A logarithmic axis that reaches 0 is ticked linearly.
  EXPECT_EQ(orx::axisTicks(0.0, 1.0, 510, true).labels.size(), 11u);
}
