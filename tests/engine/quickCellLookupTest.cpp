// QuickCellLookup reads the very cell CellTable::cellOf names, at cell edges, outside the
// axis and for NaN, and takes a table as flat only when its cells hold the same bits.
#include "engine/blend/quickCellLookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// Cell j holds j, so a lookup names the cell it read.
orx::CellTable numberedTable(int bins, double lower, double upper) {
  orx::CellTable table(bins, lower, upper);
  for (std::size_t j = 0; j < table.cells.size(); ++j) table.cells[j] = double(j);
  return table;
}

// Cell edges are where the reciprocal and the division may disagree: every edge as two ways
// of computing it give it and its neighbouring doubles, values drawn over the axis and past
// both ends, and the values outside every axis.
std::vector<double> probes(const orx::CellTable& table) {
  const double lower = table.lower, upper = table.upper, bins = table.bins();
  std::vector<double> xs{lower, upper, -std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN(), 0.0, -0.0};
  for (int k = 0; k <= table.bins() + 1; ++k)
    for (double edge : {lower + k * (upper - lower) / bins, lower + k * ((upper - lower) / bins)})
      for (double x : {std::nextafter(edge, -1e300), edge, std::nextafter(edge, 1e300)})
        xs.push_back(x);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> any(lower - 1.0, upper + 1.0);
  for (int i = 0; i < 20000; ++i) {
    xs.push_back(any(random));
    xs.push_back(double(float(xs.back())));  // the float samples the merge looks up
  }
  return xs;
}

TEST(QuickCellLookupTest, ReadsTheCellOfCellOfEverywhere) {
  const orx::CellTable tables[] = {
      numberedTable(2305, -6.0, 12.0),  // Intensity over -6..12
      numberedTable(385, 0.0, 3.0),     // Saturation and Contrast
      numberedTable(4095, -16.0, 16.0),
      numberedTable(7, 0.1, 0.7),       // edges that are no binary fractions
      numberedTable(1, -1.0, 1.0),
      numberedTable(3, 2.0, 2.0),  // an empty axis: everything under- or overflows
  };
  for (const orx::CellTable& table : tables) {
    const orx::QuickCellLookup lookup(table);
    for (double x : probes(table))
      ASSERT_EQ(lookup(x), table.cells[std::size_t(table.cellOf(x))])
          << "x " << x << " on " << table.lower << ".." << table.upper << " / " << table.bins();
  }
}

// A flat table gives its value everywhere; cells of 0 and -0 are not flat, and each is read
// with its own sign.
TEST(QuickCellLookupTest, OnlyCellsOfTheSameBitsCountAsFlat) {
  orx::CellTable flat(10, 0.0, 1.0);
  std::fill(flat.cells.begin(), flat.cells.end(), 0.25);
  for (double x : {-5.0, 0.55, 7.0, std::numeric_limits<double>::quiet_NaN()})
    EXPECT_EQ(orx::QuickCellLookup(flat)(x), 0.25) << x;

  orx::CellTable signs(10, 0.0, 1.0);
  signs.cells[std::size_t(signs.cellOf(0.55))] = -0.0;
  const orx::QuickCellLookup lookup(signs);
  EXPECT_TRUE(std::signbit(lookup(0.55)));
  EXPECT_FALSE(std::signbit(lookup(0.15)));
}

}  // namespace
