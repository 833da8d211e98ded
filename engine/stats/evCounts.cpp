/*
 * Turns EV axes into lookups that place a value in a cell, and reads centres, quantiles and means
 * back out of counts. Every lookup is an EvCellLookup, and halfCellTable bakes one into a
 * 65536-entry table so that counting a half pixel needs only one load.
 */
#include "engine/stats/evCounts.h"

#include <Imath/half.h>

namespace orx {

namespace {

// The bin scale of the standard axis; an axis moved keeps it, so its cells keep their width.
double evScale() {
  const double lower = -double(evLimit), upper = double(evLimit);
  // 4095 bins over the width 2 x evLimit; axes built by evCellLookupEndingAt reuse this scale.
  return double(evCountCells - 2) / (upper - lower);
}

}  // namespace

EvCellLookup evCellLookup() {
  EvCellLookup lookup;
  lookup.scale = evScale();
  // With offset = scale x lower, x = lower gives t = 1, the first bin.
  lookup.offset = lookup.scale * -double(evLimit);
  return lookup;
}

EvCellLookup evCellLookupEndingAt(double top) {
  EvCellLookup lookup;
  lookup.scale = evScale();
  const double lower = top - (double(evLimit) - -double(evLimit));
  lookup.offset = lookup.scale * lower;
  return lookup;
}

EvCellLookup clampedLookup(const CellTable& table) {
  EvCellLookup lookup;
  lookup.scale = table.bins() / (table.upper - table.lower);
  lookup.offset = lookup.scale * table.lower;
  lookup.cells = int(table.cells.size());
  return lookup;
}

std::vector<std::uint16_t> halfCellTable(const EvCellLookup& lookup) {
  std::vector<std::uint16_t> table(65536);
  for (unsigned bits = 0; bits < 65536; ++bits) {
    half h;
    h.setBits(std::uint16_t(bits));
    // A NaN pattern lands in cell 0 and an infinity in the last cell.
    table[bits] = std::uint16_t(lookup.cell(float(h)));
  }
  return table;
}

double cellCentre(const EvCounts& counts, int cell) {
  const int bins = int(counts.cells.size()) - 2;
  return counts.lower + (cell - 0.5) * ((counts.upper - counts.lower) / bins);
}

double quantileEv(const EvCounts& counts, double fraction) {
  const int n = int(counts.cells.size());
  double sum = 0.0;
  for (double c : counts.cells) sum += c;
  double running = 0.0;
  if (sum != 0.0) {
    for (int j = 0; j < n; ++j) {
      running += counts.cells[std::size_t(j)];
      // At fraction 0 the first cell matches even when it is empty.
      if (fraction <= running / sum) return cellCentre(counts, j);
    }
  }
  return cellCentre(counts, n);
}

double meanEv(const EvCounts& counts) {
  double sum = 0.0, weighted = 0.0;
  for (int i = 1; i + 1 < int(counts.cells.size()); ++i) {
    sum += counts.cells[std::size_t(i)];
    weighted += counts.cells[std::size_t(i)] * cellCentre(counts, i);
  }
  return sum == 0.0 ? 0.0 : weighted / sum;
}

}  // namespace orx
