// Level statistics and the mapping histogram with its curve table and slider ranges.
#include "engine/tonemap/mappingHistogram.h"
#include "tests/engine/engineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numeric>

#include "base/parallel.h"
#include "engine/stats/mergedStatistics.h"

namespace orx {
namespace {

using test::Levels;

// Each level gives one top and one bottom mean, taken from the first and last rows of its window,
// not of the bordered area.
TEST(LevelStatisticsTest, FirstAndLastWindowRowOfEveryLevel) {
  const vigra::Diff2D size(20, 9);
  Levels<float> lum;
  // The window starts at row 2 and is 5 rows high, so on the last level, which the expectations
  // read, its rows are 2 to 6 of 9.
  buildPreviewPyramid(lum, 2, PreviewGeometry{size, size, vigra::Diff2D(0, 2), vigra::Diff2D(20, 5)},
                      false);
  for (auto& level : lum) test::fillLevel(level, [](int x, int y) { return float(x + 10 * y); });
  SceneState state;
  // A stale entry beforehand shows the means are replaced, one per level, not appended.
  state.topRowMeans = {42.0};
  computeLevelStatistics(state, lum);
  ASSERT_EQ(state.topRowMeans.size(), lum.size());
  const PyramidPreviewImage<float>& base = lum.back();
  EXPECT_DOUBLE_EQ(state.topRowMeans.back(), 9.5 + 10 * 2);  // x 0..19 on row 2
  EXPECT_DOUBLE_EQ(state.bottomRowMeans.back(), 9.5 + 10 * 6);
  (void)base;

  // With a single row the top and bottom means coincide at (0 + 1 + 2 + 3) / 4 = 1.5, and the
  // vectors shrink back to one entry.
  Levels<float> oneRow = test::wholeLevel<float>(vigra::Diff2D(4, 1));
  test::fillLevel(oneRow[0], [](int x, int) { return float(x); });
  computeLevelStatistics(state, oneRow);
  EXPECT_EQ(state.topRowMeans, std::vector<double>{1.5});
  EXPECT_EQ(state.bottomRowMeans, std::vector<double>{1.5});
}

struct RecordingDisplay : MappingHistogramDisplay {
  void showMappingHistogram(const std::shared_ptr<const CellTable>& h, double blackMax,
                            double whiteMin) override {
    shown = h;
    this->blackMax = blackMax;
    this->whiteMin = whiteMin;
    // True when the tables still hold a different, non-null histogram at the call, that is, the
    // display is handed the new one before the tables replace theirs.
    previousStillHeld = tables && tables->mappingHistogram && tables->mappingHistogram != h;
  }
  std::shared_ptr<const CellTable> shown;
  double blackMax = 0, whiteMin = 0;
  MappingTables* tables = nullptr;
  bool previousStillHeld = false;
};

struct MappingFixture : ::testing::Test {
  MappingFixture() {
    scene.evHigh2 = 0.0f;
    scene.evLow2 = -8.0f;  // S = 8
    display.tables = &tables;
  }
  void measure(std::vector<float> values) {
    Levels<float> level = test::wholeLevel<float>(vigra::Diff2D(int(values.size()), 1));
    for (std::size_t i = 0; i < values.size(); ++i) test::at(level[0], int(i), 0) = values[i];
    updateMappingHistogram(tables, scene, level[0], &display);
  }
  SceneState scene;
  MappingTables tables;
  RecordingDisplay display;
};

TEST_F(MappingFixture, RangesAndCurveForMeanMinus3) {
  // A placeholder histogram, so there is a previous table for the display to see still held.
  tables.mappingHistogram = std::make_shared<CellTable>(3, 0.0, 1.0);
  // Rescaled onto [-8, 0]: -8, -0.5, -0.5 and the maximum in the overflow: mean -3.
  measure({0.0f, 7.5f, 7.5f, 8.0f});
  EXPECT_EQ(tables.mappedMin, 0.0);
  EXPECT_EQ(tables.mappedMax, 8.0);
  EXPECT_EQ(display.shown, tables.mappingHistogram);
  EXPECT_TRUE(display.previousStillHeld);  // the display was re-pointed before the swap
  const double M = tables.mappingHistogram->mean();
  EXPECT_NEAR(M, -3.0, 1e-3);
  EXPECT_NEAR(display.blackMax, 4.9, 1e-3);  // Black Point [-5, 4.9]
  EXPECT_NEAR(display.whiteMin, -2.9, 1e-3);  // White Point [-2.9, 5]
  EXPECT_EQ(tables.mappingHistogram->cells[1], 1.0);
  EXPECT_EQ(tables.mappingHistogram->cells[4098], 1.0);  // the maximum overflows

  const CellTable& curve = *tables.mappingCurveTable;
  // The curve runs from -8 at the first bin through about -3.2 at the mean to 0 at the last, and
  // its under- and overflow cells copy the end bins.
  EXPECT_NEAR(curve.cells[1], -8.0, 1e-2);
  EXPECT_NEAR(curve.cells[std::size_t(curve.cellOf(M))], -3.2, 1e-2);
  EXPECT_NEAR(curve.cells[4097], 0.0, 1e-2);
  EXPECT_EQ(curve.cells[0], curve.cells[1]);
  EXPECT_EQ(curve.cells[4098], curve.cells[4097]);
}

// Three equal values give an empty range: every count lands in the overflow cell, yet the sliders
// still get the limits 7.9 and 0.1.
TEST_F(MappingFixture, FlatWindowLeavesTheBinsEmpty) {
  measure({-1.5f, -1.5f, -1.5f});
  EXPECT_EQ(tables.mappedMin, tables.mappedMax);
  EXPECT_EQ(std::accumulate(tables.mappingHistogram->cells.begin() + 1,
                            tables.mappingHistogram->cells.begin() + 4098, 0.0), 0.0);
  EXPECT_EQ(tables.mappingHistogram->cells[4098], 3.0);
  EXPECT_NEAR(display.blackMax, 7.9, 1e-12);
  EXPECT_NEAR(display.whiteMin, 0.1, 1e-12);
}

// The rows of a level share out among the workers: the mapping tables and the merged
// statistics are those of one scan whatever the thread count, a first pixel that is not a
// number included (it stays the range, as one scan leaves it).
TEST(MappingAndMergedStatistics, DoNotDependOnTheThreadCount) {
  // Each case is measured below at 1, 3 and 4 workers and compared with the single-worker result.
  const struct {
    const char* name;
    float first;
  } cases[] = {{"numbers", 0.5f}, {"a NaN first", std::nanf("")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const vigra::Diff2D size(37, 23);
    Levels<float> lum = test::wholeLevel<float>(size);
    Levels<FloatRgb> hdr = test::wholeLevel<FloatRgb>(size);
    std::uint32_t state = 5;
    // A linear congruential sequence: the top 24 bits of the state over 2^24 give a float in [0,
    // 1), so luminances fall in [-9, 3) and greens in [-20, 20).
    const auto next = [&state] {
      return float((state = state * 1664525u + 1013904223u) >> 8) / float(1 << 24);
    };
    test::fillLevel(lum[0], [&](int x, int y) { return x == 0 && y == 0 ? c.first : 12 * next() - 9; });
    test::fillLevel(hdr[0], [&](int x, int y) {
      // Greens are NaN on every 17th anti-diagonal, so NaN pixels are spread over the rows the
      // workers share.
      const float g = (x + y) % 17 == 0 ? std::nanf("") : 40 * next() - 20;
      return FloatRgb(0.0f, g, 1.0f);
    });
    SceneState scene;
    scene.evLow2 = -7.0f;
    scene.evHigh2 = 1.0f;
    std::vector<MappingTables> tables;
    std::vector<MergedStatistics> merged;
    // One full measurement per thread count; index 0 holds the single-worker result the others
    // must match.
    for (int threads : {1, 3, 4}) {
      setWorkerThreadCount(threads);
      tables.emplace_back();
      updateMappingHistogram(tables.back(), scene, lum[0], nullptr);
      merged.push_back(measureMergedStatistics(hdr[0]));
    }
    // Leaves the worker count at 0 instead of at 4, the last count tried.
    setWorkerThreadCount(0);
    for (std::size_t k = 1; k < tables.size(); ++k) {
      // NaN compares unequal to itself, so NaN-ness is compared first and the values only when
      // they are numbers.
      EXPECT_EQ(std::isnan(tables[k].mappedMin), std::isnan(tables[0].mappedMin));
      if (!std::isnan(tables[0].mappedMin)) {
        EXPECT_EQ(tables[k].mappedMin, tables[0].mappedMin);
        EXPECT_EQ(tables[k].mappedMax, tables[0].mappedMax);
      }
      EXPECT_EQ(tables[k].mappingHistogram->cells, tables[0].mappingHistogram->cells);
      EXPECT_EQ(tables[k].mappingCurveTable->cells, tables[0].mappingCurveTable->cells);
      EXPECT_EQ(merged[k].green.cells, merged[0].green.cells);
      EXPECT_EQ(merged[k].low, merged[0].low);
      EXPECT_EQ(merged[k].high, merged[0].high);
    }
    // With a NaN first pixel even the single-worker range must stay NaN.
    if (std::isnan(c.first)) {
      EXPECT_TRUE(std::isnan(tables[0].mappedMin));
    }
  }
}

}  // namespace
}  // namespace orx
