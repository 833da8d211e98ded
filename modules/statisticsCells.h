// Copies between the images' drawable histograms and the plain counts the engine measures on.
#pragma once
#include "engine/stats/evCounts.h"

class Orx_Histogram;

namespace orx {

// The cells and axis limits of `histogram`.
EvCounts evCountsOf(const Orx_Histogram& histogram);
// Writes the cells of `counts` into `histogram`, cell by cell as far as both reach; the
// histogram's axis stays.
void copyCells(const EvCounts& counts, Orx_Histogram& histogram);

}  // namespace orx
