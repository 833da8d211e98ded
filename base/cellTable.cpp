/*
 * Holds equal bins plus an underflow and an overflow cell, and averages bin centres weighted by
 * their counts.
 */
#include "base/cellTable.h"

#include <algorithm>

namespace orx {

CellTable::CellTable(int bins, double lower, double upper)
    : lower(lower), upper(upper), cells(std::size_t(std::max(bins, 1)) + 2, 0.0) {}

double CellTable::mean() const {
  double sum = 0.0, weighted = 0.0;
  for (int i = 1; i <= bins(); ++i) {
    sum += cells[std::size_t(i)];
    weighted += cells[std::size_t(i)] * centre(i);
  }
  return sum == 0.0 ? 0.0 : weighted / sum;
}

}  // namespace orx
