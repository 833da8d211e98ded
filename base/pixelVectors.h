// Vector forms of per-pixel work (the load's range limit; the merge, luminance, Receptor and
// post-processing) for x86 processors with AVX2 and F16C, eight pixels at a time, and in wider
// forms with AVX-512 (sixteen pixels at a time; eight for the Receptor's double-precision cubic).
// They do every operation of the portable loops in the same precision and order, or a
// cheaper one where it is shown to give the same result (said where it is done), so their
// results are the same bits. The remaining pixels of a row (fewer than eight) take the
// portable loop, except in the merge, whose sixteen-pixel form takes them from padded copies.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ORX_PIXEL_VECTORS 1
// No "fma": a fused multiply-add would round differently from the portable loops.
#define ORX_AVX2 __attribute__((target("avx2,f16c")))
// For the pieces of a vector loop that the compiler would otherwise call.
#define ORX_INLINE inline __attribute__((always_inline))
// Sixteen pixels at a time where the processor has AVX-512. It brings fused multiply-add
// with it, which GCC would otherwise put in place of a multiply and an add; clang fuses no
// separate intrinsics, and knows no per-function switch for it.
#if defined(__clang__)
#define ORX_AVX512 __attribute__((target("avx2,f16c,avx512f,avx512vl,avx512dq,avx512bw")))
#else
#define ORX_AVX512                                                         \
  __attribute__((target("avx2,f16c,avx512f,avx512vl,avx512dq,avx512bw"), \
                 optimize("fp-contract=off")))
#endif
// Around the AVX-512 forms: GCC 12 takes the undefined pass-through operands inside its
// AVX-512 intrinsics for uninitialised values of ours; clang has no such warning.
#if defined(__clang__)
#define ORX_WIDE_FORMS_BEGIN
#define ORX_WIDE_FORMS_END
#else
#define ORX_WIDE_FORMS_BEGIN \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wmaybe-uninitialized\"")
#define ORX_WIDE_FORMS_END _Pragma("GCC diagnostic pop")
#endif
#endif

