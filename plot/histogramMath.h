// Operations that the exposure, alignment and blending tools share on EV histograms:
// quantiles and the one-dimensional pyramid steps (the Auto exposure's matching and splicing
// are the engine's, engine/stats/histogramMatching.h).
#pragma once
#include <string>
#include <vector>

#include "plot/Orx_Histogram.h"

// Cells are numbered as in Orx_Histogram (0 underflow .. N - 1 overflow). "Centre (j)" is the
// axis' bin centre, lower + (j - 0.5) x bin width, also for j = 0 and j >= N - 1, so an
// EV histogram's centres are -15.99609375 + (j - 0.5) / 128. Work histograms are EV
// histograms (over Orx_Histogram::evLower..evUpper). None of these functions reports an
// error; an output smaller than its rule asks for receives what fits.
namespace orx {

// Sets `name` to the address printed with "%p": a name that no other live object has.
void pointerName(std::string& name, const void* pointer);

// The centre of the first cell at which the running sum from cell 0 reaches `fraction` of
// the total (fraction <= running sum / total, divided anew at each cell); centre (N) when no
// cell does, as for an empty histogram.
double quantileEv(const Orx_Histogram& histogram, double fraction);
// The same with the test count <= running sum.
double countQuantileEv(const Orx_Histogram& histogram, double count);

// Cell-array forms of one pyramid step, with borders mirrored about the end cells without
// repeating them (for any count, one and two cells included); `out` must not overlap `in`.
// Smooths with (0.05, 0.25, 0.4, 0.25, 0.05) and keeps the even cells: writes
// min((n + 1) / 2, outCount) cells.
void reduceCells(const double* in, int n, double* out, int outCount);
// Places the n input cells on the even cells of outCount zero cells (those that fit) and
// smooths with (0.1, 0.5, 0.8, 0.5, 0.1): writes all outCount cells.
void expandCells(const double* in, int n, double* out, int outCount);

// reduceCells / expandCells over the histograms' cell arrays.
void reduce1D(const Orx_Histogram& input, Orx_Histogram& output);
void expand1D(const Orx_Histogram& input, Orx_Histogram& output);

// Appends `levels` levels to `pyramid` (nothing when levels < 1): a copy of the base, then
// each level reduced into a work histogram of (cells + 1) / 2 cells (4097, 2049, 1025 ...;
// never fewer than 3, the smallest histogram).
void histogramGaussianPyramid(const Orx_Histogram& base, int levels,
                              std::vector<Orx_Histogram>& pyramid);
// Appends the Gaussian levels with every level but the last replaced by its difference to
// the next level expanded to its size.
void histogramLaplacianPyramid(const Orx_Histogram& base, int levels,
                               std::vector<Orx_Histogram>& pyramid);
// Rebuilds level 0 from a Laplacian pyramid in place, adding each coarser level expanded to
// the size of the next finer one, from the coarsest level down.
void collapseHistogramPyramid(std::vector<Orx_Histogram>& pyramid);

}  // namespace orx
