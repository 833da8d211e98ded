// Resampling one pyramid level onto the placement of another: a separable filter whose taps
// come from the level coordinates in the index tables, so gaps and borders need no special
// case. One rule for the whole family; the members differ only in pixels and arithmetic.
#pragma once
#include "PyramidPreviewImage.h"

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
// The same for the destination buffer's columns [part.x0, part.x1) of rows [part.y0, part.y1)
// only, through a caller-owned intermediate level: the tiled reduction needs the interior of
// each tile and reuses one intermediate level per thread.
void reduceHalfLevelPart(HalfLevel& destination, const HalfLevel& source, HalfLevel& intermediate,
                         IntRect part);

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
