#include "engine/tonemap/postProcess.h"

#include "engine/render/levelAreas.h"
#include "engine/render/pixelVectors.h"
#include "engine/tonemap/luminance.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

namespace orx {

CellLookup::CellLookup(const TH1D& table)
    : cells(table.GetArray()),
      n(table.GetNbinsX()),
      low(table.GetXaxis()->GetXmin()),
      high(table.GetXaxis()->GetXmax()) {}

namespace {

inline void store(FloatRgb& to, float r, float g, float b) { to = FloatRgb(r, g, b); }

inline half limited(float v) { return half(v < halfMax ? v : halfMax); }

inline void store(HalfRgb& to, float r, float g, float b) {
  to = HalfRgb(limited(r), limited(g), limited(b));
}

// What every pixel of a level shares.
struct Constants {
  double S, mappedMin, span;
  CellLookup curve;
  std::vector<double> toneOfCell;  // top + tone table of each mapping-curve cell
  float cc;
  double saturation;
  WhiteBalance wb;
};

// The mapping curve's cell of one tone-mapped value. A flat measured window has no span to
// rescale by: it takes the middle of [-S, 0].
inline int curveCell(const Constants& k, float m) {
  const double u = k.span == 0.0 ? -0.5 * k.S : ((double(m) - k.mappedMin) / k.span) * k.S - k.S;
  return k.curve.cellOf(u);
}

template <class Out>
void postProcessPixel(const Constants& k, const FloatRgb& in, float m, Out& out) {
  const double d = k.toneOfCell[std::size_t(curveCell(k, m))];
  const float r = float(in[0] + k.wb.red);
  const float g = in[1];
  const float b = float(in[2] + k.wb.blue);
  const float l = luminanceOf(in[0], g, in[2], k.wb.red, k.wb.blue, k.cc);
  store(out, float(k.saturation * double(r - l) + d), float(k.saturation * double(g - l) + d),
        float(k.saturation * double(b - l) + d));
}

#ifdef ORX_PIXEL_VECTORS
// postProcessPixel for the leading pixels of a row whose count is a multiple of eight;
// returns that count.
template <class Out>
ORX_AVX2 int postProcessRowVector(const Constants& k, const FloatRgb* in, const float* m,
                                  Out* out, int width) {
  using namespace pixelVectors;
  const int end = width & ~7;
  const CellLookup& curve = k.curve;
  const __m256d S = _mm256_set1_pd(k.S);
  const __m256d mappedMin = _mm256_set1_pd(k.mappedMin);
  const __m256d span = _mm256_set1_pd(k.span);
  const __m256d low = _mm256_set1_pd(curve.lower());
  const __m256d high = _mm256_set1_pd(curve.upper());
  const __m256d axisWidth = _mm256_set1_pd(curve.upper() - curve.lower());
  const __m256d bins = _mm256_set1_pd(double(curve.bins()));
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d zero = _mm256_setzero_pd();
  const __m256d overflow = _mm256_set1_pd(double(curve.bins() + 1));
  const __m256d saturation = _mm256_set1_pd(k.saturation);
  const __m256d red = _mm256_set1_pd(k.wb.red);
  const __m256d blue = _mm256_set1_pd(k.wb.blue);
  for (int x = 0; x < end; x += 8) {
    const __m256 mv = _mm256_loadu_ps(m + x);
    __m256d d[2];
#pragma GCC unroll 2
    for (int h = 0; h < 2; ++h) {
      const __m256d u =
          k.span == 0.0
              ? _mm256_set1_pd(-0.5 * k.S)
              : _mm256_sub_pd(
                    _mm256_mul_pd(
                        _mm256_div_pd(
                            _mm256_sub_pd(h == 0 ? lowDoubles(mv) : highDoubles(mv), mappedMin),
                            span),
                        S),
                    S);
      // CellLookup::cellOf: 1 + int(n (u - low) / (high - low)) up to n inside the axis.
      const __m256d q = _mm256_div_pd(_mm256_mul_pd(bins, _mm256_sub_pd(u, low)), axisWidth);
      __m256d cell = _mm256_min_pd(
          _mm256_add_pd(one, _mm256_round_pd(_mm256_max_pd(q, zero), _MM_FROUND_TO_ZERO)), bins);
      cell = _mm256_blendv_pd(cell, zero, _mm256_cmp_pd(u, low, _CMP_LT_OQ));
      cell = _mm256_blendv_pd(cell, overflow, _mm256_cmp_pd(u, high, _CMP_NLT_UQ));
      alignas(16) int index[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm256_cvttpd_epi32(cell));
      const double* tone = k.toneOfCell.data();
      d[h] = _mm256_setr_pd(tone[index[0]], tone[index[1]], tone[index[2]], tone[index[3]]);
    }
    __m256 r, g, b;
    loadFloatRgb(&in[x][0], r, g, b);
    r = addInDouble(r, red);
    b = addInDouble(b, blue);
    const __m256 l = luminance8(r, g, b, k.cc);
    __m256 c[3] = {_mm256_sub_ps(r, l), _mm256_sub_ps(g, l), _mm256_sub_ps(b, l)};
#pragma GCC unroll 3
    for (__m256& v : c)
      v = toFloats(_mm256_add_pd(_mm256_mul_pd(saturation, lowDoubles(v)), d[0]),
                   _mm256_add_pd(_mm256_mul_pd(saturation, highDoubles(v)), d[1]));
    if constexpr (std::is_same_v<Out, HalfRgb>) {
      // limited(): MINPS keeps its second operand for NaN, as the portable test does.
      const __m256 top = _mm256_set1_ps(halfMax);
      storeHalfRgb(&out[x][0], _mm256_min_ps(c[0], top), _mm256_min_ps(c[1], top),
                   _mm256_min_ps(c[2], top));
    } else {
      storeFloatRgb(&out[x][0], c[0], c[1], c[2]);
    }
  }
  return end;
}
#endif

template <class Out>
void postProcessLevel(const MappingSettings& panel, const PyramidPreviewImage<FloatRgb>& hdr,
                      const WhiteBalance& wb, const PyramidPreviewImage<float>& toneMapped,
                      PyramidPreviewImage<Out>& output) {
  vigra_precondition(panel.tables.mappingCurveTable && panel.toneLut,
                     "postProcess(): the operator panel has no mapping curve or tone table");
  hdr.upperLeft();
  toneMapped.upperLeft();
  output.upperLeft();
  const PreviewState& state = PreviewState::instance();
  const float top = std::log(halfMaximum) / std::log(2.0f);
  const CellLookup lut(*panel.toneLut);
  Constants k{double(state.evHigh2) - double(state.evLow2),
              panel.tables.mappedMin,
              panel.tables.mappedMax - panel.tables.mappedMin,
              CellLookup(*panel.tables.mappingCurveTable),
              {},
              float(panel.colorContrast),
              panel.saturation,
              wb};
  // The mapping curve's value is a step function of the pixel: both lookups happen once per
  // curve cell.
  k.toneOfCell.resize(std::size_t(k.curve.cellCount()));
  for (int c = 0; c < k.curve.cellCount(); ++c)
    k.toneOfCell[std::size_t(c)] = top + lut(k.curve.cell(c));

  const BufferRect a = windowArea(hdr);
  const BufferRect t = windowArea(toneMapped);
  const BufferRect o = windowArea(output);
  const int w = std::min({a.width(), t.width(), o.width()});
  const int h = std::min({a.height(), t.height(), o.height()});
#ifdef ORX_PIXEL_VECTORS
  const bool vectors = pixelVectorsUsable();
#endif
  for (int y = 0; y < h; ++y) {
    const FloatRgb* in = hdr.rowBegin(a.y0 + y) + a.x0;
    const float* m = toneMapped.rowBegin(t.y0 + y) + t.x0;
    Out* out = output.rowBegin(o.y0 + y) + o.x0;
    int x = 0;
#ifdef ORX_PIXEL_VECTORS
    if (vectors) x = postProcessRowVector(k, in, m, out, w);
#endif
    for (; x < w; ++x) postProcessPixel(k, in[x], m[x], out[x]);
  }
}

}  // namespace

void postProcess(const MappingSettings& panel, const PyramidPreviewImage<FloatRgb>& hdr,
                 const WhiteBalance& whiteBalance, const PyramidPreviewImage<float>& toneMapped,
                 PyramidPreviewImage<FloatRgb>& output) {
  postProcessLevel(panel, hdr, whiteBalance, toneMapped, output);
}

void postProcess(const MappingSettings& panel, const PyramidPreviewImage<FloatRgb>& hdr,
                 const WhiteBalance& whiteBalance, const PyramidPreviewImage<float>& toneMapped,
                 PyramidPreviewImage<HalfRgb>& output) {
  postProcessLevel(panel, hdr, whiteBalance, toneMapped, output);
}

}  // namespace orx
