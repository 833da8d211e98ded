/*
 * Half-float resampling kernels built on AVX and F16C. rowKernel blends two or four source rows
 * into one output row, eight values at a time. columnKernel turns weighted taps along a row into
 * interleaved RGB pixels, handling two four-tap pixels together where it can. Each entry point
 * returns how many values it finished: zero when the processor lacks the instructions, when the
 * kernels are switched off, or on other builds. The caller finishes the rest. Results are divided
 * by the tap's weight sum and capped at 65504.
 */
#include "halfResampleKernels.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ORX_HAVE_F16C_KERNELS 1
#endif

namespace orx {

namespace {
// The flag is atomic, so it can be switched while kernels run on other threads; it is read with a
// relaxed load.
std::atomic<bool> vectorKernelsEnabled{true};
}  // namespace

void setHalfVectorKernelsEnabled(bool enabled) { vectorKernelsEnabled = enabled; }

#ifdef ORX_HAVE_F16C_KERNELS

namespace {

#define ORX_F16C __attribute__((target("avx,f16c")))

bool vectorKernelsUsable() {
  // The processor check runs once, at the first call; after that only the switch is read.
  static const bool has = __builtin_cpu_supports("avx") && __builtin_cpu_supports("f16c");
  return has && vectorKernelsEnabled.load(std::memory_order_relaxed);
}

ORX_F16C inline __m256 load8(const half* p) {
  return _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// (sum / weightSum), replaced by 65504 unless below it: MINPS returns its second operand
// when the first is NaN or not smaller.
ORX_F16C inline void store8(half* p, __m256 sum, __m256 weightSum) {
  const __m256 v = _mm256_min_ps(_mm256_div_ps(sum, weightSum), _mm256_set1_ps(65504.0f));
  // Rounding to nearest matches the scalar half conversion.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_cvtps_ph(v, _MM_FROUND_TO_NEAREST_INT));
}

ORX_F16C int rowKernel(const ResampleTap& tap, const half* const* rows, half* out, int count) {
  // The kernel rounds down to whole groups of eight. For example, a count of 21 gives 16, and the
  // caller does the last 5.
  const int n = count & ~7;
  const __m256 w0 = _mm256_set1_ps(tap.weight[0]);
  const __m256 w1 = _mm256_set1_ps(tap.weight[1]);
  const __m256 w2 = _mm256_set1_ps(tap.weight[2]);
  const __m256 w3 = _mm256_set1_ps(tap.weight[3]);
  const __m256 ws = _mm256_set1_ps(tap.weightSum);
  const half* r0 = rows[0];
  const half* r1 = rows[1];
  const half* r2 = rows[2];
  const half* r3 = rows[3];
  // Any tap count other than 2 reads and weights all four rows.
  if (tap.count == 2) {
    for (int i = 0; i < n; i += 8) {
      const __m256 sum =
          _mm256_add_ps(_mm256_mul_ps(w0, load8(r0 + i)), _mm256_mul_ps(w1, load8(r1 + i)));
      store8(out + i, sum, ws);
    }
  } else {
    for (int i = 0; i < n; i += 8) {
      __m256 sum =
          _mm256_add_ps(_mm256_mul_ps(w0, load8(r0 + i)), _mm256_mul_ps(w1, load8(r1 + i)));
      sum = _mm256_add_ps(sum, _mm256_mul_ps(w2, load8(r2 + i)));
      sum = _mm256_add_ps(sum, _mm256_mul_ps(w3, load8(r3 + i)));
      store8(out + i, sum, ws);
    }
  }
  return n;
}

// Four channels from a pixel: its three and the first of the next one, which is ignored.
ORX_F16C inline __m128 load4(const half* p) {
  return _mm_cvtph_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// Three channels of a pixel, from four channels as computed.
ORX_F16C inline void store3(half* p, __m128 sum, __m128 weightSum) {
  const __m128 v = _mm_min_ps(_mm_div_ps(sum, weightSum), _mm_set1_ps(65504.0f));
  const __m128i h = _mm_cvtps_ph(v, _MM_FROUND_TO_NEAREST_INT);
  p[0].setBits(static_cast<unsigned short>(_mm_extract_epi16(h, 0)));
  p[1].setBits(static_cast<unsigned short>(_mm_extract_epi16(h, 1)));
  p[2].setBits(static_cast<unsigned short>(_mm_extract_epi16(h, 2)));
}

ORX_F16C void columnPixel(const ResampleTap& tap, const half* in, half* out) {
  if (tap.count == 1) {
    // A single tap copies the pixel unweighted, without dividing by the weight sum.
    std::copy(in + 3 * tap.index[0], in + 3 * tap.index[0] + 3, out);
    return;
  }
  __m128 sum = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(tap.weight[0]), load4(in + 3 * tap.index[0])),
                          _mm_mul_ps(_mm_set1_ps(tap.weight[1]), load4(in + 3 * tap.index[1])));
  if (tap.count == 4) {
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(tap.weight[2]), load4(in + 3 * tap.index[2])));
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(tap.weight[3]), load4(in + 3 * tap.index[3])));
  }
  store3(out, sum, _mm_set1_ps(tap.weightSum));
}

