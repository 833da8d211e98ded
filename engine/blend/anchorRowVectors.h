// Vector forms of the anchor step's row loops (red differences, the statistics' two-sample
// resampling) for x86 processors with AVX2 and F16C, eight pixels at a time. They do every
// operation of the portable loops in the same precision and order, so their results are the
// same bits. Each does a leading part of its row and returns how much; the caller's portable
// loop does the rest. Without the instructions (pixelVectorsUsable) they do nothing.
#pragma once
#include "engine/RenderSettings.h"
#include "engine/blend/separationBlending.h"

#include <vector>

namespace orx::anchorVectors {

// Column taps of two samples each, by columns: sample positions in the intermediate row and
// their weights, and per block of eight columns whether every tap in it has two samples and
// the first position it reads where all lie within eight, else -1 (the intermediate row then
// holds eight readable values past its end), and whether every tap in it has eighthWeights.
struct TwoSampleColumns {
  std::vector<int> index0, index1;
  std::vector<float> weight0, weight1, weightSum;
  std::vector<char> blockUsable;
  std::vector<int> blockStart;
  std::vector<char> blockSmallWeights;
};

// Counts below this, weighted by a tap of eighthWeights, are exact in single precision: each
// product is a multiple of 2^-8 of at most 2^15, their sum one of at most 2^16, which takes
// at most 24 significant bits. The double-precision sums of the portable loops are the same
// values, so both round alike.
inline constexpr int smallCountLimit = 1 << 15;
// Whether a two-sample tap's weights lie in [0, 1], are multiples of 2^-8 and sum to a weight
// sum of exactly 1 (no division): an enlarging step by a factor of two has such taps.
inline bool eighthWeights(float w0, float w1, float ws) {
  const auto fine = [](float w) {
    const float scaled = w * 256.0f;
    return w >= 0.0f && w <= 1.0f && scaled == float(int(scaled));
  };
  return ws == 1.0f && fine(w0) && fine(w1);
}

// Red differences to the right and lower neighbours added to sums and counts where they lie
// strictly between `smallest` and `largest`, pixels [0, returned) of [0, width - 1).
int outputDifferences(const FloatRgb* row, const FloatRgb* below, float smallest, float largest,
                      float* sums, int* counts, int width);
// The same for the anchor, only where the pixel and its right neighbour lie below maxResponse.
int anchorDifferences(const HalfRgb* row, const HalfRgb* below, float maxResponse,
                      float smallest, float largest, float* sums, int* counts, int width);

// The row pass of a two-sample tap: out[i] = (w0 a[i] + w1 b[i]) / ws (no division by 1);
// counts in double precision, rounded half away from zero (the whole block of eight falls
// back where a value reaches 2^30).
int weightedRow(float w0, float w1, float ws, const float* a, const float* b, float* out, int n);
int weightedRow(float w0, float w1, float ws, const int* a, const int* b, int* out, int n);
// The intermediate rows of the four statistics (sums and counts of the output and of the
// anchor) and the rows their column pass writes.
struct StatisticsColumns {
  const float* middleSums[2];
  const int* middleCounts[2];
  float* sums[2];
  int* counts[2];
};
// The column pass of the four statistics at once, each block's tap positions and weights
// read once for all four, over the blocks of `taps` that are usable, from column `from` (a
// multiple of eight) up to the first block that is not or whose counts reach 2^30.
int weightedColumns(const TwoSampleColumns& taps, const StatisticsColumns& rows, int n,
                    int from = 0);

// What decides whether the anchor replaces a pixel (applyAnchorImage's tests).
struct ReplacementTests {
  const SeparationLevelMerge::MergedScale* scale;  // the anchor row's
  double limits[3];
  float shift;  // added to the anchor's merged values, which are then floored at `floor`
  float floor;
  int minCount;
  double opacity;  // must exceed the ratio of the mean differences, anchor's to output's
};

// Replaces the pixels of [0, returned) of `out` that pass every test by the anchor's.
int replaceRow(const ReplacementTests& t, const HalfRgb* in, const float* outputSums,
               const float* anchorSums, const int* outputCounts, const int* anchorCounts,
               FloatRgb* out, int width);

// outputDifferences, anchorDifferences and replaceRow of one row at once, eight pixels at a
// time, for a row whose statistics nothing else reads: each block's differences are added to
// its statistics in registers, which decide its replacement and are not stored back. `out`
// is the output row, `outBelow` the next; `in` and `inBelow` the anchor's. Pixels [0,
// returned) of [0, width - 1) are done.
int measureAndReplaceRow(const ReplacementTests& t, float maxResponse, float smallest,
                         float largest, const HalfRgb* in, const HalfRgb* inBelow,
                         const float* outputSums, const float* anchorSums,
                         const int* outputCounts, const int* anchorCounts, FloatRgb* out,
                         const FloatRgb* outBelow, int width);

}  // namespace orx::anchorVectors
