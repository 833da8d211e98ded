/*
 * AVX2 versions of the anchor blending's row loops. They cover the red neighbour differences of
 * the output and of the anchor, the weighted combinations (w0 a + w1 b) / ws of statistic rows and
 * columns, and the replacement test, either alone or fused with the row's own measurement. Each
 * public function works on whole blocks of eight and returns the index where it stopped. That
 * index is 0, or `from`, when pixelVectorsUsable() is false or ORX_PIXEL_VECTORS is not defined.
 * The remaining elements are left untouched. Additions keep the scalar order and a division by 1
 * is skipped. Counts are rounded half away from zero in double precision, or in single precision
 * when the counts are small and the weights are eighths. A block whose counts do not fit ends the
 * vector loop.
 */
#include "engine/blend/anchorRowVectors.h"

#include "engine/blend/separationRowVectors.h"
#include "base/pixelVectors.h"

namespace orx::anchorVectors {

#ifdef ORX_PIXEL_VECTORS

namespace {

// Clears only the sign bit of each lane, keeping the rest of its bits.
ORX_AVX2 ORX_INLINE __m256 absolute(__m256 v) {
  return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), v);
}

// Adds |b - a| where it counts, within `allowed`; sums keep their bits elsewhere.
ORX_AVX2 ORX_INLINE void addDifference(__m256 a, __m256 b, __m256 allowed, __m256 smallest,
                                       __m256 largest, __m256& sum, __m256i& count) {
  const __m256 d = absolute(_mm256_sub_ps(b, a));
  // Ordered comparisons are false for NaN, so a NaN difference, like any lane outside `allowed`,
  // adds to neither the sum nor the count.
  const __m256 counted = _mm256_and_ps(
      allowed, _mm256_and_ps(_mm256_cmp_ps(d, smallest, _CMP_GT_OQ),
                             _mm256_cmp_ps(d, largest, _CMP_LT_OQ)));
  // A blend rather than the addition of a masked zero, so an uncounted lane keeps its exact bits;
  // adding +0 would turn -0 into +0.
  sum = _mm256_blendv_ps(sum, _mm256_add_ps(sum, d), counted);
  count = _mm256_sub_epi32(count, _mm256_castps_si256(counted));  // a true lane is -1
}

// Pixels x .. x + 7: the differences to the right, then to the lower neighbour.
ORX_AVX2 ORX_INLINE void addDifferences(__m256 a, __m256 right, __m256 down, __m256 allowed,
                                        __m256 smallest, __m256 largest, float* sums,
                                        int* counts) {
  __m256 sum = _mm256_loadu_ps(sums);
  __m256i count = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(counts));
  // Right neighbour before lower one, so each lane's float sum is rounded in the same order as in
  // addDifference of the scalar file.
  addDifference(a, right, allowed, smallest, largest, sum, count);
  addDifference(a, down, allowed, smallest, largest, sum, count);
  _mm256_storeu_ps(sums, sum);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(counts), count);
}

// The reds of eight RGB float pixels.
ORX_AVX2 ORX_INLINE __m256 reds(const FloatRgb* pixels) {
  const float* p = reinterpret_cast<const float*>(pixels);
  // Three unaligned loads cover the 24 interleaved floats of pixels x .. x + 7.
  return pixelVectors::plane<0>(_mm256_loadu_ps(p), _mm256_loadu_ps(p + 8),
                                _mm256_loadu_ps(p + 16));
}

// The reds of eight RGB half pixels, as floats.
ORX_AVX2 ORX_INLINE __m256 reds(const HalfRgb* pixels) {
  const __m128i* p = reinterpret_cast<const __m128i*>(pixels);
  // Eight half pixels take 48 bytes. Each 16-byte load holds eight halves, which are widened to
  // floats before the reds are taken.
  return pixelVectors::plane<0>(_mm256_cvtph_ps(_mm_loadu_si128(p)),
                                _mm256_cvtph_ps(_mm_loadu_si128(p + 1)),
                                _mm256_cvtph_ps(_mm_loadu_si128(p + 2)));
}

