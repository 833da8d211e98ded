/*
 * Builds per-cell EV offset tables that carry each row's counts onto one series assembled on the
 * first row's axis. Per channel, buildMatchingTables uses spliceCounts to splice the next row's
 * counts under the series at that row's channel limit. matchCounts then walks a row's cells and
 * the series' mass in step to get each cell's offset. channelOffsets and whiteBalanceOffsets only
 * compare relativeEv values.
 */
#include "engine/stats/histogramMatching.h"

#include <algorithm>

namespace orx {

namespace {

double total(const std::vector<double>& cells) {
  double sum = 0.0;
  for (double v : cells) sum += v;
  return sum;
}

}  // namespace

EvCellLookup axisRule(const EvCounts& counts) {
  EvCellLookup rule;
  rule.cells = int(counts.cells.size());
  // The two end cells are not bins, so they get no share of the scale.
  rule.scale = (rule.cells - 2) / (counts.upper - counts.lower);
  rule.offset = rule.scale * counts.lower;
  return rule;
}

void matchCounts(const EvCounts& source, const EvCounts& target, CellTable& output) {
  std::vector<double> w = target.cells;
  const double targetTotal = total(target.cells);
  if (targetTotal > 0.0) {
    // When the target is empty its weights stay 0, no cell finds mass, and every offset is 0.
    const double factor = total(source.cells) / targetTotal;
    for (double& v : w) v *= factor;
  }
  const double top = source.upper;
  // The width is read before upper is overwritten.
  output.lower = top - (output.upper - output.lower);
  output.upper = top;
  const int cells = std::min(int(source.cells.size()), int(output.cells.size()));
  const int last = int(w.size());
  // q and the remaining weights w carry over from one source cell to the next, which keeps the
  // mapping monotonic.
  int q = 0;
  double offset = 0.0;
  for (int i = 0; i < cells; ++i) {
    const double count = source.cells[size_t(i)];
    double rest = count, taken = 0.0, sum = 0.0;
    while (q < last) {
      if (w[size_t(q)] == 0.0) {
        ++q;
      } else if (rest == 0.0) {
        break;
      } else if (rest < w[size_t(q)]) {
        sum += cellCentre(target, q) * rest;
        taken += rest;
        w[size_t(q)] -= rest;
        break;
      } else {
        sum += cellCentre(target, q) * w[size_t(q)];
        taken += w[size_t(q)];
        rest -= w[size_t(q)];
        w[size_t(q)] = 0.0;
        ++q;
      }
    }
    // Example: a cell centred at 1.0 that takes 2 counts at 1.5 and 2 at 2.5 has a mean of 2.0 and
    // an offset of 1.0.
    if (count != 0.0 && taken > 0.0) offset = sum / taken - cellCentre(source, i);
    output.cells[size_t(i)] = offset;
  }
}

void spliceCounts(const RuledCounts& upper, const RuledCounts& lower, double seam, double shift,
                  EvCounts& output, const EvCellLookup& outputRule) {
  // The joined level of two EV-sized halves meeting on cell m; both inputs are read
  // completely before the output is written, so the output may be either of them.
  const int n = evCountCells;
  const int m = n - 1;
  // Index m is the seam: the lower counts fill [0, m] and the upper ones [m, 2m].
  std::vector<double> joined(2 * n - 1, 0.0);
  const std::vector<double>& low = lower.counts.cells;
  const std::vector<double>& up = upper.counts.cells;
  const int h = lower.rule.cell(seam + shift);
  for (int t = std::max(0, h - m); t <= h; ++t) joined[size_t(m - h + t)] = low[size_t(t)];
  const int l = upper.rule.cell(seam);
  for (int t = 0; t < n && l + t < int(up.size()); ++t) joined[size_t(m + t)] = up[size_t(l + t)];
  joined[size_t(m)] = 0.5 * (low[size_t(h)] + up[size_t(l)]);
  const double lowerTotal = total(low);

  const int z = outputRule.cell(seam);
  std::vector<double>& out = output.cells;
  for (int i = 0; i < int(out.size()); ++i) {
    const int j = m + i - z;
    out[size_t(i)] = j >= 0 && j < int(joined.size()) ? joined[size_t(j)] : 0.0;
  }
  // Example: with a lower total of 100 and a spliced total of 96, a seam cell of 5 becomes 9.
  out[size_t(z)] += lowerTotal - total(out);
  if (out[size_t(z)] < 0.0) {
    out[size_t(z)] = 0.0;
    const double rest = total(out);
    if (rest > 0.0)
      for (double& v : out) v *= lowerTotal / rest;
  }
}

void buildMatchingTables(const std::vector<ExposureEstimateRow>& rows,
                         std::vector<std::array<CellTable, 3>*>& tables) {
  if (rows.size() < 2 || tables.size() < rows.size()) return;
  const size_t last = rows.size() - 1;
  for (int c = 0; c < 3; ++c) {
    const RuledCounts first{rows[0].counts[c], rows[0].cellRule[c]};
    EvCounts series;
    series.lower = first.counts.lower;
    series.upper = first.counts.upper;
    const EvCellLookup seriesRule = axisRule(series);
    const double r0 = rows[0].relativeEv[c];
    // The seam is the second row's channel limit; r0 - relativeEv shifts where that seam is looked
    // up in its counts.
    spliceCounts(first, {rows[1].counts[c], rows[1].cellRule[c]}, rows[1].channelLimit[c],
                 r0 - rows[1].relativeEv[c], series, seriesRule);
    matchCounts(first.counts, series, (*tables[0])[size_t(c)]);
    for (size_t i = 1; i < last; ++i) {
      const ExposureEstimateRow& next = rows[i + 1];
      // The series as it stands becomes the upper part of the next splice.
      const EvCounts upper = series;
      spliceCounts({upper, seriesRule}, {next.counts[c], next.cellRule[c]}, next.channelLimit[c],
                   r0 - next.relativeEv[c], series, seriesRule);
      // Row i is matched against the series that already holds row i + 1.
      matchCounts(rows[i].counts[c], series, (*tables[i])[size_t(c)]);
    }
    matchCounts(rows[last].counts[c], series, (*tables[last])[size_t(c)]);
  }
}

void channelOffsets(const ExposureEstimateRow& first, const ExposureEstimateRow& row,
                    double offsets[3]) {
  const int g = row.currentChannel;
  // The current channel's offset comes out as 0; the others are relative to it.
  const double step = first.relativeEv[g] - row.relativeEv[g];
  for (int c = 0; c < 3; ++c) offsets[c] = (first.relativeEv[c] - row.relativeEv[c]) - step;
}

void whiteBalanceOffsets(const ExposureEstimateRow& reference, const ExposureEstimateRow& row,
                         double offsets[3]) {
  const int g = row.currentChannel;
  for (int c = 0; c < 3; ++c)
    offsets[c] = (row.relativeEv[c] - row.relativeEv[g]) -
                 (reference.relativeEv[c] - reference.relativeEv[g]);
}

}  // namespace orx
