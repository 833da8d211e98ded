// Resampling one pyramid level onto the placement of another: a separable filter whose taps
// come from the level coordinates in the index tables, so gaps and borders need no special
// case. One rule for the whole family; the members differ only in pixels and arithmetic.
#pragma once
#include "pyramid/PyramidPreviewImage.h"

#include <climits>
#include <cmath>
#include <vector>

namespace orx {

// The rule, per axis, for a source level of size Ls and a destination level of size Ld:
// destination coordinate k has its centre at p = (k + 0.5f) * (Ls / Ld) in source
// coordinates, source sample j (level coordinate s[j]) at s[j] + 0.5f. When enlarging
// (Ls < Ld) the two source samples around p are interpolated linearly; otherwise four
// samples a, b, c, d around p are weighted by a tent of half-width s[d] - s[a] (a 2:1 step
// of consecutive samples gives 3, 5, 5, 3 over 16). At the first and last samples the taps
// repeat the edge sample; a weight sum of 0 copies sample a unchanged. Products are added in
// tap order and the sum is divided by the weight sum.
//
// Arithmetic by member: RGB half and RGB float and float compute in single precision (a
// product of two floats rounded once is the double product rounded to single, and likewise
// the quotient); RGB half clamps results at 65504 (NaN included) before converting back to
// half. RGB int forms products, sums and the quotient in double precision and rounds half
// away from zero, saturating at the int range.
//
// The passes take 2-D ranges (upper left, lower right) over buffer pixels whose rows (for
// the row pass) or columns (for the column pass) carry the level coordinates of the given
// index table, and write every destination row (column) in the shared extent.

// An RGB int member's quotient as the level step stores it: rounded half away from zero
// (below 2^62 without a library call: v less its truncation is exact), saturating at the int
// range. For callers that resample int rows of their own.
inline int roundedResampleInt(double v) {
  double q;
  if (std::fabs(v) < 0x1p62) {
    q = double(static_cast<long long>(v));
    const double r = v - q;
    if (r >= 0.5)
      q += 1.0;
    else if (r <= -0.5)
      q -= 1.0;
  } else {
    q = std::round(v);
  }
  if (q >= double(INT_MAX)) return INT_MAX;
  if (q <= double(INT_MIN)) return INT_MIN;
  return int(q);
}

// Weights of one destination sample over source buffer positions; count 1 is a copy.
struct ResampleTap {
  int count = 1;      // 1, 2 (enlarging) or 4 (reducing)
  int index[4] = {};  // source buffer positions, in summation order
  float weight[4] = {};
  float weightSum = 0.0f;
};

// One tap per destination entry, walking the source entries forward only.
void computeResampleTaps(int sourceSize, const IndexTable& sourceIndex, int destSize,
                         const IndexTable& destIndex, std::vector<ResampleTap>& taps);

using HalfLevel = PyramidPreviewImage<HalfRgb>;

void resampleHalfRows(int sourceSize, const IndexTable& sourceIndex,
                      HalfLevel::const_traverser sourceUpperLeft,
                      HalfLevel::const_traverser sourceLowerRight, int destSize,
                      const IndexTable& destIndex, HalfLevel::traverser destUpperLeft,
                      HalfLevel::traverser destLowerRight);
void resampleHalfColumns(int sourceSize, const IndexTable& sourceIndex,
                         HalfLevel::const_traverser sourceUpperLeft,
                         HalfLevel::const_traverser sourceLowerRight, int destSize,
                         const IndexTable& destIndex, HalfLevel::traverser destUpperLeft,
                         HalfLevel::traverser destLowerRight);
// The destination buffer receives the source resampled to the destination's placement:
// a copy when both have the same level height, else a row pass into an intermediate level
// (the source's columns, the destination's rows) and a column pass from it.
void reduceHalfLevel(HalfLevel& destination, const HalfLevel& source);
// The column taps of one pass arranged for the vector kernels of the half member: per pair
// of destination pixels, 8 source offsets, 32 weights and 8 divisors (or, where the weight
// sum is a power of two, its exact reciprocal as a factor); and a stretch of blocks of 16
// pixels that share their weights and step by two source pixels, as in a 2:1 reduction.
struct HalfColumnPlan {
  int pixels = 0;
  std::vector<int> offsets;
  std::vector<float> weights;
  std::vector<unsigned char> byFactor;  // per pair: multiply by the reciprocal
  int blockBegin = 0, blockCount = 0;   // pixels [blockBegin, blockBegin + 16 blockCount)
  int blockOffset = 0;                  // float offset of the first block pixel's first tap
  float blockWeight[4] = {};
  float blockFactor = 0.0f;
};

// Working storage of level steps, kept from call to call by one thread.
template <class Middle>
struct ResampleScratch {
  LevelGeometry intermediate;  // placement of the intermediate level
  std::vector<ResampleTap> rowTaps, columnTaps;
  std::vector<Middle> row;  // one intermediate row
  HalfColumnPlan plan;      // used by the half member only
};
using HalfResampleScratch = ResampleScratch<float>;  // half values, kept as floats

// The same in parts: prepareHalfLevelStep keeps the intermediate level's placement and the
// taps of both passes in `scratch`; reduceHalfLevelPart then computes the destination
// buffer's columns [part.x0, part.x1) of rows [part.y0, part.y1) only, as the whole step
// would. The tiled reduction computes the interior of each tile so.
void prepareHalfLevelStep(const HalfLevel& destination, const HalfLevel& source,
                          HalfResampleScratch& scratch);
void reduceHalfLevelPart(HalfLevel& destination, const HalfLevel& source, IntRect part,
                         HalfResampleScratch& scratch);

// The same in parts for the float and int members.
template <class T>
void prepareLevelStepOf(const PyramidPreviewImage<T>& destination,
                        const PyramidPreviewImage<T>& source, ResampleScratch<T>& scratch);
template <class T>
void resampleLevelPartOf(PyramidPreviewImage<T>& destination, const PyramidPreviewImage<T>& source,
                         IntRect part, ResampleScratch<T>& scratch);

// The other members: float, RGB float and RGB int.
template <class T>
void resampleRows(int sourceSize, const IndexTable& sourceIndex,
                  vigra::ConstBasicImageIterator<T, T**> sourceUpperLeft,
                  vigra::ConstBasicImageIterator<T, T**> sourceLowerRight, int destSize,
                  const IndexTable& destIndex, vigra::BasicImageIterator<T, T**> destUpperLeft,
                  vigra::BasicImageIterator<T, T**> destLowerRight);
template <class T>
void resampleColumns(int sourceSize, const IndexTable& sourceIndex,
                     vigra::ConstBasicImageIterator<T, T**> sourceUpperLeft,
                     vigra::ConstBasicImageIterator<T, T**> sourceLowerRight, int destSize,
                     const IndexTable& destIndex, vigra::BasicImageIterator<T, T**> destUpperLeft,
                     vigra::BasicImageIterator<T, T**> destLowerRight);
template <class T>
void resampleLevel(PyramidPreviewImage<T>& destination, const PyramidPreviewImage<T>& source);

}  // namespace orx