// Rounds half away from zero where every lane lies below 2^30; false otherwise.
ORX_AVX2 ORX_INLINE bool roundedCounts(__m256d v, __m128i& out) {
  const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), v);
  // The bound keeps the truncation, and the later step of one, inside int32. A NaN fails the
  // ordered test too, so the function returns false with `out` untouched.
  if (_mm256_movemask_pd(_mm256_cmp_pd(magnitude, _mm256_set1_pd(0x1p30), _CMP_LT_OQ)) != 0xF)
    return false;
  // Truncation toward zero leaves a remainder r strictly between -1 and 1. Examples: 2.5 gives q =
  // 2 and r = 0.5, so it rounds up; -2.5 gives q = -2 and r = -0.5, so it rounds down; 2.4 stays
  // at 2.
  const __m128i q = _mm256_cvttpd_epi32(v);
  const __m256d r = _mm256_sub_pd(v, _mm256_cvtepi32_pd(q));
  const __m256i up = _mm256_castpd_si256(_mm256_cmp_pd(r, _mm256_set1_pd(0.5), _CMP_GE_OQ));
  const __m256i down = _mm256_castpd_si256(_mm256_cmp_pd(r, _mm256_set1_pd(-0.5), _CMP_LE_OQ));
  // The masks' 64-bit lanes narrowed to 32 bits: -1 or 0 each.
  const __m256i pick = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
  const __m128i u = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(up, pick));
  const __m128i d = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(down, pick));
  // A true mask lane is -1, so subtracting `up` adds 1 and adding `down` subtracts 1. Thus 2.5
  // becomes 3 and -2.5 becomes -3.
  out = _mm_add_epi32(_mm_sub_epi32(q, u), d);
  return true;
}

// Eight counts: (w0 a + w1 b) / ws in double precision, rounded; false where a lane is too large.
ORX_AVX2 ORX_INLINE bool weightedCounts(__m256d w0, __m256d w1, __m256d ws, bool divide,
                                        __m256i a, __m256i b, __m256i& out) {
  __m128i half[2];
  for (int h = 0; h < 2; ++h) {
    // A register holds four doubles, so the eight counts are done in two halves, low lanes first.
    const __m128i ah = h ? _mm256_extracti128_si256(a, 1) : _mm256_castsi256_si128(a);
    const __m128i bh = h ? _mm256_extracti128_si256(b, 1) : _mm256_castsi256_si128(b);
    __m256d sum = _mm256_add_pd(_mm256_mul_pd(w0, _mm256_cvtepi32_pd(ah)),
                                _mm256_mul_pd(w1, _mm256_cvtepi32_pd(bh)));
    // With `divide` false the division is skipped, which gives the same bits as dividing by 1.
    if (divide) sum = _mm256_div_pd(sum, ws);
    // A half out of range fails the whole block, and `out` is left unwritten.
    if (!roundedCounts(sum, half[h])) return false;
  }
  // _mm256_set_m128i takes the high half first, which restores the lane order.
  out = _mm256_set_m128i(half[1], half[0]);
  return true;
}

// Whether every lane of a and b lies in [0, smallCountLimit).
ORX_AVX2 ORX_INLINE bool smallCounts(__m256i a, __m256i b) {
  const __m256i limit = _mm256_set1_epi32(smallCountLimit - 1);
  const __m256i top = _mm256_max_epu32(_mm256_max_epu32(a, b), limit);  // negatives are large
  // top equals limit only when no lane of a or b exceeds it as an unsigned value, that is, when
  // both lie in 0 .. smallCountLimit - 1. All eight lanes must pass.
  return _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(top, limit))) == 0xFF;
}

