#include "pyramid/halfResampleKernels.h"

#include "base/evRange.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cmath>

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#include <immintrin.h>
#define ORX_HAVE_F16C_KERNELS 1
#endif

namespace orx {

namespace {

std::atomic<bool> vectorKernelsEnabled{true};

// x / w and x * (1 / w) are the same real number, so they round alike, when 1 / w is exact:
// w a power of two whose reciprocal is a normal float. Multiplying is several times faster.
[[maybe_unused]] bool reciprocalIsExact(float w) {
  int exponent = 0;
  return w > 0.0f && std::isfinite(w) && std::frexp(w, &exponent) == 0.5f &&
         std::isnormal(1.0f / w);
}

}  // namespace

void setHalfVectorKernelsEnabled(bool enabled) { vectorKernelsEnabled = enabled; }

#ifdef ORX_HAVE_F16C_KERNELS

namespace {

#define ORX_F16C __attribute__((target("avx,f16c")))

// F16C is read from CPUID leaf 1, since clang's __builtin_cpu_supports does not know it.
bool cpuHasF16c() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_F16C) != 0;
}

bool vectorKernelsUsable() {
  static const bool has = __builtin_cpu_supports("avx") && cpuHasF16c();
  return has && vectorKernelsEnabled.load(std::memory_order_relaxed);
}

ORX_F16C inline __m256 load8(const half* p) {
  return _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// sum / weightSum (or sum times its exact reciprocal), replaced by 65504 unless below it
// (MINPS returns its second operand when the first is NaN or not smaller), rounded to half.
template <bool byFactor>
ORX_F16C inline __m128i toHalf8(__m256 sum, __m256 divisor) {
  const __m256 q = byFactor ? _mm256_mul_ps(sum, divisor) : _mm256_div_ps(sum, divisor);
  const __m256 v = _mm256_min_ps(q, _mm256_set1_ps(orx::halfMaximum));
  return _mm256_cvtps_ph(v, _MM_FROUND_TO_NEAREST_INT);
}

template <bool byFactor>
ORX_F16C int rowKernel(const ResampleTap& tap, const half* const* rows, float* out, int count,
                       const half* const* ahead) {
  const int n = count & ~7;
  const half* r0 = rows[0];
  const half* r1 = rows[1];
  const half* r2 = rows[2];
  const half* r3 = rows[3];
  const __m256 w0 = _mm256_set1_ps(tap.weight[0]);
  const __m256 w1 = _mm256_set1_ps(tap.weight[1]);
  const __m256 w2 = _mm256_set1_ps(tap.weight[2]);
  const __m256 w3 = _mm256_set1_ps(tap.weight[3]);
  const __m256 ws = _mm256_set1_ps(byFactor ? 1.0f / tap.weightSum : tap.weightSum);
  if (tap.count == 1) {
    for (int i = 0; i < n; i += 8) _mm256_storeu_ps(out + i, load8(r0 + i));
  } else if (tap.count == 2) {
    for (int i = 0; i < n; i += 8) {
      const __m256 sum =
          _mm256_add_ps(_mm256_mul_ps(w0, load8(r0 + i)), _mm256_mul_ps(w1, load8(r1 + i)));
      _mm256_storeu_ps(out + i, _mm256_cvtph_ps(toHalf8<byFactor>(sum, ws)));
    }
  } else {
    const half* a0 = ahead[0];
    const half* a1 = ahead[1];
    for (int i = 0; i < n; i += 8) {
      if ((i & 31) == 0) {
        _mm_prefetch(reinterpret_cast<const char*>(a0 + i), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(a1 + i), _MM_HINT_T0);
      }
      __m256 sum =
          _mm256_add_ps(_mm256_mul_ps(w0, load8(r0 + i)), _mm256_mul_ps(w1, load8(r1 + i)));
      sum = _mm256_add_ps(sum, _mm256_mul_ps(w2, load8(r2 + i)));
      sum = _mm256_add_ps(sum, _mm256_mul_ps(w3, load8(r3 + i)));
      _mm256_storeu_ps(out + i, _mm256_cvtph_ps(toHalf8<byFactor>(sum, ws)));
    }
  }
  return n;
}

// Two neighbouring four-tap destination pixels at once, from their plan: for tap j, the
// float offsets of both source pixels (three channels and one ignored) and the weights and
// divisors with the first pixel's in the low half and the second's in the high half.
template <bool byFactor>
ORX_F16C void columnPair(const int* offsets, const float* weights, const float* in, half* out) {
  __m256 sum = _mm256_setzero_ps();
  for (int j = 0; j < 4; ++j) {
    const __m256 v = _mm256_loadu2_m128(in + offsets[2 * j + 1], in + offsets[2 * j]);
    const __m256 product = _mm256_mul_ps(_mm256_loadu_ps(weights + 8 * j), v);
    sum = j == 0 ? product : _mm256_add_ps(sum, product);
  }
  // Halves r0 g0 b0 - r1 g1 b1 -: drop the two ignored channels and store six.
  const __m128i h =
      _mm_shuffle_epi8(toHalf8<byFactor>(sum, _mm256_loadu_ps(weights + 32)),
                       _mm_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), h);
  out[4].setBits(static_cast<unsigned short>(_mm_extract_epi16(h, 4)));
  out[5].setBits(static_cast<unsigned short>(_mm_extract_epi16(h, 5)));
}

