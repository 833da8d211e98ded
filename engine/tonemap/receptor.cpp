/*
 * Maps log2 luminance through the Receptor curve. ReceptorParameters turns the panel's compression
 * and brightness and the scene's log mean and maximum into constants and evaluates the exact
 * curve. ReceptorTable samples that curve once into Catmull-Rom cubics, so each pixel costs one
 * cell read and a few multiply-adds, and any value off the table goes back to the exact curve.
 * Rows are mapped eight pixels at a time, then four at a time where the processor allows, and the
 * rest one by one. receptorTableFor keeps one table per thread, and mapReceptor runs it over the
 * base levels' window.
 */
#include "engine/tonemap/receptor.h"

#include "engine/render/levelAreas.h"
#include "base/pixelVectors.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace orx {

// Compression 0 gives bias ln 1 / ln 0.5 = 0, so the log base stays 8 + 2 = 10 for every pixel;
// compression 10 gives ln 0.7 / ln 0.5, about 0.51. lmax is the maximum relative to the mean, so
// lw / lmax reaches 1 at the scene's brightest pixel.
ReceptorParameters::ReceptorParameters(double compression, double brightness, double logMean,
                                       double logMax)
    : bias(std::log(1.0 - 0.03 * compression) / std::log(0.5)),
      p(float(brightness * 0.05 + 0.5)),
      avg(std::pow(2.0, logMean)),
      lmax(std::pow(2.0, logMax) / avg),
      q(std::log10(lmax + 1.0)) {}

// Linear luminance is (2^v)^p over the mean; ln(lw + 1) / ln(base) is log of lw + 1 in the
// adaptive base, divided by q. At lw = lmax the base is 10, so n / d equals q, r = 1 and the
// result is log2 1 = 0.
float ReceptorParameters::map(float v) const {
  const float t = std::pow(std::exp2(v), p);
  const float lw = float(t / avg);
  const double n = std::log(lw + 1.0);
  const double d = std::log(std::pow(lw / lmax, bias) * 8.0 + 2.0);
  const double r = n / d / q;
  // Dividing by ln 2 turns the natural log into log2, matching the log2 input.
  return std::log(float(r)) / 0.6931472f;
}

// count = 64 * 128 + 4 = 8196 samples; y[k] lies at v = low + (k - 1) / steps, so y[0] sits one
// step below low and the last samples run past 32, giving each cell the outer neighbour on both
// sides. The 8193 cells each use y[i] .. y[i + 3].
ReceptorTable::ReceptorTable(const ReceptorParameters& parameters) : exact(parameters) {
  const int count = int((-2.0 * low) * steps) + 4;
  std::vector<double> y(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) y[std::size_t(k)] = exact.map(float(low + (k - 1) / steps));
  cells.resize(std::size_t(count - 3));
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // b and c are central-difference slopes at the cell's two ends, measured per step, so f in [0,
    // 1) spans the cell directly.
    const double a = y[i + 1], b = 0.5 * (y[i + 2] - y[i]), c = 0.5 * (y[i + 3] - y[i + 1]);
    const double d = y[i + 2] - a;
    cells[i] = {a, b, 3.0 * d - 2.0 * b - c, b + c - 2.0 * d};
  }
}

