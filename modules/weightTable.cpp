/*
 * Samples a weighting curve into a histogram: it takes a cell table over the histogram's axis,
 * evaluates it with the engine's overload, then copies the cells back into the histogram's array.
 */
#include "modules/weightTable.h"

#include <algorithm>

#include "plot/Orx_Histogram.h"

namespace orx {

void evaluateWeightTable(const WeightingCurve& curve, double lo, double hi, bool logScaling,
                         Orx_Histogram& table) {
  CellTable cells = table.cellTable();
  evaluateWeightTable(curve, lo, hi, logScaling, cells);
  std::copy(cells.cells.begin(), cells.cells.end(), table.GetArray());
}

}  // namespace orx
