// The histogram matching of the Auto exposure as plain values: each row's counts moved onto
// the series spliced on the first row's scale, giving per-cell EV offsets. The Separation
// panel copies its rows in and the tables back; a stored project's render calls it alike.
#pragma once
#include <array>
#include <vector>

#include "base/cellTable.h"
#include "engine/stats/relativeExposure.h"

namespace orx {

// Counts with the rule that finds a value's cell in them.
struct RuledCounts {
  const EvCounts& counts;
  const EvCellLookup& rule;
};

// The rule of counts made over their own axis: bins per EV and the lower edge scaled, as a
// histogram built over that axis finds its cells.
EvCellLookup axisRule(const EvCounts& counts);

// For every source cell, the mean EV of the target mass that the cell takes when the source
// is moved monotonically onto the target, minus the cell's centre. The target is first scaled
// to the source's total. An empty cell, or one that finds no target mass left, repeats the
// previous offset (0 before the first). The output's axis is moved to end at the source's
// upper edge with its width kept; min(source, output) cells are written.
void matchCounts(const EvCounts& source, const EvCounts& target, CellTable& output);

// Joins the lower counts below a seam with the upper ones above it, on EV-sized counts. With
// Z the output's cell of `seam`: output cells below Z are the lower counts shifted so that
// their cell of seam + shift lands on Z, cells above Z are the upper counts from their cell of
// `seam` on, and Z holds the mean of those two cells. The seam cell then takes the difference
// of totals, so that the output's total equals the lower one's; when that would make it
// negative, it is set to 0 and all cells are scaled to that total instead, so that no cell is
// negative. The output may be the upper counts themselves.
void spliceCounts(const RuledCounts& upper, const RuledCounts& lower, double seam, double shift,
                  EvCounts& output, const EvCellLookup& outputRule);

// The matching tables of rows (darkest first, their relativeEv and channelLimit estimated):
// tables[i][c] for row i and channel c, written in place. Fewer than two rows leave them.
void buildMatchingTables(const std::vector<ExposureEstimateRow>& rows,
                         std::vector<std::array<CellTable, 3>*>& tables);

// The Auto mode's channel offsets of a row: its exposure step to the first row per channel
// minus that of its current channel.
void channelOffsets(const ExposureEstimateRow& first, const ExposureEstimateRow& row,
                    double offsets[3]);

// A row's white-balance offsets to the reference row: per channel the row's colour balance
// (channel minus the row's current channel) minus the reference's over the same channels.
void whiteBalanceOffsets(const ExposureEstimateRow& reference, const ExposureEstimateRow& row,
                         double offsets[3]);

}  // namespace orx