namespace {

#ifdef ORX_PIXEL_VECTORS
// ReceptorTable::operator() for the leading pixels of a row whose count is a multiple of
// four; values outside the table take map() one by one. Returns that count.
ORX_AVX2 int mapRowVector(const ReceptorParameters& exact,
                          const std::vector<ReceptorTable::Cubic>& cells, const float* in,
                          float* out, int width) {
  using namespace pixelVectors;
  // Width 10 gives end 8; the caller maps the other pixels.
  const int end = width & ~3;
  const __m256d low = _mm256_set1_pd(ReceptorTable::low);
  const __m256d steps = _mm256_set1_pd(ReceptorTable::steps);
  const __m256d first = _mm256_set1_pd(1.0);
  const __m256d limit = _mm256_set1_pd(double(cells.size()));
  static_assert(sizeof(ReceptorTable::Cubic) == 4 * sizeof(double), "one cubic is four doubles");
  const double* coefficients = &cells[0].a;
  for (int x = 0; x < end; x += 4) {
    const __m256d t =
        _mm256_mul_pd(_mm256_sub_pd(_mm256_cvtps_pd(_mm_loadu_ps(in + x)), low), steps);
    // Ordered comparisons are false for NaN, so NaN lanes count as outside, like t below 1 or at
    // cells.size() and above, and get map() as in operator().
    const __m256d inside =
        _mm256_and_pd(_mm256_cmp_pd(t, first, _CMP_GE_OQ), _mm256_cmp_pd(t, limit, _CMP_LT_OQ));
    // Lanes outside read cell 0 and are replaced below.
    const __m256d whole = _mm256_and_pd(_mm256_round_pd(t, _MM_FROUND_TO_ZERO), inside);
    // Inside lanes have t of at least 1, so truncation is the floor and picks the same cell as
    // operator().
    const __m128i i = _mm256_cvttpd_epi32(whole);
    const __m256d f = _mm256_sub_pd(t, whole);
    // One load of a pixel's four coefficients, then a transpose (cheaper than four gathers).
    alignas(16) int cell[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(cell), i);
    const __m256d p0 = _mm256_loadu_pd(coefficients + 4 * cell[0]);
    const __m256d p1 = _mm256_loadu_pd(coefficients + 4 * cell[1]);
    const __m256d p2 = _mm256_loadu_pd(coefficients + 4 * cell[2]);
    const __m256d p3 = _mm256_loadu_pd(coefficients + 4 * cell[3]);
    // Each p holds one pixel's a, b, e3, e4; the unpacks pair pixels 0,1 and 2,3 per 128-bit half,
    // then the low halves give a and b and the high halves e3 and e4 for all four pixels.
    const __m256d l01 = _mm256_unpacklo_pd(p0, p1), h01 = _mm256_unpackhi_pd(p0, p1);
    const __m256d l23 = _mm256_unpacklo_pd(p2, p3), h23 = _mm256_unpackhi_pd(p2, p3);
    const __m256d a = _mm256_permute2f128_pd(l01, l23, 0x20);
    const __m256d b = _mm256_permute2f128_pd(h01, h23, 0x20);
    const __m256d e3 = _mm256_permute2f128_pd(l01, l23, 0x31);
    const __m256d e4 = _mm256_permute2f128_pd(h01, h23, 0x31);
    // The same Horner form as operator(), in doubles, narrowed to float on store.
    const __m256d inner = _mm256_add_pd(e3, _mm256_mul_pd(f, e4));
    const __m256d r =
        _mm256_add_pd(a, _mm256_mul_pd(f, _mm256_add_pd(b, _mm256_mul_pd(f, inner))));
    _mm_storeu_ps(out + x, _mm256_cvtpd_ps(r));
    // movemask sets one bit per inside lane; inverting and keeping four bits leaves the lanes to
    // redo with map().
    const int outside = ~_mm256_movemask_pd(inside) & 0xF;
    if (outside)
      for (int k = 0; k < 4; ++k)
        if (outside & (1 << k)) out[x + k] = exact.map(in[x + k]);
  }
  return end;
}

ORX_WIDE_FORMS_BEGIN
// The four coefficients of two pixels' cells in one register.
ORX_AVX512 ORX_INLINE __m512d coefficientPair(const double* coefficients, int a, int b) {
  // Cell a's coefficients fill the low 256 bits and cell b's the high 256 bits.
  return _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_loadu_pd(coefficients + 4 * a)),
                            _mm256_loadu_pd(coefficients + 4 * b), 1);
}

