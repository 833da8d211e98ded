#include "engine/stats/histogramMatching.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

using namespace orx;

namespace {

// EV cell of a value: cells are 1/128 EV wide and cell 2048 is centred on 0 EV.
int cellOf(double ev) { return 2048 + int(ev * 128); }

EvCounts evWith(std::initializer_list<std::pair<int, double>> cells) {
  EvCounts h;
  for (const auto& c : cells) h.cells[std::size_t(c.first)] = c.second;
  return h;
}

double total(const EvCounts& h) {
  double sum = 0.0;
  for (double v : h.cells) sum += v;
  return sum;
}

// A deterministic, irregular EV histogram.
EvCounts noisy(unsigned seed) {
  EvCounts h;
  for (double& v : h.cells) {
    seed = seed * 1103515245u + 12345u;
    v = (seed >> 16) % 50;
  }
  return h;
}

CellTable evTable() {
  const EvCounts ev;
  return CellTable(int(ev.cells.size()) - 2, ev.lower, ev.upper);
}

void splice(const EvCounts& upper, const EvCounts& lower, double seam, double shift,
            EvCounts& out) {
  const EvCellLookup rule = evCellLookup();
  spliceCounts({upper, rule}, {lower, rule}, seam, shift, out, axisRule(out));
}

}  // namespace

// Expected offsets: the mean EV of the target mass a source cell takes, minus its own EV.
TEST(HistogramMatching, MatchingTable) {
  const int e = cellOf(-3);
  struct Cell {
    int cell;
    double offset;
  };
  struct Case {
    const char* label;
    EvCounts source, target;
    std::vector<Cell> expect;
  };
  const Case cases[] = {
      {"one cell onto mass 2 EV higher: +2 there and after", evWith({{e, 100}}),
       evWith({{e + 256, 100}}), {{e - 1, 0.0}, {e, 2.0}, {e + 1, 2.0}, {4096, 2.0}}},
      {"target with half the count: still +2", evWith({{e, 100}}), evWith({{e + 256, 50}}),
       {{e, 2.0}, {e + 1, 2.0}}},
      {"smaller source: takes the whole target, mean +3", evWith({{e, 1}}),
       evWith({{e + 256, 5}, {e + 512, 5}}), {{e, 3.0}}},
      {"larger source: takes the whole target, mean +3", evWith({{e, 10}}),
       evWith({{e + 256, 1}, {e + 512, 1}}), {{e, 3.0}}},
      {"two cells share one target cell", evWith({{e, 1}, {e + 1, 1}}), evWith({{e + 256, 2}}),
       {{e, 2.0}, {e + 1, 2.0 - 1.0 / 128}}},
      {"target mass at 0 EV: -3 EV moves by +3", evWith({{e, 4}}), evWith({{cellOf(0), 4}}),
       {{e, 3.0}}},
      {"target mass balanced around 0 EV", evWith({{e, 2}}),
       evWith({{cellOf(-1), 1}, {cellOf(1), 1}}), {{e, 3.0}}},
  };
  for (const Case& c : cases) {
    CellTable out = evTable();
    matchCounts(c.source, c.target, out);
    for (const Cell& x : c.expect)
      EXPECT_NEAR(out.cells[std::size_t(x.cell)], x.offset, 1e-12) << c.label << ", cell " << x.cell;
  }
}

TEST(HistogramMatching, MatchingOntoItselfIsZeroAndTheOutputFollowsTheSourceAxis) {
  EvCounts source = noisy(7);
  source.lower = 2.5 - (source.upper - source.lower);
  source.upper = 2.5;
  CellTable out = evTable();
  matchCounts(source, source, out);
  for (std::size_t i = 0; i < source.cells.size(); ++i)
    if (source.cells[i] != 0) {
      ASSERT_NEAR(out.cells[i], 0.0, 1e-9) << i;
    }
  EXPECT_EQ(out.upper, 2.5);
  EXPECT_EQ(out.cellOf(2.5 - 1e-9), 4095);
}

// Seam 0 EV (cell 2048), shift one cell: below the seam the lower counts move down one cell,
// above it the upper ones stay, the seam cell is (2 + 6) / 2 = 4 plus the difference of
// totals (13 - (4 + 4 + 3) = 2).
TEST(HistogramMatching, SpliceByHand) {
  const EvCounts lower = evWith({{2000, 4}, {2049, 2}, {3000, 7}});
  const EvCounts upper = evWith({{100, 9}, {2048, 6}, {2100, 3}});
  const EvCounts expected = evWith({{1999, 4}, {2048, 6}, {2100, 3}});
  EvCounts out;
  splice(upper, lower, 0.0, 1.0 / 128, out);
  EXPECT_EQ(out.cells, expected.cells);

  // The output may be the upper counts themselves.
  EvCounts inPlace = upper;
  splice(inPlace, lower, 0.0, 1.0 / 128, inPlace);
  EXPECT_EQ(inPlace.cells, expected.cells);
}

TEST(HistogramMatching, SpliceOfTwoEqualCountsIsThoseCounts) {
  const EvCounts h = noisy(11);
  EvCounts out;
  splice(h, h, -2.3, 0.0, out);
  EXPECT_EQ(out.cells, h.cells);
}

// Much more mass above the seam than the lower counts hold: the seam cell cannot absorb the
// difference, so all cells are scaled to the lower total and none is negative.
TEST(HistogramMatching, SpliceTotalIsTheLowerTotalAndNoCellIsNegative) {
  {
    const EvCounts lower = evWith({{2000, 1}});
    const EvCounts upper = evWith({{2100, 100}});
    EvCounts out;
    splice(upper, lower, 0.0, 0.0, out);
    EXPECT_DOUBLE_EQ(out.cells[2048], 0.0);
    EXPECT_DOUBLE_EQ(out.cells[2000], 1.0 / 101);
    EXPECT_DOUBLE_EQ(out.cells[2100], 100.0 / 101);
  }
  struct Case {
    unsigned upperSeed, lowerSeed;
    double seam, shift;
  };
  const Case cases[] = {{1, 2, 0.0, 0.0}, {3, 4, -8.5, 2.25}, {5, 6, 12.0, -5.0}, {7, 8, 15.0, 0.5}};
  for (const Case& c : cases) {
    const EvCounts upper = noisy(c.upperSeed);
    const EvCounts lower = noisy(c.lowerSeed);
    EvCounts out;
    splice(upper, lower, c.seam, c.shift, out);
    EXPECT_NEAR(total(out), total(lower), 1e-6 * total(lower)) << c.seam << " " << c.shift;
    for (double v : out.cells) ASSERT_GE(v, 0.0) << c.seam;
  }
}