// Eight counts w0 a + w1 b rounded half away from zero, in single precision, where the
// weights are eighthWeights and the counts smallCounts: the sums are exact and not negative.
ORX_AVX2 ORX_INLINE __m256i smallWeightedCounts(__m256 w0, __m256 w1, __m256i a, __m256i b) {
  const __m256 v = _mm256_add_ps(_mm256_mul_ps(w0, _mm256_cvtepi32_ps(a)),
                                 _mm256_mul_ps(w1, _mm256_cvtepi32_ps(b)));
  // The sums are not negative, so truncation is the floor and only rounding up is needed. For
  // example, 7.5 gives q = 7 and r = 0.5, and the result is 8.
  const __m256i q = _mm256_cvttps_epi32(v);
  const __m256 r = _mm256_sub_ps(v, _mm256_cvtepi32_ps(q));
  return _mm256_sub_epi32(q, _mm256_castps_si256(_mm256_cmp_ps(r, _mm256_set1_ps(0.5f), _CMP_GE_OQ)));
}

ORX_AVX2 int outputDifferencesAvx2(const FloatRgb* row, const FloatRgb* below, float small,
                                   float large, float* sums, int* counts, int width) {
  const __m256 smallest = _mm256_set1_ps(small), largest = _mm256_set1_ps(large);
  // `all` lets every lane count: the output's differences have no clipping test.
  const __m256 all = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
  int x = 0;
  // Block x .. x + 7 reads its right neighbour x + 8, which must lie inside the row, hence width -
  // 1. With width 20 the blocks start at 0 and 8 and the function returns 16; pixels 16 .. 18 are
  // left undone, and pixel 19 has no right neighbour.
  for (; x + 8 <= width - 1; x += 8)
    addDifferences(reds(row + x), reds(row + x + 1), reds(below + x), all, smallest, largest,
                   sums + x, counts + x);
  return x;
}

ORX_AVX2 int anchorDifferencesAvx2(const HalfRgb* row, const HalfRgb* below, float maxResponse,
                                   float small, float large, float* sums, int* counts,
                                   int width) {
  const __m256 smallest = _mm256_set1_ps(small), largest = _mm256_set1_ps(large);
  const __m256 response = _mm256_set1_ps(maxResponse);
  int x = 0;
  for (; x + 8 <= width - 1; x += 8) {
    const __m256 a = reds(row + x), right = reds(row + x + 1), down = reds(below + x);
    // The scalar test: the red of the pixel and of its right neighbour must both lie below
    // maxResponse. The lower neighbour is not tested, and NaN fails.
    const __m256 unclipped = _mm256_and_ps(_mm256_cmp_ps(response, a, _CMP_GT_OQ),
                                           _mm256_cmp_ps(response, right, _CMP_GT_OQ));
    addDifferences(a, right, down, unclipped, smallest, largest, sums + x, counts + x);
  }
  return x;
}

ORX_AVX2 int weightedRowAvx2(float w0, float w1, float ws, const float* a, const float* b,
                             float* out, int n) {
  const __m256 v0 = _mm256_set1_ps(w0), v1 = _mm256_set1_ps(w1), s = _mm256_set1_ps(ws);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256 sum = _mm256_add_ps(_mm256_mul_ps(v0, _mm256_loadu_ps(a + i)),
                                     _mm256_mul_ps(v1, _mm256_loadu_ps(b + i)));
    // A weight sum of exactly 1 skips the division, with the same bits as dividing.
    _mm256_storeu_ps(out + i, ws == 1.0f ? sum : _mm256_div_ps(sum, s));
  }
  return i;
}

ORX_AVX2 int weightedRowAvx2(float w0, float w1, float ws, const int* a, const int* b, int* out,
                             int n) {
  const __m256d v0 = _mm256_set1_pd(w0), v1 = _mm256_set1_pd(w1), s = _mm256_set1_pd(ws);
  const __m256 f0 = _mm256_set1_ps(w0), f1 = _mm256_set1_ps(w1);
  // eighthWeights is decided once per row, and smallCounts once per block of eight.
  const bool eighths = eighthWeights(w0, w1, ws);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i ai = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    const __m256i bi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
    __m256i result;
    // Small non-negative counts take the single-precision path. Otherwise double precision is
    // used, and a block with a lane too large ends the loop at i.
    if (eighths && smallCounts(ai, bi))
      result = smallWeightedCounts(f0, f1, ai, bi);
    else if (!weightedCounts(v0, v1, s, ws != 1.0f, ai, bi, result))
      break;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), result);
  }
  // i is a multiple of 8, at most n: the first element not written.
  return i;
}

