/*
 * Estimates each row's per-channel exposure relative to the first row, either by matching pixel
 * counts between rows or from Exif light values and colour balances. Both estimators record each
 * separation limit's distance below its channel maximum. They then rewrite relativeEv and
 * channelMaximum and put the limit back at that distance, with setLimit clamping it to the
 * maximum. The Auto estimator first fixes a pixel count from the reference row and moves the other
 * rows' limits towards it, then chains the steps from row 0.
 */
#include "engine/stats/relativeExposure.h"

#include <algorithm>
#include <cmath>

#include "base/evRange.h"

namespace orx {

namespace {

using Rows = std::vector<ExposureEstimateRow>;

// Pixels in the cells from the underflow cell up to `cell`, inclusive.
double countUpTo(const EvCounts& h, int cell) {
  // A cell past the last is clamped, so that call counts every cell.
  const int last = std::min(cell, int(h.cells.size()) - 1);
  double sum = 0.0;
  for (int j = 0; j <= last; ++j) sum += h.cells[std::size_t(j)];
  return sum;
}

struct Channel {
  const EvCounts& counts;
  const EvCellLookup& rule;
};

Channel channel(const ExposureEstimateRow& row, int c) { return {row.counts[c], row.cellRule[c]}; }

double countBelow(const Channel& h, double ev) { return countUpTo(h.counts, h.rule.cell(ev)); }

// The centre of the first cell at which the running sum from cell 0 reaches `count`.
double countQuantileEv(const EvCounts& h, double count) {
  const int n = int(h.cells.size());
  double running = 0.0;
  for (int j = 0; j < n; ++j) {
    running += h.cells[std::size_t(j)];
    if (count <= running) return cellCentre(h, j);
  }
  return cellCentre(h, n);
}

// The cell of `ev`, moved past empty cells downwards; cell 0 ends the walk.
int occupiedCellAtOrBelow(const Channel& h, double ev) {
  int cell = h.rule.cell(ev);
  while (cell > 0 && h.counts.cells[std::size_t(cell)] == 0.0) --cell;
  return cell;
}

// The same upwards; the last cell ends the walk.
int occupiedCellAtOrAbove(const Channel& h, double ev) {
  int cell = h.rule.cell(ev);
  const int last = int(h.counts.cells.size()) - 1;
  while (cell > 0 && cell < last && h.counts.cells[std::size_t(cell)] == 0.0) ++cell;
  return cell;
}

void setLimit(ExposureEstimateRow& row, int c, double value) {
  row.channelLimit[c] = std::min(value, row.channelMaximum[c]);
}

double log2Balance(float balance) {
  // A balance of 0 or below gives log 1 = 0.
  const float b = balance > 0.0f ? balance : 1.0f;
  return double(std::log(b) / ln2);
}

}  // namespace

void estimateExposureAuto(Rows& rows, std::size_t reference, double margin, WorkReport& report) {
  if (rows.empty()) return;
  const std::size_t rowCount = rows.size();
  const std::size_t n = reference < rowCount ? reference : 0;
  std::vector<double> distance(rowCount);

  // Every limit keeps its distance below its channel's new top.
  for (int c = 0; c < 3; ++c)
    for (ExposureEstimateRow& row : rows) {
      // d is taken against the old maximum, before the margin resets it.
      const double d = row.channelMaximum[c] - row.channelLimit[c];
      row.channelMaximum[c] = row.maximum[c] - margin;
      setLimit(row, c, row.channelMaximum[c] - d);
    }

  // The reference row cuts its three channels at the same pixel count.
  ExposureEstimateRow& ref = rows[n];
  const int g = ref.currentChannel;
  // Every channel of the reference row is cut where it holds this many pixels.
  const double count = countBelow(channel(ref, g), ref.channelLimit[g]);
  for (int c = 0; c < 3; ++c)
    if (c != g) setLimit(ref, c, countQuantileEv(ref.counts[c], count));

  for (int c = 0; c < 3; ++c) {
    for (std::size_t i = n + 1; i < rowCount; ++i) {
      const Channel h = channel(rows[i], c);
      // Later rows whose limit holds more than count pixels are lowered to the occupied cell at or
      // below the count's quantile.
      if (countBelow(h, rows[i].channelLimit[c]) > count)
        setLimit(rows[i], c,
                 cellCentre(h.counts, occupiedCellAtOrBelow(h, countQuantileEv(h.counts, count))));
    }
    for (std::size_t i = n; i-- > 0;) {
      const Channel h = channel(rows[i], c);
      // Earlier rows that hold fewer are raised, to the occupied cell at or above.
      if (countBelow(h, rows[i].channelLimit[c]) < count)
        setLimit(rows[i], c,
                 cellCentre(h.counts, occupiedCellAtOrAbove(h, countQuantileEv(h.counts, count))));
    }
    // These are saved now, since the step pass below rewrites channelMaximum.
    for (std::size_t i = 0; i < rowCount; ++i)
      distance[i] = rows[i].channelMaximum[c] - rows[i].channelLimit[c];

    // Step from each row to the one before it, where both hold the same pixel count.
    const double top = rows[0].maximum[c] - margin;
    double sum = 0.0;
    for (std::size_t i = 0; i < rowCount; ++i) {
      ExposureEstimateRow& row = rows[i];
      if (i > 0) {
        const Channel h = channel(row, c);
        // Example: this row holds 1000 pixels up to its cell centred at 2.0, and the row before
        // reaches 1000 at 1.0, so sum falls by 1 EV.
        const int cell = occupiedCellAtOrBelow(h, row.channelLimit[c]);
        sum += countQuantileEv(rows[i - 1].counts[c], countUpTo(h.counts, cell)) -
               cellCentre(h.counts, cell);
      }
      // Row 0 has a sum of 0, so its relativeEv is its own maximum minus the margin.
      row.relativeEv[c] = top + sum;
      row.channelMaximum[c] = row.maximum[c] - margin + sum;
      setLimit(row, c, row.channelMaximum[c] - distance[i]);
    }
    report.advance(1.0);
  }
}

void estimateExposureExif(Rows& rows, std::size_t reference, double margin, WorkReport& report) {
  if (rows.empty()) return;
  const std::size_t rowCount = rows.size();
  const ExposureEstimateRow& ref = rows[reference < rowCount ? reference : 0];

  // Limits ordered like the relative EVs, seen from the reference row.
  for (int c = 0; c < 3; ++c) {
    const double b = ref.channelLimit[c];
    const double r = ref.relativeEv[c];
    for (ExposureEstimateRow& row : rows) {
      const double s = row.channelLimit[c];
      const double ev = row.relativeEv[c];
      // Example: a reference at EV 0 with limit 3, against a row at EV 1 with limit 2, moves the
      // row's limit to 3.01.
      if ((r < ev && b > s) || (r > ev && b < s)) setLimit(row, c, b > s ? b + 0.01 : b - 0.01);
    }
  }

  // These are saved before the loop below rewrites channelMaximum.
  std::vector<double> distance(rowCount * 3);
  for (std::size_t i = 0; i < rowCount; ++i)
    for (int c = 0; c < 3; ++c)
      distance[i * 3 + c] = rows[i].channelMaximum[c] - rows[i].channelLimit[c];

  const ExposureEstimateRow& first = rows[0];
  for (int c = 0; c < 3; ++c) {
    const double top = first.maximum[c] - margin;
    for (std::size_t i = 0; i < rowCount; ++i) {
      ExposureEstimateRow& row = rows[i];
      // Example: with the first row at LV 12 and this row at LV 10, this row lies 2 EV below top.
      double ev = top + (double(row.lightValue) - double(first.lightValue));
      if (c == 0) ev += log2Balance(first.redBalance) - log2Balance(row.redBalance);
      if (c == 2) ev += log2Balance(first.blueBalance) - log2Balance(row.blueBalance);
      row.relativeEv[c] = ev;
      // The channel maximum moves by the same step as relativeEv.
      row.channelMaximum[c] = ev - top + (row.maximum[c] - margin);
      setLimit(row, c, row.channelMaximum[c] - distance[i * 3 + c]);
    }
    report.advance(1.0);
  }
}

}  // namespace orx
