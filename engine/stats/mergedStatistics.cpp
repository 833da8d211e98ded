#include "engine/stats/mergedStatistics.h"

#include <vector>

#include "base/parallel.h"

namespace orx {

namespace {

// The smallest normal float: the lowest quantile that still skips an empty histogram's
// first cell.
constexpr double lowestFraction = 1.1754943508222875e-38;

}  // namespace

template <class Pixel>
MergedStatistics measureMergedStatistics(const PyramidPreviewImage<Pixel>& level) {
  MergedStatistics statistics;
  const EvCellLookup lookup = evCellLookup();
  const auto first = level.begin();
  const auto last = level.end();
  std::vector<int> rows;
  for (const IndexRun* yRun = first.yRun; yRun != last.yRun; ++yRun)
    for (int r = yRun->first; r < yRun->end; ++r) rows.push_back(r);
  // Whole counts add exactly, so the rows share out without changing a cell.
  const std::vector<double> none(statistics.green.cells.size(), 0.0);
  const auto partials =
      rowsInParallel(int(rows.size()), none, [&](int k, std::vector<double>& cells) {
        const Pixel* pixel = first.pixels + rows[std::size_t(k)] * first.rowStride;
        for (const IndexRun* xRun = first.xRun; xRun != last.xRun; ++xRun)
          for (int c = xRun->first; c < xRun->end; ++c)
            cells[lookup.cell(float(pixel[c].green()))] += 1.0;
      });
  addPartialCounts(partials, statistics.green.cells);
  statistics.low = quantileEv(statistics.green, lowestFraction);
  statistics.high = quantileEv(statistics.green, 1.0);
  return statistics;
}

template MergedStatistics measureMergedStatistics(const PyramidPreviewImage<HalfRgb>& level);
template MergedStatistics measureMergedStatistics(const PyramidPreviewImage<FloatRgb>& level);

}  // namespace orx