ORX_AVX2 ORX_INLINE bool allOnes(__m256 v) {
  // Ordered equality, so a NaN weight sum does not count as 1 and the block divides.
  return _mm256_movemask_ps(_mm256_cmp_ps(v, _mm256_set1_ps(1.0f), _CMP_EQ_OQ)) == 0xFF;
}

// Where the two samples of the column taps k .. k + 7 lie: their positions, and the first
// of them where all lie within eight (else -1). The same for every statistic's middle row.
struct BlockTaps {
  // Column positions of the two samples for taps k .. k + 7; they become relative to `start` when
  // start is not negative.
  __m256i index0, index1;
  int start;
};
ORX_AVX2 ORX_INLINE BlockTaps blockTaps(const TwoSampleColumns& t, int k) {
  BlockTaps b{_mm256_loadu_si256(reinterpret_cast<const __m256i*>(&t.index0[std::size_t(k)])),
              _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&t.index1[std::size_t(k)])),
              t.blockStart[std::size_t(k / 8)]};
  // When all the block's samples lie in middle[start .. start + 7], the positions minus start are
  // lane numbers 0 .. 7, ready for a permute.
  if (b.start >= 0) {
    const __m256i first = _mm256_set1_epi32(b.start);
    b.index0 = _mm256_sub_epi32(b.index0, first);
    b.index1 = _mm256_sub_epi32(b.index1, first);
  }
  return b;
}

// The two samples of a block's taps in `middle`, moved as bits: one load where they lie
// within eight, else gathered.
ORX_AVX2 ORX_INLINE void samples(const BlockTaps& t, const float* middle, __m256& a, __m256& b) {
  if (t.start < 0) {
    // Scale 4 makes each index count 4-byte elements, so the gather serves float and int rows
    // alike.
    a = _mm256_i32gather_ps(middle, t.index0, 4);
    b = _mm256_i32gather_ps(middle, t.index1, 4);
    return;
  }
  // One unaligned load of eight elements, after which each lane picks its sample by relative
  // index; no arithmetic touches the bits.
  const __m256 near = _mm256_loadu_ps(middle + t.start);
  a = _mm256_permutevar8x32_ps(near, t.index0);
  b = _mm256_permutevar8x32_ps(near, t.index1);
}

// One block of weighted sums; a division by 1 is exact, so dividing every lane gives the
// portable loop's bits, and so does dividing none where every weight sum is 1.
ORX_AVX2 ORX_INLINE void weightedSums(const BlockTaps& t, __m256 w0, __m256 w1, __m256 ws,
                                      bool divide, const float* middle, float* out) {
  __m256 a, b;
  samples(t, middle, a, b);
  // Single precision, in the scalar order w0 a + w1 b.
  const __m256 sum = _mm256_add_ps(_mm256_mul_ps(w0, a), _mm256_mul_ps(w1, b));
  _mm256_storeu_ps(out, divide ? _mm256_div_ps(sum, ws) : sum);
}

