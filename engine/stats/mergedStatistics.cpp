#include "engine/stats/mergedStatistics.h"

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
  double* cells = statistics.green.cells.data();
  const auto first = level.begin();
  const auto last = level.end();
  for (const IndexRun* yRun = first.yRun; yRun != last.yRun; ++yRun)
    for (const IndexRun* xRun = first.xRun; xRun != last.xRun; ++xRun)
      for (int r = yRun->first; r < yRun->end; ++r) {
        const Pixel* pixel = first.pixels + r * first.rowStride;
        for (int c = xRun->first; c < xRun->end; ++c)
          cells[lookup.cell(float(pixel[c].green()))] += 1.0;
      }
  statistics.low = quantileEv(statistics.green, lowestFraction);
  statistics.high = quantileEv(statistics.green, 1.0);
  return statistics;
}

template MergedStatistics measureMergedStatistics(const PyramidPreviewImage<HalfRgb>& level);
template MergedStatistics measureMergedStatistics(const PyramidPreviewImage<FloatRgb>& level);

}  // namespace orx
