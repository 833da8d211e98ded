// The vector form of Separation's per-level merge for x86 processors with AVX2 and F16C,
// eight pixels at a time, and its reading of merged scales, which the anchor's rows share.
// It does every operation of the portable row in the same precision and order, so its results
// are the same bits. It does a leading part of the row and returns where it stopped; the
// caller's portable loop does the rest. Without the instructions (pixelVectorsUsable) it does
// nothing.
#pragma once
#include "engine/blend/separationBlending.h"
#include "base/pixelVectors.h"

#include <cmath>
#include <limits>

namespace orx::separationVectors {

// Pixels [x0, returned) of a row merged from `n` >= 2 layers, lowest first, whose source rows
// are in[0 .. n): output values shifted by `shift` and floored at `floor`, and the chosen
// layer's mark in `mask` unless it is null.
int separateRow(const SeparationLevelMerge::Layer* layers, int n, const HalfRgb* const* in,
                FloatRgb* out, MaskValue* mask, int x0, int x1, float shift, float floor);

// A double bound as a float bound that decides alike for every float v: v > floatAbove(limit)
// exactly where double(v) > limit, v < floatBelow(limit) exactly where double(v) < limit. One
// float comparison then stands for two conversions to double and two comparisons. The bound
// is the largest float not above `limit` (the smallest not below), NaN for a NaN limit.
inline float floatAbove(double limit) {
  if (std::isnan(limit)) return std::numeric_limits<float>::quiet_NaN();
  constexpr float largest = std::numeric_limits<float>::max();
  if (limit >= double(largest)) return std::isinf(limit) ? limit : largest;
  if (limit < -double(largest)) return -std::numeric_limits<float>::infinity();
  const float f = float(limit);
  return double(f) > limit ? std::nextafter(f, -largest) : f;
}
inline float floatBelow(double limit) { return -floatAbove(-limit); }

#ifdef ORX_PIXEL_VECTORS

// The bits of channel `channel` of eight RGB half pixels, as indices into a merged scale.
template <int channel>
ORX_AVX2 inline __m256i halfBits(const HalfRgb* pixels) {
  const __m128i* p = reinterpret_cast<const __m128i*>(pixels);
  const __m256 a = _mm256_castsi256_ps(_mm256_cvtepu16_epi32(_mm_loadu_si128(p)));
  const __m256 m = _mm256_castsi256_ps(_mm256_cvtepu16_epi32(_mm_loadu_si128(p + 1)));
  const __m256 c = _mm256_castsi256_ps(_mm256_cvtepu16_epi32(_mm_loadu_si128(p + 2)));
  return _mm256_castps_si256(pixelVectors::plane<channel>(a, m, c));
}

// Channel `channel` of eight RGB half pixels on the merged scale `s`: under Exif computed
// with the table's arithmetic, which is cheaper than reading the large table; otherwise read.
template <int channel>
ORX_AVX2 inline __m256 onMergedScale(const SeparationLevelMerge::MergedScale& s,
                                     const HalfRgb* pixels) {
  if (!s.exif) return pixelVectors::gather8(s.channel[channel].data(), halfBits<channel>(pixels));
  const __m128i* p = reinterpret_cast<const __m128i*>(pixels);
  const __m256 v = pixelVectors::plane<channel>(_mm256_cvtph_ps(_mm_loadu_si128(p)),
                                                _mm256_cvtph_ps(_mm_loadu_si128(p + 1)),
                                                _mm256_cvtph_ps(_mm_loadu_si128(p + 2)));
  const __m256 m = pixelVectors::addInDouble(v, _mm256_set1_pd(s.exifOffset));
  return pixelVectors::addInDouble(m, _mm256_set1_pd(s.wbOffsets[channel]));
}

#endif

}  // namespace orx::separationVectors
