// A row's weight table drawn beside its curve: the engine's sampling (engine/blend/
// weightTable.h) written into the row's histogram.
#pragma once
#include "engine/blend/weightTable.h"

class Orx_Histogram;

namespace orx {

// The engine's evaluateWeightTable over the histogram's axis, its cells written in place, so
// a render reading the table never meets freed memory.
void evaluateWeightTable(const WeightingCurve& curve, double lo, double hi, bool logScaling,
                         Orx_Histogram& table);

}  // namespace orx
