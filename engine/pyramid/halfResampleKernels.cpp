#include "halfResampleKernels.h"

#include <algorithm>
#include <atomic>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ORX_HAVE_F16C_KERNELS 1
#endif

namespace orx {

namespace {
std::atomic<bool> vectorKernelsEnabled{true};
}  // namespace

void setHalfVectorKernelsEnabled(bool enabled) { vectorKernelsEnabled = enabled; }

#ifdef ORX_HAVE_F16C_KERNELS

namespace {

#define ORX_F16C __attribute__((target("avx,f16c")))

bool vectorKernelsUsable() {
  static const bool has = __builtin_cpu_supports("avx") && __builtin_cpu_supports("f16c");
  return has && vectorKernelsEnabled.load(std::memory_order_relaxed);
}

ORX_F16C inline __m256 load8(const half* p) {
  return _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// sum / weightSum, replaced by 65504 unless below it (MINPS returns its second operand when
// the first is NaN or not smaller), rounded to half.
ORX_F16C inline __m128i toHalf8(__m256 sum, __m256 weightSum) {
  const __m256 v = _mm256_min_ps(_mm256_div_ps(sum, weightSum), _mm256_set1_ps(65504.0f));
  return _mm256_cvtps_ph(v, _MM_FROUND_TO_NEAREST_INT);
}

ORX_F16C int rowKernel(const ResampleTap& tap, const half* const* rows, float* out, int count) {
  const int n = count & ~7;
  const half* r0 = rows[0];
  const half* r1 = rows[1];
  const half* r2 = rows[2];
  const half* r3 = rows[3];
  const __m256 w0 = _mm256_set1_ps(tap.weight[0]);
  const __m256 w1 = _mm256_set1_ps(tap.weight[1]);
  const __m256 w2 = _mm256_set1_ps(tap.weight[2]);
  const __m256 w3 = _mm256_set1_ps(tap.weight[3]);
  const __m256 ws = _mm256_set1_ps(tap.weightSum);
  if (tap.count == 1) {
    for (int i = 0; i < n; i += 8) _mm256_storeu_ps(out + i, load8(r0 + i));
  } else if (tap.count == 2) {
    for (int i = 0; i < n; i += 8) {
      const __m256 sum =
          _mm256_add_ps(_mm256_mul_ps(w0, load8(r0 + i)), _mm256_mul_ps(w1, load8(r1 + i)));
      _mm256_storeu_ps(out + i, _mm256_cvtph_ps(toHalf8(sum, ws)));
    }
  } else {
    for (int i = 0; i < n; i += 8) {
      __m256 sum =
          _mm256_add_ps(_mm256_mul_ps(w0, load8(r0 + i)), _mm256_mul_ps(w1, load8(r1 + i)));
      sum = _mm256_add_ps(sum, _mm256_mul_ps(w2, load8(r2 + i)));
      sum = _mm256_add_ps(sum, _mm256_mul_ps(w3, load8(r3 + i)));
      _mm256_storeu_ps(out + i, _mm256_cvtph_ps(toHalf8(sum, ws)));
    }
  }
  return n;
}

// Two neighbouring four-tap destination pixels at once, from their plan: for tap j, the
// float offsets of both source pixels (three channels and one ignored) and the weights and
// weight sum with the first pixel's in the low half and the second's in the high half.
ORX_F16C void columnPair(const int* offsets, const float* weights, const float* in, half* out) {
  __m256 sum = _mm256_setzero_ps();
  for (int j = 0; j < 4; ++j) {
    const __m256 v = _mm256_loadu2_m128(in + offsets[2 * j + 1], in + offsets[2 * j]);
    const __m256 product = _mm256_mul_ps(_mm256_loadu_ps(weights + 8 * j), v);
    sum = j == 0 ? product : _mm256_add_ps(sum, product);
  }
  // Halves r0 g0 b0 - r1 g1 b1 -: drop the two ignored channels and store six.
  const __m128i h =
      _mm_shuffle_epi8(toHalf8(sum, _mm256_loadu_ps(weights + 32)),
                       _mm_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), h);
  out[4].setBits(static_cast<unsigned short>(_mm_extract_epi16(h, 4)));
  out[5].setBits(static_cast<unsigned short>(_mm_extract_epi16(h, 5)));
}

ORX_F16C void columnKernel(const HalfColumnPlan& plan, const float* in, half* out) {
  const int pairs = plan.pixels / 2;
  for (int i = 0; i < pairs; ++i)
    columnPair(plan.offsets.data() + 8 * i, plan.weights.data() + 40 * i, in, out + 6 * i);
}

}  // namespace

int halfRowToMiddleFast(const ResampleTap& tap, const half* const* rows, float* out, int count) {
  return vectorKernelsUsable() ? rowKernel(tap, rows, out, count) : 0;
}

int planMiddleColumns(const ResampleTap* taps, int destCount, int first, HalfColumnPlan& plan) {
  plan.pixels = 0;
  if (!vectorKernelsUsable()) return 0;
  while (plan.pixels + 1 < destCount && taps[plan.pixels].count == 4 &&
         taps[plan.pixels + 1].count == 4)
    plan.pixels += 2;
  plan.offsets.resize(std::size_t(plan.pixels) * 4);
  plan.weights.resize(std::size_t(plan.pixels) * 20);
  for (int i = 0; i < plan.pixels / 2; ++i) {
    const ResampleTap* pair = taps + 2 * i;
    for (int j = 0; j < 4; ++j)
      for (int p = 0; p < 2; ++p) {
        plan.offsets[8 * i + 2 * j + p] = 3 * (pair[p].index[j] - first);
        std::fill_n(plan.weights.begin() + 40 * i + 8 * j + 4 * p, 4, pair[p].weight[j]);
      }
    for (int p = 0; p < 2; ++p)
      std::fill_n(plan.weights.begin() + 40 * i + 32 + 4 * p, 4, pair[p].weightSum);
  }
  return plan.pixels;
}

void middleColumnsToHalfPlanned(const HalfColumnPlan& plan, const float* in, half* out) {
  if (plan.pixels > 0) columnKernel(plan, in, out);
}

#else

int halfRowToMiddleFast(const ResampleTap&, const half* const*, float*, int) { return 0; }
int planMiddleColumns(const ResampleTap*, int, int, HalfColumnPlan& plan) {
  plan.pixels = 0;
  return 0;
}
void middleColumnsToHalfPlanned(const HalfColumnPlan&, const float*, half*) {}

#endif

}  // namespace orx
