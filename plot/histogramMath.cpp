/*
 * Quantile searches and one-dimensional Gaussian and Laplacian pyramid steps on EV histograms.
 * reduceCells and expandCells work on raw cell arrays with mirrored borders, and reduce1D and
 * expand1D apply them to histograms. The pyramid builders chain these steps: the Gaussian one
 * halves level after level, and the Laplacian one subtracts each coarser level expanded.
 * Collapsing adds those levels back, starting from the coarsest.
 */
#include "plot/histogramMath.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <utility>

namespace {

// Index i mirrored into 0..n-1 about the end cells without repeating them; the mirror is
// applied as often as needed, so any offset is safe for any n >= 1.
int mirror(int i, int n) {
  // One cell has nothing to mirror about, and the period below would be 0.
  if (n == 1) return 0;
  const int period = 2 * (n - 1);
  i %= period;
  if (i < 0) i += period;
  // For n = 4 the period is 6, so i = -1 maps to 5 and then to 1, and i = 4 maps to 2.
  return i < n ? i : period - i;
}

// Both kernels keep a flat level: the reduce weights sum to 1, and on the zero-interleaved row
// even cells get 0.1 + 0.8 + 0.1 and odd cells get 0.5 + 0.5.
constexpr double reduceKernel[5] = {0.05, 0.25, 0.4, 0.25, 0.05};
constexpr double expandKernel[5] = {0.1, 0.5, 0.8, 0.5, 0.1};

Orx_Histogram workHistogram(int cells) {
  return Orx_Histogram(cells, Orx_Histogram::evLower, Orx_Histogram::evUpper);
}

// Integral over cells 0 to N - 1, the underflow and overflow cells included.
double total(const Orx_Histogram& h) { return h.Integral(0, h.GetNcells() - 1); }

}  // namespace

namespace orx {

void pointerName(std::string& name, const void* pointer) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", pointer);
  name = text;
}

double quantileEv(const Orx_Histogram& histogram, double fraction) {
  const int n = histogram.GetNcells();
  const double sum = total(histogram);
  double running = 0.0;
  // A zero total skips the search and returns centre (N). Fraction 0 on a non-empty histogram
  // stops at cell 0, since 0 <= 0.
  if (sum != 0.0) {
    for (int j = 0; j < n; ++j) {
      running += histogram.GetArray()[j];
      // Cells 1, 1, 2 (total 4) with fraction 0.5 give running / sum of 0.25 and then 0.5, so the
      // search stops at cell 1.
      if (fraction <= running / sum) return histogram.GetBinCenter(j);
    }
  }
  return histogram.GetBinCenter(n);
}

double countQuantileEv(const Orx_Histogram& histogram, double count) {
  const int n = histogram.GetNcells();
  double running = 0.0;
  for (int j = 0; j < n; ++j) {
    running += histogram.GetArray()[j];
    if (count <= running) return histogram.GetBinCenter(j);
  }
  return histogram.GetBinCenter(n);
}

void reduceCells(const double* in, int n, double* out, int outCount) {
  // Only the even input cells become outputs: n = 5 gives 3 cells and n = 4 gives 2, capped at
  // outCount.
  const int count = std::min((n + 1) / 2, outCount);
  for (int k = 0; k < count; ++k) {
    double v = 0.0;
    // At the border the taps mirror: for k = 0, the taps at -2 and -1 read cells 2 and 1.
    for (int o = -2; o <= 2; ++o) v += reduceKernel[o + 2] * in[mirror(2 * k + o, n)];
    out[k] = v;
  }
}

void expandCells(const double* in, int n, double* out, int outCount) {
  // The upsampled row: input cell k on cell 2k, zeros on the odd cells. Parity is taken
  // before mirroring, which keeps it for every row longer than one cell and makes a
  // one-cell row behave the same.
  auto up = [&](int j) {
    if (j & 1) return 0.0;
    // Mirroring j into the output length and halving finds the input cell placed there; a position
    // beyond the n inputs reads 0.
    const int k = mirror(j, outCount) / 2;
    return k < n ? in[k] : 0.0;
  };
  for (int i = 0; i < outCount; ++i) {
    double v = 0.0;
    for (int o = -2; o <= 2; ++o) v += expandKernel[o + 2] * up(i + o);
    out[i] = v;
  }
}

void reduce1D(const Orx_Histogram& input, Orx_Histogram& output) {
  reduceCells(input.GetArray(), input.GetNcells(), output.GetArray(), output.GetNcells());
}

void expand1D(const Orx_Histogram& input, Orx_Histogram& output) {
  expandCells(input.GetArray(), input.GetNcells(), output.GetArray(), output.GetNcells());
}

void histogramGaussianPyramid(const Orx_Histogram& base, int levels,
                              std::vector<Orx_Histogram>& pyramid) {
  if (levels < 1) return;
  // The base is copied, so the vector holds its own copy of every level.
  pyramid.push_back(base);
  for (int k = 1; k < levels; ++k) {
    Orx_Histogram next = workHistogram((pyramid.back().GetNcells() + 1) / 2);
    // The previous level is reduced before `next` is appended, so growing the vector cannot move
    // the source level during the reduction.
    reduce1D(pyramid.back(), next);
    pyramid.push_back(std::move(next));
  }
}

void histogramLaplacianPyramid(const Orx_Histogram& base, int levels,
                               std::vector<Orx_Histogram>& pyramid) {
  // Only the levels this call appends become differences; levels already in the vector stay as
  // they were.
  const std::size_t first = pyramid.size();
  histogramGaussianPyramid(base, levels, pyramid);
  for (std::size_t k = first; k + 1 < pyramid.size(); ++k) {
    Orx_Histogram up = workHistogram(pyramid[k].GetNcells());
    expand1D(pyramid[k + 1], up);
    // The loop stops before the last level, which keeps its Gaussian values; collapsing starts
    // from it.
    pyramid[k].Add(up, -1.0);
  }
}

void collapseHistogramPyramid(std::vector<Orx_Histogram>& pyramid) {
  // Working from the second-coarsest level down means each expanded level already holds its
  // rebuilt values. With fewer than two levels the loop does not run.
  for (int k = int(pyramid.size()) - 2; k >= 0; --k) {
    Orx_Histogram up = workHistogram(pyramid[k].GetNcells());
    expand1D(pyramid[k + 1], up);
    pyramid[k].Add(up);
  }
}

}  // namespace orx
