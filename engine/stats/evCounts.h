// Pixel counts over an EV axis as the engine's statistics keep them: a cell array with its
// axis limits, free of any drawing class, so that alignment, histogram refresh and merged
// statistics measure on a worker and the panels copy the cells into what they draw.
#pragma once
#include <cstdint>
#include <vector>

#include "base/cellTable.h"
#include "base/evRange.h"

// Cells: 0 counts values below `lower` (and NaN), 1 .. n the n bins of equal width over
// [lower, upper), n + 1 values at or above `upper`. The centre of cell j is
// lower + (j - 0.5) x bin width, also for j = 0 and j >= n + 1. The standard EV axis has
// 4095 bins of 1/128 EV over [-evLimit, evLimit): cell 2048 holds 0 EV.
namespace orx {

inline constexpr int evCountCells = 4097;

struct EvCounts {
  std::vector<double> cells = std::vector<double>(evCountCells, 0.0);
  double lower = -double(evLimit);
  double upper = double(evLimit);
};

// The cell that a value lands in when counted on an EV axis: int(x * scale - offset + 1),
// clamped to the cells, with no value (however large, or NaN) converted outside int.
struct EvCellLookup {
  double scale = 0;   // bins per EV
  double offset = 0;  // scale x lower edge
  int cells = evCountCells;
  int cell(double x) const {
    const double t = x * scale - offset + 1.0;
    if (!(t >= 1.0)) return 0;
    const int last = cells - 1;
    return t >= last ? last : int(t);
  }
};

// The standard EV axis' lookup, and that of the axis of the same width moved to end at `top`.
EvCellLookup evCellLookup();
EvCellLookup evCellLookupEndingAt(double top);
// The clamped lookup over `table`'s axis and cells (the weight tables' rule).
EvCellLookup clampedLookup(const CellTable& table);
// The cell of every half bit pattern (of its value as float): per-pixel counting is then
// one table load.
std::vector<std::uint16_t> halfCellTable(const EvCellLookup& lookup);

double cellCentre(const EvCounts& counts, int cell);
// The centre of the first cell at which the running sum from cell 0 reaches `fraction` of
// the total (fraction <= running sum / total, divided anew at each cell); the centre of the
// cell past the last when no cell does, as for empty counts.
double quantileEv(const EvCounts& counts, double fraction);
// Mean EV of the bins, under- and overflow left out; 0 when they are empty.
double meanEv(const EvCounts& counts);

}  // namespace orx
