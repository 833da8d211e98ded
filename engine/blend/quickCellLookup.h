// A CellTable read for many samples, as the gradient-domain merge reads its weight tables.
#pragma once
#include "base/cellTable.h"

#include <algorithm>
#include <cstring>

namespace orx {

// lookup(x) is table.cells[table.cellOf(x)], bit for bit, for every x (NaN and infinities
// too), without a division per sample: the cell comes from the quotient by the reciprocal of
// the axis length, and the exact division is taken only where the two could fall on either
// side of a cell edge. A table whose cells all hold the same bits (a flat curve, the panel's
// default) needs no cell. Keeps a pointer to the cells: the table must outlive the lookup
// unchanged.
class QuickCellLookup {
 public:
  explicit QuickCellLookup(const CellTable& table)
      : cells_(table.cells.data()),
        bins_(table.bins()),
        lower_(table.lower),
        upper_(table.upper),
        length_(table.upper - table.lower),
        inverse_(1.0 / length_),
        constant_(std::all_of(table.cells.begin(), table.cells.end(), [&](const double& c) {
          return std::memcmp(&c, cells_, sizeof c) == 0;
        })) {}

  double operator()(double x) const {
    if (constant_) return cells_[0];
    if (x < lower_) return cells_[0];
    if (!(x < upper_)) return cells_[bins_ + 1];
    const double scaled = bins_ * (x - lower_);
    // Both quotients lie within a few units in the last place of the exact one, far below
    // `margin` for any table of up to millions of bins; neither is negative, so only an edge
    // above 0 is in doubt (a flat stretch of samples puts many gradients at exactly 0).
    constexpr double margin = 1e-6;
    const double q = scaled * inverse_;
    int cell = int(q);
    const double rest = q - cell;
    if ((rest < margin && cell > 0) || rest > 1.0 - margin) cell = int(scaled / length_);
    ++cell;
    return cells_[cell < bins_ ? cell : bins_];
  }

 private:
  const double* cells_;
  int bins_;
  double lower_, upper_, length_, inverse_;
  bool constant_;
};

}  // namespace orx
