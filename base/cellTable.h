// A table of equal bins over an axis, held as plain values: the engine's lookup tables and
// measured histograms. The plot layer turns it into a histogram when it is drawn.
#pragma once
#include <vector>

// Cells: 0 is the underflow (below `lower`), 1..n the n bins of equal width over
// [lower, upper), n + 1 the overflow (at or above `upper`, and every NaN). The centre of
// cell j is lower + (j - 0.5) x bin width, also for j = 0 and j >= n + 1.
namespace orx {

// The cell of x on an axis of `bins` bins: 1 + floor(n (x - lower) / (upper - lower)) inside,
// kept at n for a value below `upper` that rounding would push out.
inline int axisCell(double x, int bins, double lower, double upper) {
  if (x < lower) return 0;
  if (!(x < upper)) return bins + 1;
  const int cell = 1 + int(bins * (x - lower) / (upper - lower));
  return cell < bins ? cell : bins;
}

inline double axisCentre(int cell, int bins, double lower, double upper) {
  return lower + (cell - 0.5) * ((upper - lower) / bins);
}

struct CellTable {
  double lower = 0.0;
  double upper = 1.0;
  std::vector<double> cells = std::vector<double>(3, 0.0);  // bins() + 2

  CellTable() = default;
  // `bins` below 1 is taken as 1; every cell 0.
  CellTable(int bins, double lower, double upper);

  int bins() const { return int(cells.size()) - 2; }
  int cellOf(double x) const { return axisCell(x, bins(), lower, upper); }
  double centre(int cell) const { return axisCentre(cell, bins(), lower, upper); }
  // Count-weighted mean of the bin centres over the bins 1..n; 0 when they are all empty.
  double mean() const;
};

}  // namespace orx
