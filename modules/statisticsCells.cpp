/*
 * Converts between an Orx_Histogram and EvCounts: evCountsOf copies out the cells and x-axis
 * limits, and copyCells writes counts back into the histogram's existing array.
 */
#include "modules/statisticsCells.h"

#include <algorithm>

#include "plot/Orx_Histogram.h"

namespace orx {

EvCounts evCountsOf(const Orx_Histogram& histogram) {
  EvCounts counts;
  const double* cells = histogram.GetArray();
  counts.cells.assign(cells, cells + histogram.GetNcells());
  counts.lower = histogram.GetXaxis()->GetXmin();
  counts.upper = histogram.GetXaxis()->GetXmax();
  return counts;
}

void copyCells(const EvCounts& counts, Orx_Histogram& histogram) {
  // Copying only the shorter length means a longer counts vector can never write past the
  // histogram's cells.
  const std::size_t n = std::min(counts.cells.size(), std::size_t(histogram.GetNcells()));
  std::copy(counts.cells.begin(), counts.cells.begin() + std::ptrdiff_t(n), histogram.GetArray());
}

}  // namespace orx