// Blocks of 16 destination pixels whose taps share their weights and step by two source
// pixels. Output channel o = 3 i + c (pixel i, channel c) takes channel c of source pixel
// 2 i + j for tap j, the float 6 i + c + 3 j from the block's first tap: each of the three
// output vectors of 16 channels picks its floats out of a 32-float window with one permute.
#define ORX_AVX512 __attribute__((target("avx512f")))

bool blockKernelUsable() {
  static const bool has = __builtin_cpu_supports("avx512f");
  return has && vectorKernelsEnabled.load(std::memory_order_relaxed);
}

constexpr int blockWindow[3] = {0, 31, 62};  // 6 i + c of each vector's first channel

ORX_AVX512 void blockKernel(const HalfColumnPlan& plan, const float* in, half* out) {
  __m512i pick[3];
  for (int v = 0; v < 3; ++v) {
    alignas(64) int lanes[16];
    for (int l = 0; l < 16; ++l) {
      const int o = 16 * v + l;
      lanes[l] = 6 * (o / 3) + o % 3 - blockWindow[v];
    }
    pick[v] = _mm512_load_si512(lanes);
  }
  __m512 w[4];
  for (int j = 0; j < 4; ++j) w[j] = _mm512_set1_ps(plan.blockWeight[j]);
  const __m512 factor = _mm512_set1_ps(plan.blockFactor);
  const __m512 limit = _mm512_set1_ps(orx::halfMaximum);
  for (int b = 0; b < plan.blockCount; ++b, in += 96, out += 48) {
    for (int v = 0; v < 3; ++v) {
      __m512 sum = _mm512_setzero_ps();
      for (int j = 0; j < 4; ++j) {
        const float* p = in + blockWindow[v] + 3 * j;
        const __m512 x =
            _mm512_permutex2var_ps(_mm512_loadu_ps(p), pick[v], _mm512_loadu_ps(p + 16));
        const __m512 product = _mm512_mul_ps(w[j], x);
        sum = j == 0 ? product : _mm512_add_ps(sum, product);
      }
      // The all-lanes masked forms: the plain ones start from an undefined register, which
      // the compiler warns of.
      const __m512 value = _mm512_maskz_min_ps(0xffff, _mm512_mul_ps(sum, factor), limit);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16 * v),
                          _mm512_maskz_cvtps_ph(0xffff, value, _MM_FROUND_TO_NEAREST_INT));
    }
  }
}

ORX_F16C void columnPairs(const HalfColumnPlan& plan, int from, int to, const float* in,
                          half* out) {
  for (int i = from / 2; i < to / 2; ++i) {
    const int* offsets = plan.offsets.data() + 8 * i;
    const float* weights = plan.weights.data() + 40 * i;
    if (plan.byFactor[i])
      columnPair<true>(offsets, weights, in, out + 6 * i);
    else
      columnPair<false>(offsets, weights, in, out + 6 * i);
  }
}