namespace orx {

// Whether the vector forms run: the processor has them and no test switched them off.
bool pixelVectorsUsable();
// Tests switch them off to compare them with the portable loops; on by default.
void setPixelVectorsEnabled(bool enabled);
// Whether the sixteen-pixel forms run where a stage has them: the vector forms run and the
// processor has AVX-512.
bool widePixelVectorsUsable();
// Tests switch them off to compare them with the eight-pixel forms; on by default.
void setWidePixelVectorsEnabled(bool enabled);

#ifdef ORX_PIXEL_VECTORS

namespace pixelVectors {

// Eight interleaved RGB pixels (three vectors a, b, c of lanes r0 g0 b0 r1 ...) into planes,
// and back. Lane i of plane `channel` is lane 3i + channel of the 24.
template <int channel>
ORX_AVX2 inline __m256 plane(__m256 a, __m256 b, __m256 c) {
  constexpr int k0 = channel, k1 = 3 + channel, k2 = 6 + channel, k3 = 9 + channel;
  constexpr int k4 = 12 + channel, k5 = 15 + channel, k6 = 18 + channel, k7 = 21 + channel;
  const __m256i index = _mm256_setr_epi32(k0 & 7, k1 & 7, k2 & 7, k3 & 7, k4 & 7, k5 & 7,
                                          k6 & 7, k7 & 7);
  // Lanes from b start where 3i + channel reaches 8, from c where it reaches 16.
  constexpr int fromB = (0xFF << ((8 - channel + 2) / 3)) & 0xFF;
  constexpr int fromC = (0xFF << ((16 - channel + 2) / 3)) & 0xFF;
  const __m256 ab = _mm256_blend_ps(_mm256_permutevar8x32_ps(a, index),
                                    _mm256_permutevar8x32_ps(b, index), fromB);
  return _mm256_blend_ps(ab, _mm256_permutevar8x32_ps(c, index), fromC);
}

// Interleaved lanes [8 part, 8 part + 8) of the 24 from planes r, g, b.
template <int part>
ORX_AVX2 inline __m256 interleaved(__m256 r, __m256 g, __m256 b) {
  constexpr int k = 8 * part;
  const __m256i index = _mm256_setr_epi32(k / 3, (k + 1) / 3, (k + 2) / 3, (k + 3) / 3,
                                          (k + 4) / 3, (k + 5) / 3, (k + 6) / 3, (k + 7) / 3);
  // Lane i holds channel (k + i) % 3.
  constexpr int first = k % 3;
  constexpr int isG = (first == 1 ? 0x49 : first == 0 ? 0x92 : 0x24) & 0xFF;
  constexpr int isB = (first == 2 ? 0x49 : first == 1 ? 0x92 : 0x24) & 0xFF;
  const __m256 rg = _mm256_blend_ps(_mm256_permutevar8x32_ps(r, index),
                                    _mm256_permutevar8x32_ps(g, index), isG);
  return _mm256_blend_ps(rg, _mm256_permutevar8x32_ps(b, index), isB);
}

// A value per pixel spread over the interleaved lanes [8 part, 8 part + 8): lane i takes that
// of pixel (8 part + i) / 3.
template <int part>
ORX_AVX2 inline __m256 spread(__m256 perPixel) {
  constexpr int k = 8 * part;
  return _mm256_permutevar8x32_ps(
      perPixel, _mm256_setr_epi32(k / 3, (k + 1) / 3, (k + 2) / 3, (k + 3) / 3, (k + 4) / 3,
                                  (k + 5) / 3, (k + 6) / 3, (k + 7) / 3));
}

// The same for a value per pixel held as doubles (pixels 0-3 in `low`, 4-7 in `high`): the
// four lanes [4 quarter, 4 quarter + 4) of the 24.
template <int quarter>
ORX_AVX2 inline __m256d spreadDoubles(__m256d low, __m256d high) {
  // Quarters 0-2 take pixels (0,0,0,1), (1,1,2,2), (2,3,3,3) of their half; 3-5 likewise.
  constexpr int pattern = quarter % 3 == 0 ? 0x40 : quarter % 3 == 1 ? 0xA5 : 0xFE;
  return _mm256_permute4x64_pd(quarter < 3 ? low : high, pattern);
}

// Planes of eight RGB half pixels.
ORX_AVX2 inline void loadHalfRgb(const void* pixels, __m256& r, __m256& g, __m256& b) {
  const __m128i* p = static_cast<const __m128i*>(pixels);
  const __m256 a = _mm256_cvtph_ps(_mm_loadu_si128(p));
  const __m256 m = _mm256_cvtph_ps(_mm_loadu_si128(p + 1));
  const __m256 c = _mm256_cvtph_ps(_mm_loadu_si128(p + 2));
  r = plane<0>(a, m, c);
  g = plane<1>(a, m, c);
  b = plane<2>(a, m, c);
}

// Planes of eight RGB float pixels.
ORX_AVX2 inline void loadFloatRgb(const float* pixels, __m256& r, __m256& g, __m256& b) {
  const __m256 a = _mm256_loadu_ps(pixels);
  const __m256 m = _mm256_loadu_ps(pixels + 8);
  const __m256 c = _mm256_loadu_ps(pixels + 16);
  r = plane<0>(a, m, c);
  g = plane<1>(a, m, c);
  b = plane<2>(a, m, c);
}

ORX_AVX2 inline void storeFloatRgb(float* pixels, __m256 r, __m256 g, __m256 b) {
  _mm256_storeu_ps(pixels, interleaved<0>(r, g, b));
  _mm256_storeu_ps(pixels + 8, interleaved<1>(r, g, b));
  _mm256_storeu_ps(pixels + 16, interleaved<2>(r, g, b));
}

// Rounded to nearest even, as the half constructor does.
ORX_AVX2 inline void storeHalfRgb(void* pixels, __m256 r, __m256 g, __m256 b) {
  __m128i* p = static_cast<__m128i*>(pixels);
  _mm_storeu_si128(p, _mm256_cvtps_ph(interleaved<0>(r, g, b), _MM_FROUND_TO_NEAREST_INT));
  _mm_storeu_si128(p + 1, _mm256_cvtps_ph(interleaved<1>(r, g, b), _MM_FROUND_TO_NEAREST_INT));
  _mm_storeu_si128(p + 2, _mm256_cvtps_ph(interleaved<2>(r, g, b), _MM_FROUND_TO_NEAREST_INT));
}

// Eight floats as two halves of four doubles, and back.
ORX_AVX2 inline __m256d lowDoubles(__m256 v) {
  return _mm256_cvtps_pd(_mm256_castps256_ps128(v));
}
ORX_AVX2 inline __m256d highDoubles(__m256 v) {
  return _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1));
}
ORX_AVX2 inline __m256 toFloats(__m256d low, __m256d high) {
  return _mm256_set_m128(_mm256_cvtpd_ps(high), _mm256_cvtpd_ps(low));
}

// float(double(v) + d), lane by lane.
ORX_AVX2 inline __m256 addInDouble(__m256 v, __m256d d) {
  return toFloats(_mm256_add_pd(lowDoubles(v), d), _mm256_add_pd(highDoubles(v), d));
}