// One block of weighted counts; false, with nothing stored, where a count is too large.
// `small`: whether the block's taps have eighthWeights.
ORX_AVX2 ORX_INLINE bool weightedCounts(const BlockTaps& t, __m256 w0, __m256 w1, __m256 ws,
                                        bool divide, bool small, const int* middle, int* out) {
  __m256 sa, sb;
  // Counts travel through float lanes and are cast back, with their bits unchanged.
  samples(t, reinterpret_cast<const float*>(middle), sa, sb);
  const __m256i a = _mm256_castps_si256(sa), b = _mm256_castps_si256(sb);
  // The small path needs both eighth weights for the block and every count in range.
  if (small && smallCounts(a, b)) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), smallWeightedCounts(w0, w1, a, b));
    return true;
  }
  __m128i half[2];
  for (int h = 0; h < 2; ++h) {
    const __m128 w0h = h ? _mm256_extractf128_ps(w0, 1) : _mm256_castps256_ps128(w0);
    const __m128 w1h = h ? _mm256_extractf128_ps(w1, 1) : _mm256_castps256_ps128(w1);
    const __m128 wsh = h ? _mm256_extractf128_ps(ws, 1) : _mm256_castps256_ps128(ws);
    const __m128i ah = h ? _mm256_extracti128_si256(a, 1) : _mm256_castsi256_si128(a);
    const __m128i bh = h ? _mm256_extracti128_si256(b, 1) : _mm256_castsi256_si128(b);
    // The float weights are widened to double, so this path uses exactly the weight values of the
    // single-precision path.
    const __m256d sum = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtps_pd(w0h), _mm256_cvtepi32_pd(ah)),
                                      _mm256_mul_pd(_mm256_cvtps_pd(w1h), _mm256_cvtepi32_pd(bh)));
    // On failure nothing is stored, even when the low half succeeded.
    if (!roundedCounts(divide ? _mm256_div_pd(sum, _mm256_cvtps_pd(wsh)) : sum, half[h]))
      return false;
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_set_m128i(half[1], half[0]));
  return true;
}

ORX_AVX2 int weightedColumnsAvx2(const TwoSampleColumns& t, const StatisticsColumns& r, int n,
                                 int from) {
  int k = from;
  // Stops at the first block that is not whole or whose blockUsable entry, indexed by k / 8, is
  // false.
  for (; k + 8 <= n && t.blockUsable[std::size_t(k / 8)]; k += 8) {
    const BlockTaps taps = blockTaps(t, k);
    const std::size_t at = std::size_t(k);
    const __m256 w0 = _mm256_loadu_ps(&t.weight0[at]), w1 = _mm256_loadu_ps(&t.weight1[at]);
    const __m256 ws = _mm256_loadu_ps(&t.weightSum[at]);
    // Whether to divide is decided per block from its eight weight sums.
    const bool divide = !allOnes(ws);
    // blockSmallWeights may have fewer entries than there are blocks; a missing entry counts as
    // false.
    const bool small = std::size_t(k / 8) < t.blockSmallWeights.size() &&
                       t.blockSmallWeights[std::size_t(k / 8)];
    // The two sides are the two statistics, each read from its own middle row and written to its
    // own sum row.
    for (int side = 0; side < 2; ++side)
      weightedSums(taps, w0, w1, ws, divide, r.middleSums[side], r.sums[side] + k);
    // A block that the counts refuse goes to the portable loop whole, sums included.
    if (!weightedCounts(taps, w0, w1, ws, divide, small, r.middleCounts[0], r.counts[0] + k) ||
        !weightedCounts(taps, w0, w1, ws, divide, small, r.middleCounts[1], r.counts[1] + k))
      break;
  }
  // The first tap not done; this is `from` when the first block is refused.
  return k;
}

ORX_AVX2 ORX_INLINE __m256i above(__m256 v, __m256 bound) {
  // Ordered: a NaN is never above its bound, so that test alone does not refuse its lane.
  return _mm256_castps_si256(_mm256_cmp_ps(v, bound, _CMP_GT_OQ));
}

// The anchor's three channels of eight pixels on its merged scale: under Exif from their
// planes `r`, `g`, `b` (the pixels as floats), otherwise read from the scale's tables.
template <int channel>
ORX_AVX2 ORX_INLINE __m256 onScale(const SeparationLevelMerge::MergedScale& s, __m256 plane,
                                   const HalfRgb* pixels) {
  // Without Exif each channel is looked up in its table by the pixels' half bits, and `plane` is
  // not read.
  if (!s.exif) return pixelVectors::gather8(s.channel[channel].data(),
                                            separationVectors::halfBits<channel>(pixels));
  // Under Exif the float plane gets exifOffset and then the channel's wbOffsets entry, both added
  // through pixelVectors::addInDouble.
  const __m256 m = pixelVectors::addInDouble(plane, _mm256_set1_pd(s.exifOffset));
  return pixelVectors::addInDouble(m, _mm256_set1_pd(s.wbOffsets[channel]));
}

