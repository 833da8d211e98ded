#include "engine/stats/relativeExposure.h"

#include <gtest/gtest.h>

#include <cstring>

namespace orx {
namespace {

struct CountingReport : WorkReport {
  void advance(double units) override { advanced += units; }
  void shrink(double) override {}
  double advanced = 0;
};

// Two images of one scene 2 EV apart: a flat run of counts from -6 to -1 EV in the brighter,
// 256 cells (2 EV) lower in the darker.
std::vector<ExposureEstimateRow> twoRows() {
  std::vector<ExposureEstimateRow> rows(2);
  for (std::size_t i = 0; i < 2; ++i)
    for (int c = 0; c < 3; ++c) {
      ExposureEstimateRow& row = rows[i];
      row.cellRule[c] = evCellLookup();
      const int from = row.cellRule[c].cell(-6.0 - 2.0 * double(i));
      for (int j = from; j < from + 640; ++j) row.counts[c].cells[std::size_t(j)] = 1.0;
      row.maximum[c] = float(-1.0 - 2.0 * double(i));
      row.channelLimit[c] = -3.0;
      row.lightValue = float(10 + 2 * i);
    }
  return rows;
}

bool same(const std::vector<ExposureEstimateRow>& a, const std::vector<ExposureEstimateRow>& b) {
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::memcmp(a[i].relativeEv, b[i].relativeEv, sizeof a[i].relativeEv) != 0 ||
        std::memcmp(a[i].channelLimit, b[i].channelLimit, sizeof a[i].channelLimit) != 0)
      return false;
  return true;
}

// Both estimations on plain rows: the rows lie 2 EV apart, one unit is reported per
// channel, a reference past the rows is the first, and an empty list is left alone.
TEST(RelativeExposure, PlainRowsReportsAndReference) {
  using Estimate = void (*)(std::vector<ExposureEstimateRow>&, std::size_t, double, WorkReport&);
  const struct {
    const char* name;
    Estimate estimate;
  } cases[] = {{"auto", estimateExposureAuto}, {"exif", estimateExposureExif}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<ExposureEstimateRow> rows = twoRows();
    CountingReport report;
    k.estimate(rows, 0, 0.1, report);
    EXPECT_EQ(report.advanced, 3.0);
    for (int c = 0; c < 3; ++c) {
      EXPECT_DOUBLE_EQ(rows[0].relativeEv[c], -1.1);  // the first row's maximum minus the margin
      // Counts matched at one pixel count, or light values 12 - 10: both 2 EV.
      EXPECT_NEAR(rows[1].relativeEv[c] - rows[0].relativeEv[c], 2.0, 1.0 / 128);
      for (const ExposureEstimateRow& row : rows)
        EXPECT_LE(row.channelLimit[c], row.channelMaximum[c]);
    }

    std::vector<ExposureEstimateRow> past = twoRows();
    k.estimate(past, 99, 0.1, report);
    EXPECT_TRUE(same(rows, past));

    std::vector<ExposureEstimateRow> none;
    CountingReport silent;
    k.estimate(none, 0, 0.1, silent);
    EXPECT_EQ(silent.advanced, 0.0);
  }
}

}  // namespace
}  // namespace orx