// mapRowVector eight pixels at a time.
ORX_AVX512 int mapRowWide(const ReceptorParameters& exact,
                          const std::vector<ReceptorTable::Cubic>& cells, const float* in,
                          float* out, int width) {
  const int end = width & ~7;
  const __m512d low = _mm512_set1_pd(ReceptorTable::low);
  const __m512d steps = _mm512_set1_pd(ReceptorTable::steps);
  const __m512d first = _mm512_set1_pd(1.0);
  const __m512d limit = _mm512_set1_pd(double(cells.size()));
  const double* coefficients = &cells[0].a;
  for (int x = 0; x < end; x += 8) {
    const __m512d t =
        _mm512_mul_pd(_mm512_sub_pd(_mm512_cvtps_pd(_mm256_loadu_ps(in + x)), low), steps);
    const __mmask8 inside =
        _mm512_cmp_pd_mask(t, first, _CMP_GE_OQ) & _mm512_cmp_pd_mask(t, limit, _CMP_LT_OQ);
    // Lanes outside read cell 0 and are replaced below.
    const __m512d whole =
        _mm512_maskz_mov_pd(inside, _mm512_roundscale_pd(t, _MM_FROUND_TO_ZERO));
    const __m512d f = _mm512_sub_pd(t, whole);
    // One load of a pixel's four coefficients, then a transpose (cheaper than four gathers).
    alignas(32) int cell[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(cell), _mm512_cvttpd_epi32(whole));
    const __m512d p01 = coefficientPair(coefficients, cell[0], cell[1]);
    const __m512d p23 = coefficientPair(coefficients, cell[2], cell[3]);
    const __m512d p45 = coefficientPair(coefficients, cell[4], cell[5]);
    const __m512d p67 = coefficientPair(coefficients, cell[6], cell[7]);
    // Indices 0 to 7 read p01 and 8 to 15 read p23: firstTwo collects a then b of four pixels,
    // lastTwo e3 then e4, and lowHalves and highHalves then join pixels 0 to 3 with 4 to 7.
    const __m512i firstTwo = _mm512_setr_epi64(0, 4, 8, 12, 1, 5, 9, 13);
    const __m512i lastTwo = _mm512_setr_epi64(2, 6, 10, 14, 3, 7, 11, 15);
    const __m512d ab03 = _mm512_permutex2var_pd(p01, firstTwo, p23);  // a0-a3 b0-b3
    const __m512d cd03 = _mm512_permutex2var_pd(p01, lastTwo, p23);
    const __m512d ab47 = _mm512_permutex2var_pd(p45, firstTwo, p67);
    const __m512d cd47 = _mm512_permutex2var_pd(p45, lastTwo, p67);
    const __m512i lowHalves = _mm512_setr_epi64(0, 1, 2, 3, 8, 9, 10, 11);
    const __m512i highHalves = _mm512_setr_epi64(4, 5, 6, 7, 12, 13, 14, 15);
    const __m512d a = _mm512_permutex2var_pd(ab03, lowHalves, ab47);
    const __m512d b = _mm512_permutex2var_pd(ab03, highHalves, ab47);
    const __m512d e3 = _mm512_permutex2var_pd(cd03, lowHalves, cd47);
    const __m512d e4 = _mm512_permutex2var_pd(cd03, highHalves, cd47);
    const __m512d inner = _mm512_add_pd(e3, _mm512_mul_pd(f, e4));
    const __m512d r =
        _mm512_add_pd(a, _mm512_mul_pd(f, _mm512_add_pd(b, _mm512_mul_pd(f, inner))));
    _mm256_storeu_ps(out + x, _mm512_cvtpd_ps(r));
    // The comparison mask already has one bit per inside lane.
    const int outside = ~inside & 0xFF;
    if (outside)
      for (int k = 0; k < 8; ++k)
        if (outside & (1 << k)) out[x + k] = exact.map(in[x + k]);
  }
  return end;
}
ORX_WIDE_FORMS_END
#endif

}  // namespace

// Width 23 with both widths usable: the wide pass covers 16 pixels, the four-wide pass 4 of the
// remaining 7, and the loop the last 3.
void ReceptorTable::mapRow(const float* in, float* out, int width) const {
  int x = 0;
#ifdef ORX_PIXEL_VECTORS
  if (widePixelVectorsUsable()) x = mapRowWide(exact, cells, in, out, width);
  if (pixelVectorsUsable()) x += mapRowVector(exact, cells, in + x, out + x, width - x);
#endif
  for (; x < width; ++x) out[x] = (*this)(in[x]);
}

const ReceptorTable& receptorTableFor(const MappingSettings& panel, const SceneState& scene) {
  const ReceptorParameters parameters(panel.compression, panel.brightness, scene.logMean,
                                      scene.logMax);
  // Rebuilt only when the parameters compare unequal; the returned reference stays valid until the
  // same thread asks for other parameters, which replaces the table.
  thread_local std::unique_ptr<ReceptorTable> table;
  if (!table || !(table->parameters() == parameters))
    table = std::make_unique<ReceptorTable>(parameters);
  return *table;
}

template <class FloatLevel>
void mapReceptor(const MappingSettings& panel, const SceneState& scene,
                 std::vector<FloatLevel>& luminance,
                 std::vector<FloatLevel>& toneMapped) {
  auto [from, to] =
      baseLevels(luminance, toneMapped, "mapReceptor(): both pyramids need a base level");
  const ReceptorTable& map = receptorTableFor(panel, scene);
  // The lambda maps w values from in to out through the one table fetched above, so no pixel
  // rebuilds it.
  forWindowRows(*from, *to, [&](const float* in, float* out, int w) { map.mapRow(in, out, w); });
}

// Instantiated for both owned preview images and views of them.
template void mapReceptor(const MappingSettings&, const SceneState&,
                          std::vector<PyramidPreviewImage<float>>&,
                          std::vector<PyramidPreviewImage<float>>&);
template void mapReceptor(const MappingSettings&, const SceneState&,
                          std::vector<PyramidPreviewImageView<float>>&,
                          std::vector<PyramidPreviewImageView<float>>&);

}  // namespace orx