// table[index] for four indices. (The masked form: the plain one warns of an undefined
// source operand.)
ORX_AVX2 inline __m256d gather4(const double* table, __m128i index) {
  const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  return _mm256_mask_i32gather_pd(_mm256_setzero_pd(), table, index, all, 8);
}

// table[index] for eight indices.
ORX_AVX2 inline __m256 gather8(const float* table, __m256i index) {
  const __m256 all = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
  return _mm256_mask_i32gather_ps(_mm256_setzero_ps(), table, index, all, 4);
}

// Two masks of four double lanes (pixels 0-3, 4-7) as eight lanes of -1 or 0, and back.
ORX_AVX2 inline __m256i narrowed(__m256d low, __m256d high) {
  const __m256i pick = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
  return _mm256_blend_epi32(_mm256_permutevar8x32_epi32(_mm256_castpd_si256(low), pick),
                            _mm256_permutevar8x32_epi32(_mm256_castpd_si256(high), pick), 0xF0);
}
ORX_AVX2 inline __m256d lowMask(__m256i lanes) {
  return _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(lanes)));
}
ORX_AVX2 inline __m256d highMask(__m256i lanes) {
  return _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm256_extracti128_si256(lanes, 1)));
}

// Lanes where double(v) compares as `predicate` with c, as eight lanes of -1 or 0.
template <int predicate>
ORX_AVX2 inline __m256i compared(__m256 v, __m256d c) {
  return narrowed(_mm256_cmp_pd(lowDoubles(v), c, predicate),
                  _mm256_cmp_pd(highDoubles(v), c, predicate));
}

// The log2 luminance of luminanceOf() for eight pixels whose red and blue already carry the
// white balance (rr, bb).
ORX_AVX2 inline __m256 luminance8(__m256 rr, __m256 g, __m256 bb, float colorContrast) {
  const __m256 m = _mm256_max_ps(rr, _mm256_max_ps(bb, g));
  __m256 a = _mm256_add_ps(_mm256_mul_ps(g, _mm256_set1_ps(0.3334f)),
                           _mm256_mul_ps(rr, _mm256_set1_ps(0.3333f)));
  a = _mm256_add_ps(a, _mm256_mul_ps(bb, _mm256_set1_ps(0.3333f)));
  a = _mm256_mul_ps(a, _mm256_set1_ps(colorContrast));
  const __m256d k = _mm256_set1_pd(10.0 - double(colorContrast));
  const __m256d ten = _mm256_set1_pd(10.0);
  const __m256d lo =
      _mm256_div_pd(_mm256_add_pd(lowDoubles(a), _mm256_mul_pd(k, lowDoubles(m))), ten);
  const __m256d hi =
      _mm256_div_pd(_mm256_add_pd(highDoubles(a), _mm256_mul_pd(k, highDoubles(m))), ten);
  return toFloats(lo, hi);
}

// The sixteen-pixel forms of the helpers above.

// Sixteen interleaved RGB pixels (a, b, c: lanes r0 g0 b0 r1 ...) into a plane: lane i of
// plane `channel` is lane 3i + channel of the 48. Lanes up to 31 come from a and b, the
// rest from c.
template <int channel>
ORX_AVX512 inline __m512 plane16(__m512 a, __m512 b, __m512 c) {
  alignas(64) int fromAB[16], withC[16];
  for (int i = 0; i < 16; ++i) {
    const int k = 3 * i + channel;
    fromAB[i] = k < 32 ? k : 0;
    withC[i] = k < 32 ? i : 16 + k - 32;
  }
  const __m512 ab = _mm512_permutex2var_ps(a, _mm512_load_si512(fromAB), b);
  return _mm512_permutex2var_ps(ab, _mm512_load_si512(withC), c);
}

// Interleaved lanes [16 part, 16 part + 16) of the 48 from planes r, g, b.
template <int part>
ORX_AVX512 inline __m512 interleaved16(__m512 r, __m512 g, __m512 b) {
  alignas(64) int fromRG[16], withB[16];
  for (int i = 0; i < 16; ++i) {
    const int k = 16 * part + i, pixel = k / 3, channel = k % 3;
    fromRG[i] = channel == 1 ? 16 + pixel : pixel;
    withB[i] = channel == 2 ? 16 + pixel : i;
  }
  const __m512 rg = _mm512_permutex2var_ps(r, _mm512_load_si512(fromRG), g);
  return _mm512_permutex2var_ps(rg, _mm512_load_si512(withB), b);
}

