/*
 * Copies n points into the graph's own vectors; n of zero or less gives an empty graph.
 */
#include "plot/TGraph.h"

TGraph::TGraph(int n, const double* x, const double* y)
    : TNamed("", ""), px(x, x + (n > 0 ? n : 0)), py(y, y + (n > 0 ? n : 0)) {}