// Whether pixel k continues a block stretch that starts at pixel `start`.
bool continuesBlock(const ResampleTap* taps, int start, int k) {
  const ResampleTap& t = taps[k];
  const ResampleTap& s = taps[start];
  if (t.count != 4 || t.index[0] != s.index[0] + 2 * (k - start)) return false;
  for (int j = 1; j < 4; ++j)
    if (t.index[j] != t.index[0] + j) return false;
  for (int j = 0; j < 4; ++j)
    if (std::memcmp(&t.weight[j], &s.weight[j], sizeof(float)) != 0) return false;
  return t.weightSum == s.weightSum && reciprocalIsExact(t.weightSum);
}

// The first stretch of at least 16 block pixels among the first `pixels`, starting at an
// even pixel so that the pairs around it keep their places.
void planBlocks(const ResampleTap* taps, int pixels, int first, HalfColumnPlan& plan) {
  plan.blockBegin = plan.blockCount = 0;
  if (!blockKernelUsable()) return;
  for (int start = 0; start + 16 <= pixels;) {
    int end = start + 1;
    while (end < pixels && continuesBlock(taps, start, end)) ++end;
    if (!continuesBlock(taps, start, start)) end = start + 1;
    if (end - start >= 16) {
      plan.blockBegin = start;
      plan.blockCount = (end - start) / 16;
      std::copy_n(taps[start].weight, 4, plan.blockWeight);
      plan.blockFactor = 1.0f / taps[start].weightSum;
      plan.blockOffset = 3 * (taps[start].index[0] - first);
      return;
    }
    start = (end + 1) & ~1;
  }
}

}  // namespace

int halfRowToMiddleFast(const ResampleTap& tap, const half* const* rows, float* out, int count,
                        const half* const* ahead) {
  if (!vectorKernelsUsable()) return 0;
  return reciprocalIsExact(tap.weightSum) ? rowKernel<true>(tap, rows, out, count, ahead)
                                          : rowKernel<false>(tap, rows, out, count, ahead);
}

int planMiddleColumns(const ResampleTap* taps, int destCount, int first, HalfColumnPlan& plan) {
  plan.pixels = 0;
  plan.blockBegin = plan.blockCount = 0;
  if (!vectorKernelsUsable()) return 0;
  while (plan.pixels + 1 < destCount && taps[plan.pixels].count == 4 &&
         taps[plan.pixels + 1].count == 4)
    plan.pixels += 2;
  plan.offsets.resize(std::size_t(plan.pixels) * 4);
  plan.weights.resize(std::size_t(plan.pixels) * 20);
  plan.byFactor.resize(std::size_t(plan.pixels) / 2);
  for (int i = 0; i < plan.pixels / 2; ++i) {
    const ResampleTap* pair = taps + 2 * i;
    for (int j = 0; j < 4; ++j)
      for (int p = 0; p < 2; ++p) {
        plan.offsets[8 * i + 2 * j + p] = 3 * (pair[p].index[j] - first);
        std::fill_n(plan.weights.begin() + 40 * i + 8 * j + 4 * p, 4, pair[p].weight[j]);
      }
    const bool byFactor =
        reciprocalIsExact(pair[0].weightSum) && reciprocalIsExact(pair[1].weightSum);
    plan.byFactor[i] = byFactor;
    for (int p = 0; p < 2; ++p)
      std::fill_n(plan.weights.begin() + 40 * i + 32 + 4 * p, 4,
                  byFactor ? 1.0f / pair[p].weightSum : pair[p].weightSum);
  }
  planBlocks(taps, plan.pixels, first, plan);
  return plan.pixels;
}

void middleColumnsToHalfPlanned(const HalfColumnPlan& plan, const float* in, half* out) {
  if (plan.pixels == 0) return;
  const int blockEnd = plan.blockBegin + 16 * plan.blockCount;
  columnPairs(plan, 0, plan.blockBegin, in, out);
  if (plan.blockCount > 0) blockKernel(plan, in + plan.blockOffset, out + 3 * plan.blockBegin);
  columnPairs(plan, blockEnd, plan.pixels, in, out);
}

#else

int halfRowToMiddleFast(const ResampleTap&, const half* const*, float*, int, const half* const*) {
  return 0;
}

int planMiddleColumns(const ResampleTap*, int, int, HalfColumnPlan& plan) {
  plan.pixels = 0;
  return 0;
}
void middleColumnsToHalfPlanned(const HalfColumnPlan&, const float*, half*) {}

#endif

}  // namespace orx