// The replacement's double bounds as float bounds (floatAbove, floatBelow).
struct FloatBounds {
  __m256 limits[3], opacity;
};
ORX_AVX2 ORX_INLINE FloatBounds floatBounds(const ReplacementTests& t) {
  using separationVectors::floatAbove;
  // The limits are tested with `above` (v > bound) and the opacity with `<`, as single-precision
  // comparisons against these converted bounds.
  return {{_mm256_set1_ps(floatAbove(t.limits[0])), _mm256_set1_ps(floatAbove(t.limits[1])),
           _mm256_set1_ps(floatAbove(t.limits[2]))},
          _mm256_set1_ps(separationVectors::floatBelow(t.opacity))};
}

// Whether the anchor replaces pixels x .. x + 7 of `out`, from their statistics, and the
// replacement. `in` the anchor's pixels, `r`, `g`, `b` their planes (read under Exif only).
ORX_AVX2 ORX_INLINE void replaceBlock(const ReplacementTests& t, const FloatBounds& bounds,
                                      const HalfRgb* in, __m256 r,
                                      __m256 g, __m256 b, __m256 oSums, __m256 aSums,
                                      __m256i oc, __m256i ac, FloatRgb* out) {
  const __m256i least = _mm256_set1_epi32(t.minCount);
  // A count below minCount in either: no replacement.
  const __m256i few =
      _mm256_or_si256(_mm256_cmpgt_epi32(least, oc), _mm256_cmpgt_epi32(least, ac));
  // When no lane has enough counts, nothing is computed or stored for the block.
  if (_mm256_movemask_ps(_mm256_castsi256_ps(few)) == 0xFF) return;
  // A lane with a zero count may give infinity or NaN here; `few` refuses that lane below.
  const __m256 ratio = _mm256_div_ps(_mm256_div_ps(aSums, _mm256_cvtepi32_ps(ac)),
                                     _mm256_div_ps(oSums, _mm256_cvtepi32_ps(oc)));
  const __m256 red = onScale<0>(*t.scale, r, in);
  const __m256i refused = _mm256_or_si256(few, above(red, bounds.limits[0]));
  __m256i pass = _mm256_andnot_si256(
      refused, _mm256_castps_si256(_mm256_cmp_ps(ratio, bounds.opacity, _CMP_LT_OQ)));
  if (_mm256_movemask_ps(_mm256_castsi256_ps(pass)) == 0) return;
  // Green and blue only for blocks that red lets through: under Auto their tables are large.
  const __m256 green = onScale<1>(*t.scale, g, in);
  const __m256 blue = onScale<2>(*t.scale, b, in);
  // A channel above its limit refuses the lane, so all three limits must hold, as in the scalar
  // test.
  pass = _mm256_andnot_si256(above(green, bounds.limits[1]), pass);
  pass = _mm256_andnot_si256(above(blue, bounds.limits[2]), pass);
  const int m = _mm256_movemask_ps(_mm256_castsi256_ps(pass));
  if (m == 0) return;
  const __m256 shift = _mm256_set1_ps(t.shift), floor = _mm256_set1_ps(t.floor);
  __m256 v[3] = {red, green, blue};
  for (__m256& c : v) {
    const __m256 shifted = _mm256_add_ps(c, shift);
    // shifted is kept only where it exceeds floor; NaN and values at or below floor take floor.
    c = _mm256_blendv_ps(floor, shifted, _mm256_cmp_ps(shifted, floor, _CMP_GT_OQ));
  }
  // The refused pixels written back unchanged: one store of the block.
  float* o = reinterpret_cast<float*>(out);
  // m == 0xFF skips the reload, since every lane is replaced.
  if (m != 0xFF) {
    __m256 kept[3];
    pixelVectors::loadFloatRgb(o, kept[0], kept[1], kept[2]);
    for (int c = 0; c < 3; ++c) v[c] = _mm256_blendv_ps(kept[c], v[c], _mm256_castsi256_ps(pass));
  }
  // Stores the 24 interleaved floats of pixels x .. x + 7.
  pixelVectors::storeFloatRgb(o, v[0], v[1], v[2]);
}