// Tap j of two neighbouring destination pixels: the first pixel's four channels in the low
// half, the second's in the high half.
ORX_F16C inline __m256 loadPair(const half* in, const ResampleTap& t0, const ResampleTap& t1,
                                int j) {
  const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 3 * t0.index[j]));
  const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 3 * t1.index[j]));
  return _mm256_cvtph_ps(_mm_unpacklo_epi64(a, b));
}

// Two neighbouring four-tap destination pixels at once; the same operations per channel.
ORX_F16C void columnPair(const ResampleTap& t0, const ResampleTap& t1, const half* in, half* out) {
  // Both pixels' weights share one register. Each permute broadcasts weight j within its own
  // 128-bit half, so each pixel gets its own weight.
  const __m256 w = _mm256_set_m128(_mm_loadu_ps(t1.weight), _mm_loadu_ps(t0.weight));
  __m256 sum = _mm256_add_ps(_mm256_mul_ps(_mm256_permute_ps(w, 0x00), loadPair(in, t0, t1, 0)),
                             _mm256_mul_ps(_mm256_permute_ps(w, 0x55), loadPair(in, t0, t1, 1)));
  sum = _mm256_add_ps(sum, _mm256_mul_ps(_mm256_permute_ps(w, 0xaa), loadPair(in, t0, t1, 2)));
  sum = _mm256_add_ps(sum, _mm256_mul_ps(_mm256_permute_ps(w, 0xff), loadPair(in, t0, t1, 3)));
  const __m256 ws = _mm256_set_m128(_mm_set1_ps(t1.weightSum), _mm_set1_ps(t0.weightSum));
  const __m256 v = _mm256_min_ps(_mm256_div_ps(sum, ws), _mm256_set1_ps(65504.0f));
  // Halves r0 g0 b0 - r1 g1 b1 -: drop the two ignored channels and store six.
  const __m128i h =
      _mm_shuffle_epi8(_mm256_cvtps_ph(v, _MM_FROUND_TO_NEAREST_INT),
                       _mm_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1));
  // The low 8 bytes hold halves 0-3. Halves 4 and 5 follow from dword 2, so exactly six halves are
  // written and out[6] is never touched.
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), h);
  const int last = _mm_extract_epi32(h, 2);
  std::memcpy(static_cast<void*>(out + 4), &last, sizeof last);
}

ORX_F16C int columnKernel(const ResampleTap* taps, int destCount, const half* in, half* out) {
  int k = 0;
  // Pixels are paired only when both have four taps; any other pair goes one pixel at a time.
  for (; k + 1 < destCount; k += 2) {
    if (taps[k].count == 4 && taps[k + 1].count == 4) {
      columnPair(taps[k], taps[k + 1], in, out + 3 * k);
    } else {
      columnPixel(taps[k], in, out + 3 * k);
      columnPixel(taps[k + 1], in, out + 3 * k + 3);
    }
  }
  // An odd destCount leaves one pixel for this line.
  if (k < destCount) columnPixel(taps[k], in, out + 3 * k);
  // Unlike rowKernel, this always completes the whole row.
  return destCount;
}

}  // namespace

int resampleHalfRowFast(const ResampleTap& tap, const half* const* rows, half* out, int count) {
  // Single-tap rows are left to the caller's loop.
  if (tap.count == 1 || !vectorKernelsUsable()) return 0;
  return rowKernel(tap, rows, out, count);
}

int resampleHalfColumnsFast(const ResampleTap* taps, int destCount, const half* in, half* out) {
  if (!vectorKernelsUsable()) return 0;
  return columnKernel(taps, destCount, in, out);
}

#else

// Without these kernels, every row and column falls to the caller's portable loops.
int resampleHalfRowFast(const ResampleTap&, const half* const*, half*, int) { return 0; }
int resampleHalfColumnsFast(const ResampleTap*, int, const half*, half*) { return 0; }

#endif

}  // namespace orx