// A value per pixel spread over the interleaved lanes [16 part, 16 part + 16): lane i takes
// that of pixel (16 part + i) / 3.
template <int part>
ORX_AVX512 inline __m512 spread16(__m512 perPixel) {
  alignas(64) int pixel[16];
  for (int i = 0; i < 16; ++i) pixel[i] = (16 * part + i) / 3;
  return _mm512_permutexvar_ps(_mm512_load_si512(pixel), perPixel);
}

// The same for a value per pixel held as doubles (pixels 0-7 in `low`, 8-15 in `high`): the
// eight lanes [8 eighth, 8 eighth + 8) of the 48.
template <int eighth>
ORX_AVX512 inline __m512d spreadDoubles16(__m512d low, __m512d high) {
  alignas(64) long long pixel[8];
  for (int i = 0; i < 8; ++i) pixel[i] = (8 * eighth + i) / 3;
  return _mm512_permutex2var_pd(low, _mm512_load_si512(pixel), high);
}

ORX_AVX512 inline void loadFloatRgb16(const float* pixels, __m512& r, __m512& g, __m512& b) {
  const __m512 a = _mm512_loadu_ps(pixels);
  const __m512 m = _mm512_loadu_ps(pixels + 16);
  const __m512 c = _mm512_loadu_ps(pixels + 32);
  r = plane16<0>(a, m, c);
  g = plane16<1>(a, m, c);
  b = plane16<2>(a, m, c);
}

// Rounded to nearest even, as the half constructor does.
ORX_AVX512 inline void storeHalfRgb16(void* pixels, __m512 r, __m512 g, __m512 b) {
  __m256i* p = static_cast<__m256i*>(pixels);
  _mm256_storeu_si256(p, _mm512_cvtps_ph(interleaved16<0>(r, g, b), _MM_FROUND_TO_NEAREST_INT));
  _mm256_storeu_si256(p + 1,
                      _mm512_cvtps_ph(interleaved16<1>(r, g, b), _MM_FROUND_TO_NEAREST_INT));
  _mm256_storeu_si256(p + 2,
                      _mm512_cvtps_ph(interleaved16<2>(r, g, b), _MM_FROUND_TO_NEAREST_INT));
}

ORX_AVX512 inline void storeFloatRgb16(float* pixels, __m512 r, __m512 g, __m512 b) {
  _mm512_storeu_ps(pixels, interleaved16<0>(r, g, b));
  _mm512_storeu_ps(pixels + 16, interleaved16<1>(r, g, b));
  _mm512_storeu_ps(pixels + 32, interleaved16<2>(r, g, b));
}

// Sixteen floats as two halves of eight doubles, and back.
ORX_AVX512 inline __m512d lowDoubles16(__m512 v) {
  return _mm512_cvtps_pd(_mm512_castps512_ps256(v));
}
ORX_AVX512 inline __m512d highDoubles16(__m512 v) {
  return _mm512_cvtps_pd(_mm512_extractf32x8_ps(v, 1));
}
ORX_AVX512 inline __m512 toFloats16(__m512d low, __m512d high) {
  return _mm512_insertf32x8(_mm512_castps256_ps512(_mm512_cvtpd_ps(low)), _mm512_cvtpd_ps(high),
                            1);
}

// float(double(v) + d), lane by lane.
ORX_AVX512 inline __m512 addInDouble16(__m512 v, __m512d d) {
  return toFloats16(_mm512_add_pd(lowDoubles16(v), d), _mm512_add_pd(highDoubles16(v), d));
}

// luminance8 for sixteen pixels.
ORX_AVX512 inline __m512 luminance16(__m512 rr, __m512 g, __m512 bb, float colorContrast) {
  const __m512 m = _mm512_max_ps(rr, _mm512_max_ps(bb, g));
  __m512 a = _mm512_add_ps(_mm512_mul_ps(g, _mm512_set1_ps(0.3334f)),
                           _mm512_mul_ps(rr, _mm512_set1_ps(0.3333f)));
  a = _mm512_add_ps(a, _mm512_mul_ps(bb, _mm512_set1_ps(0.3333f)));
  a = _mm512_mul_ps(a, _mm512_set1_ps(colorContrast));
  const __m512d k = _mm512_set1_pd(10.0 - double(colorContrast));
  const __m512d ten = _mm512_set1_pd(10.0);
  const __m512d lo =
      _mm512_div_pd(_mm512_add_pd(lowDoubles16(a), _mm512_mul_pd(k, lowDoubles16(m))), ten);
  const __m512d hi =
      _mm512_div_pd(_mm512_add_pd(highDoubles16(a), _mm512_mul_pd(k, highDoubles16(m))), ten);
  return toFloats16(lo, hi);
}

}  // namespace pixelVectors

#endif

}  // namespace orx