ORX_AVX2 int replaceRowAvx2(const ReplacementTests& t, const HalfRgb* in, const float* oSums,
                            const float* aSums, const int* oCounts, const int* aCounts,
                            FloatRgb* out, int width) {
  // Under Exif the planes come from the pixels; otherwise they stay zero, because onScale then
  // reads the tables through `in`.
  const bool exif = t.scale->exif;
  const FloatBounds bounds = floatBounds(t);
  int x = 0;
  // Replacement needs no neighbour, so blocks run to the row's end; for example, width 20 returns
  // 16.
  for (; x + 8 <= width; x += 8) {
    __m256 r = _mm256_setzero_ps(), g = r, b = r;
    if (exif) pixelVectors::loadHalfRgb(in + x, r, g, b);
    replaceBlock(t, bounds, in + x, r, g, b, _mm256_loadu_ps(oSums + x), _mm256_loadu_ps(aSums + x),
                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(oCounts + x)),
                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(aCounts + x)), out + x);
  }
  return x;
}

// Adds |b - a| where it counts, within `allowed`, to registers.
ORX_AVX2 ORX_INLINE void addTwoDifferences(__m256 a, __m256 right, __m256 down, __m256 allowed,
                                           __m256 smallest, __m256 largest, __m256& sum,
                                           __m256i& count) {
  // Right neighbour before lower one, into registers instead of memory.
  addDifference(a, right, allowed, smallest, largest, sum, count);
  addDifference(a, down, allowed, smallest, largest, sum, count);
}

ORX_AVX2 int measureAndReplaceRowAvx2(const ReplacementTests& t, float maxResponse, float small,
                                      float large, const HalfRgb* in, const HalfRgb* inBelow,
                                      const float* oSums, const float* aSums,
                                      const int* oCounts, const int* aCounts, FloatRgb* out,
                                      const FloatRgb* outBelow, int width) {
  const __m256 smallest = _mm256_set1_ps(small), largest = _mm256_set1_ps(large);
  const __m256 response = _mm256_set1_ps(maxResponse);
  const __m256 all = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
  const FloatBounds bounds = floatBounds(t);
  int x = 0;
  // Pixel x + 7 reads its right neighbour x + 8, which its own block replaces later.
  for (; x + 8 <= width - 1; x += 8) {
    // The statistics are loaded into registers and grow there by this row's differences. The
    // buffers behind oSums and aSums are never written; the totals only feed replaceBlock.
    __m256 oSum = _mm256_loadu_ps(oSums + x), aSum = _mm256_loadu_ps(aSums + x);
    __m256i oc = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(oCounts + x));
    __m256i ac = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(aCounts + x));
    // Read from `out` before replaceBlock writes x .. x + 7, so they measure the output as it was
    // before replacement.
    addTwoDifferences(reds(out + x), reds(out + x + 1), reds(outBelow + x), all, smallest,
                      largest, oSum, oc);
    __m256 r, g, b;
    // The anchor's planes serve both the red difference measure and, under Exif, the replacement.
    pixelVectors::loadHalfRgb(in + x, r, g, b);
    const __m256 right = reds(in + x + 1);
    // The same clipping test as anchorDifferencesAvx2: the pixel's and its right neighbour's red
    // must both lie below maxResponse.
    const __m256 unclipped = _mm256_and_ps(_mm256_cmp_ps(response, r, _CMP_GT_OQ),
                                           _mm256_cmp_ps(response, right, _CMP_GT_OQ));
    addTwoDifferences(r, right, reds(inBelow + x), unclipped, smallest, largest, aSum, ac);
    // The decision uses statistics that already include this row's own differences.
    replaceBlock(t, bounds, in + x, r, g, b, oSum, aSum, oc, ac, out + x);
  }
  // Returns the first pixel not handled. Width 20 gives 16, because the last block needs a right
  // neighbour.
  return x;
}

}  // namespace

int replaceRow(const ReplacementTests& t, const HalfRgb* in, const float* outputSums,
               const float* anchorSums, const int* outputCounts, const int* anchorCounts,
               FloatRgb* out, int width) {
  // Returns 0, meaning no pixel was handled, when the vector unit cannot be used.
  if (!pixelVectorsUsable()) return 0;
  return replaceRowAvx2(t, in, outputSums, anchorSums, outputCounts, anchorCounts, out, width);
}

int measureAndReplaceRow(const ReplacementTests& t, float maxResponse, float smallest,
                         float largest, const HalfRgb* in, const HalfRgb* inBelow,
                         const float* outputSums, const float* anchorSums,
                         const int* outputCounts, const int* anchorCounts, FloatRgb* out,
                         const FloatRgb* outBelow, int width) {
  if (!pixelVectorsUsable()) return 0;
  return measureAndReplaceRowAvx2(t, maxResponse, smallest, largest, in, inBelow, outputSums,
                                  anchorSums, outputCounts, anchorCounts, out, outBelow, width);
}

int outputDifferences(const FloatRgb* row, const FloatRgb* below, float smallest, float largest,
                      float* sums, int* counts, int width) {
  if (!pixelVectorsUsable()) return 0;
  return outputDifferencesAvx2(row, below, smallest, largest, sums, counts, width);
}

int anchorDifferences(const HalfRgb* row, const HalfRgb* below, float maxResponse,
                      float smallest, float largest, float* sums, int* counts, int width) {
  if (!pixelVectorsUsable()) return 0;
  return anchorDifferencesAvx2(row, below, maxResponse, smallest, largest, sums, counts, width);
}

int weightedRow(float w0, float w1, float ws, const float* a, const float* b, float* out, int n) {
  return pixelVectorsUsable() ? weightedRowAvx2(w0, w1, ws, a, b, out, n) : 0;
}

int weightedRow(float w0, float w1, float ws, const int* a, const int* b, int* out, int n) {
  return pixelVectorsUsable() ? weightedRowAvx2(w0, w1, ws, a, b, out, n) : 0;
}

int weightedColumns(const TwoSampleColumns& taps, const StatisticsColumns& rows, int n,
                    int from) {
  // Returns `from` unchanged, meaning no tap was done, when the vector unit cannot be used.
  return pixelVectorsUsable() ? weightedColumnsAvx2(taps, rows, n, from) : from;
}

#else

// Without ORX_PIXEL_VECTORS every function reports that it handled nothing: 0, or `from` for
// weightedColumns.
int outputDifferences(const FloatRgb*, const FloatRgb*, float, float, float*, int*, int) { return 0; }
int anchorDifferences(const HalfRgb*, const HalfRgb*, float, float, float, float*, int*, int) {
  return 0;
}
int weightedRow(float, float, float, const float*, const float*, float*, int) { return 0; }
int weightedRow(float, float, float, const int*, const int*, int*, int) { return 0; }
int weightedColumns(const TwoSampleColumns&, const StatisticsColumns&, int, int from) {
  return from;
}
int replaceRow(const ReplacementTests&, const HalfRgb*, const float*, const float*, const int*,
               const int*, FloatRgb*, int) {
  return 0;
}
int measureAndReplaceRow(const ReplacementTests&, float, float, float, const HalfRgb*,
                         const HalfRgb*, const float*, const float*, const int*, const int*,
                         FloatRgb*, const FloatRgb*, int) {
  return 0;
}

#endif

}  // namespace orx::anchorVectors
