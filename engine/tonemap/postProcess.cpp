#include "engine/tonemap/postProcess.h"

#include "engine/render/levelAreas.h"
#include "base/pixelVectors.h"
#include "engine/tonemap/luminance.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

namespace orx {

CellLookup::CellLookup(const CellTable& table)
    : cells(table.cells.data()), n(table.bins()), low(table.lower), high(table.upper) {}

namespace {

inline void store(FloatRgb& to, float r, float g, float b) { to = FloatRgb(r, g, b); }

inline half limited(float v) { return half(v < halfMax ? v : halfMax); }

inline void store(HalfRgb& to, float r, float g, float b) {
  to = HalfRgb(limited(r), limited(g), limited(b));
}

// The tone (top + tone LUT value) of every mapping-curve cell, and where the cell rises
// with the tone-mapped value, the smallest value of each cell: with those the vector loop
// finds a pixel's cell from a float estimate and two comparisons instead of the divisions
// of the axis rule. Each thread keeps the last set it built, recognised by everything it
// was built from, since the tiles of a pass (and the passes until the tables change) share it.
struct ToneCells {
  double S, mappedMin, span;
  std::vector<double> curveCells, lutCells;
  double curveLow, curveHigh, lutLow, lutHigh;
  std::vector<double> tone;
  // first[c]: the smallest float whose cell is c or more; first[0] = -inf and a last entry
  // +inf, so that [first[c], first[c + 1]) holds exactly the values of cell c. Empty when
  // the cell does not rise with the value (a flat or inverted measured window).
  std::vector<float> first;
  float estimateFrom, estimateScale, estimateOffset;  // cell ~ (m - from) * scale + offset
};

// The mapping curve's cell of a tone-mapped value. A flat measured window has no span to
// rescale by: it takes the middle of [-S, 0].
inline int curveCell(double S, double mappedMin, double span, const CellLookup& curve, float m) {
  const double u = span == 0.0 ? -0.5 * S : ((double(m) - mappedMin) / span) * S - S;
  return curve.cellOf(u);
}

bool sameCells(const std::vector<double>& kept, const CellTable& table) {
  return kept.size() == table.cells.size() &&
         std::memcmp(kept.data(), table.cells.data(), kept.size() * sizeof(double)) == 0;
}

// Floats in their numeric order as integers (both zeros 0), and back.
std::int64_t orderOf(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const std::int64_t magnitude = bits & 0x7FFFFFFFu;
  return bits >> 31 ? -magnitude : magnitude;
}
float floatOfOrder(std::int64_t k) {
  const std::uint32_t bits = k < 0 ? 0x80000000u | std::uint32_t(-k) : std::uint32_t(k);
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// The smallest float of order >= `floor` whose cell is `c` or more, searched outward from
// `guess`; cellAt must not fall as the value rises, and +inf must reach c.
template <class CellAt>
float firstOfCell(const CellAt& cellAt, int c, std::int64_t floor, float guess) {
  const std::int64_t top = orderOf(std::numeric_limits<float>::infinity());
  std::int64_t hi = std::clamp(orderOf(guess), floor, top);
  std::int64_t lo = floor;  // cellAt(lo) < c once the bracket is found, or lo == floor
  if (cellAt(floatOfOrder(hi)) >= c) {
    for (std::int64_t step = 1;; step *= 2) {  // down until a value below the cell
      const std::int64_t next = std::max(hi - step, floor);
      if (next == hi || cellAt(floatOfOrder(next)) < c) {
        lo = next;
        break;
      }
      hi = next;
    }
    if (lo == hi) return floatOfOrder(hi);  // floor itself is in the cell
  } else {
    for (std::int64_t step = 1;; step *= 2) {  // up until a value inside the cell
      lo = hi;
      hi = std::min(hi + step, top);
      if (cellAt(floatOfOrder(hi)) >= c) break;
    }
  }
  while (hi - lo > 1) {  // cellAt(lo) < c <= cellAt(hi)
    const std::int64_t mid = lo + (hi - lo) / 2;
    (cellAt(floatOfOrder(mid)) >= c ? hi : lo) = mid;
  }
  return floatOfOrder(hi);
}

void findFirstValues(ToneCells& t, const CellLookup& curve) {
  t.first.clear();
  const int n = curve.bins();
  const double axis = t.curveHigh - t.curveLow;
  if (!(t.S > 0.0 && t.span > 0.0 && axis > 0.0) || !std::isfinite(t.S * t.span * axis) ||
      !std::isfinite(t.mappedMin))
    return;
  // q = 1 + n (u - low) / (high - low) with u = (m - mappedMin) / span * S - S.
  t.estimateFrom = float(t.mappedMin);
  t.estimateScale = float(n * t.S / (t.span * axis));
  t.estimateOffset = float(1.0 + n * (-t.S - t.curveLow) / axis);
  const auto cellAt = [&](float m) { return curveCell(t.S, t.mappedMin, t.span, curve, m); };
  t.first.resize(std::size_t(n) + 3);
  t.first[0] = -std::numeric_limits<float>::infinity();
  for (int c = 1; c <= n + 1; ++c) {
    const float guess = t.estimateFrom + (float(c) - t.estimateOffset) / t.estimateScale;
    t.first[std::size_t(c)] =
        firstOfCell(cellAt, c, orderOf(t.first[std::size_t(c) - 1]), guess);
  }
  t.first[std::size_t(n) + 2] = std::numeric_limits<float>::infinity();
}

const ToneCells& toneCellsFor(double S, const MappingTables& tables, const CellTable& toneLut) {
  thread_local std::unique_ptr<ToneCells> kept;
  const CellTable& curveTable = *tables.mappingCurveTable;
  const CellLookup curve(curveTable);
  const CellLookup lut(toneLut);
  const double span = tables.mappedMax - tables.mappedMin;
  if (kept && kept->S == S && kept->mappedMin == tables.mappedMin && kept->span == span &&
      kept->curveLow == curve.lower() && kept->curveHigh == curve.upper() &&
      kept->lutLow == lut.lower() && kept->lutHigh == lut.upper() &&
      sameCells(kept->curveCells, curveTable) && sameCells(kept->lutCells, toneLut))
    return *kept;
  auto t = std::make_unique<ToneCells>();
  t->S = S;
  t->mappedMin = tables.mappedMin;
  t->span = span;
  t->curveCells = curveTable.cells;
  t->lutCells = toneLut.cells;
  t->curveLow = curve.lower();
  t->curveHigh = curve.upper();
  t->lutLow = lut.lower();
  t->lutHigh = lut.upper();
  // The mapping curve's value is a step function of the pixel: both lookups happen once per
  // curve cell.
  const float top = std::log(halfMaximum) / std::log(2.0f);
  t->tone.resize(std::size_t(curve.cellCount()));
  for (int c = 0; c < curve.cellCount(); ++c) t->tone[std::size_t(c)] = top + lut(curve.cell(c));
  findFirstValues(*t, curve);
  kept = std::move(t);
  return *kept;
}

// What every pixel of a level shares.
struct Constants {
  double S, mappedMin, span;
  CellLookup curve;
  const ToneCells& cells;
  float cc;
  double saturation;
  WhiteBalance wb;
};

// The constants of the panel's tables and the scene's EV span.
Constants constantsOf(const MappingSettings& panel, const SceneState& scene,
                      const WhiteBalance& wb) {
  vigra_precondition(panel.tables.mappingCurveTable && panel.toneLut,
                     "postProcess(): the operator panel has no mapping curve or tone table");
  const double S = double(scene.evHigh2) - double(scene.evLow2);
  return {S,
          panel.tables.mappedMin,
          panel.tables.mappedMax - panel.tables.mappedMin,
          CellLookup(*panel.tables.mappingCurveTable),
          toneCellsFor(S, panel.tables, *panel.toneLut),
          float(panel.colorContrast),
          panel.saturation,
          wb};
}

inline int curveCell(const Constants& k, float m) {
  return curveCell(k.S, k.mappedMin, k.span, k.curve, m);
}

// `luminance`: the pixel's luminance when the caller has it, else null.
template <class Out>
void postProcessPixel(const Constants& k, const FloatRgb& in, float m, const float* luminance,
                      Out& out) {
  const double d = k.cells.tone[std::size_t(curveCell(k, m))];
  const float r = float(in[0] + k.wb.red);
  const float g = in[1];
  const float b = float(in[2] + k.wb.blue);
  const float l =
      luminance ? *luminance : luminanceOf(in[0], g, in[2], k.wb.red, k.wb.blue, k.cc);
  store(out, float(k.saturation * double(r - l) + d), float(k.saturation * double(g - l) + d),
        float(k.saturation * double(b - l) + d));
}

#ifdef ORX_PIXEL_VECTORS
// The tones of eight tone-mapped values (pixels 0-3 in d[0], 4-7 in d[1]) by the axis rule,
// in double precision as curveCell computes them.
ORX_AVX2 ORX_INLINE void tonesByAxisRule(const Constants& k, __m256 mv, __m256d d[2]) {
  using namespace pixelVectors;
  const CellLookup& curve = k.curve;
  const __m256d S = _mm256_set1_pd(k.S);
  const __m256d low = _mm256_set1_pd(curve.lower());
  const __m256d high = _mm256_set1_pd(curve.upper());
  const __m256d zero = _mm256_setzero_pd();
  const __m256d bins = _mm256_set1_pd(double(curve.bins()));
#pragma GCC unroll 2
  for (int h = 0; h < 2; ++h) {
    const __m256d u =
        k.span == 0.0
            ? _mm256_set1_pd(-0.5 * k.S)
            : _mm256_sub_pd(
                  _mm256_mul_pd(
                      _mm256_div_pd(_mm256_sub_pd(h == 0 ? lowDoubles(mv) : highDoubles(mv),
                                                  _mm256_set1_pd(k.mappedMin)),
                                    _mm256_set1_pd(k.span)),
                      S),
                  S);
    // CellLookup::cellOf: 1 + int(n (u - low) / (high - low)) up to n inside the axis.
    const __m256d q = _mm256_div_pd(_mm256_mul_pd(bins, _mm256_sub_pd(u, low)),
                                    _mm256_set1_pd(curve.upper() - curve.lower()));
    __m256d cell = _mm256_min_pd(
        _mm256_add_pd(_mm256_set1_pd(1.0),
                      _mm256_round_pd(_mm256_max_pd(q, zero), _MM_FROUND_TO_ZERO)),
        bins);
    cell = _mm256_blendv_pd(cell, zero, _mm256_cmp_pd(u, low, _CMP_LT_OQ));
    cell = _mm256_blendv_pd(cell, _mm256_set1_pd(double(curve.bins() + 1)),
                            _mm256_cmp_pd(u, high, _CMP_NLT_UQ));
    alignas(16) int index[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm256_cvttpd_epi32(cell));
    const double* tone = k.cells.tone.data();
    d[h] = _mm256_setr_pd(tone[index[0]], tone[index[1]], tone[index[2]], tone[index[3]]);
  }
}

// The same from the cells' first values: a float estimate of each cell, kept where the
// value lies in [first[cell], first[cell + 1]), which holds the values of that cell and no
// other; elsewhere (a value near a cell edge, NaN, infinity) curveCell decides.
ORX_AVX2 ORX_INLINE void tonesByFirstValues(const Constants& k, const float* m, __m256d d[2]) {
  using namespace pixelVectors;
  const ToneCells& t = k.cells;
  const __m256 mv = _mm256_loadu_ps(m);
  const __m256 q = _mm256_add_ps(
      _mm256_mul_ps(_mm256_sub_ps(mv, _mm256_set1_ps(t.estimateFrom)),
                    _mm256_set1_ps(t.estimateScale)),
      _mm256_set1_ps(t.estimateOffset));
  // MAXPS keeps its second operand for NaN: a NaN estimate becomes cell 0.
  const __m256 clamped = _mm256_min_ps(_mm256_max_ps(q, _mm256_setzero_ps()),
                                       _mm256_set1_ps(float(k.curve.bins() + 1)));
  const __m256i cell = _mm256_cvttps_epi32(clamped);
  const __m256 from = gather8(t.first.data(), cell);
  const __m256 to = gather8(t.first.data() + 1, cell);
  const int inside = _mm256_movemask_ps(_mm256_and_ps(_mm256_cmp_ps(mv, from, _CMP_GE_OQ),
                                                      _mm256_cmp_ps(mv, to, _CMP_LT_OQ)));
  alignas(32) int index[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(index), cell);
  if (inside != 0xFF)
    for (int i = 0; i < 8; ++i)
      if (!(inside & (1 << i))) index[i] = curveCell(k, m[i]);
  const double* tone = t.tone.data();
  d[0] = _mm256_setr_pd(tone[index[0]], tone[index[1]], tone[index[2]], tone[index[3]]);
  d[1] = _mm256_setr_pd(tone[index[4]], tone[index[5]], tone[index[6]], tone[index[7]]);
}

// postProcessPixel for the leading pixels of a row whose count is a multiple of eight;
// returns that count. `luminance`: the row's luminance when the caller has it, else null.
template <class Out>
ORX_AVX2 int postProcessRowVector(const Constants& k, const FloatRgb* in, const float* m,
                                  const float* luminance, Out* out, int width) {
  using namespace pixelVectors;
  const int end = width & ~7;
  const bool byFirstValues = !k.cells.first.empty();
  const __m256d saturation = _mm256_set1_pd(k.saturation);
  const __m256d red = _mm256_set1_pd(k.wb.red);
  const __m256d blue = _mm256_set1_pd(k.wb.blue);
  for (int x = 0; x < end; x += 8) {
    __m256d d[2];
    if (byFirstValues)
      tonesByFirstValues(k, m + x, d);
    else
      tonesByAxisRule(k, _mm256_loadu_ps(m + x), d);
    __m256 r, g, b;
    loadFloatRgb(&in[x][0], r, g, b);
    r = addInDouble(r, red);
    b = addInDouble(b, blue);
    const __m256 l = luminance ? _mm256_loadu_ps(luminance + x) : luminance8(r, g, b, k.cc);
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

// postProcessRowVector sixteen pixels at a time, for tone cells found from their first
// values.
ORX_WIDE_FORMS_BEGIN
template <class Out>
ORX_AVX512 int postProcessRowWide(const Constants& k, const FloatRgb* in, const float* m,
                                  const float* luminance, Out* out, int width) {
  using namespace pixelVectors;
  const int end = width & ~15;
  const ToneCells& t = k.cells;
  const __m512d saturation = _mm512_set1_pd(k.saturation);
  const __m512d red = _mm512_set1_pd(k.wb.red);
  const __m512d blue = _mm512_set1_pd(k.wb.blue);
  for (int x = 0; x < end; x += 16) {
    // tonesByFirstValues.
    const __m512 mv = _mm512_loadu_ps(m + x);
    const __m512 q = _mm512_add_ps(
        _mm512_mul_ps(_mm512_sub_ps(mv, _mm512_set1_ps(t.estimateFrom)),
                      _mm512_set1_ps(t.estimateScale)),
        _mm512_set1_ps(t.estimateOffset));
    const __m512 clamped = _mm512_min_ps(_mm512_max_ps(q, _mm512_setzero_ps()),
                                         _mm512_set1_ps(float(k.curve.bins() + 1)));
    __m512i cell = _mm512_cvttps_epi32(clamped);
    const __m512 from = _mm512_i32gather_ps(cell, t.first.data(), 4);
    const __m512 to = _mm512_i32gather_ps(cell, t.first.data() + 1, 4);
    const __mmask16 inside =
        _mm512_cmp_ps_mask(mv, from, _CMP_GE_OQ) & _mm512_cmp_ps_mask(mv, to, _CMP_LT_OQ);
    if (inside != 0xFFFF) {
      alignas(64) int index[16];
      _mm512_store_si512(index, cell);
      for (int i = 0; i < 16; ++i)
        if (!(inside & (1 << i))) index[i] = curveCell(k, m[x + i]);
      cell = _mm512_load_si512(index);
    }
    const double* tone = t.tone.data();
    const __m512d d0 = _mm512_i32gather_pd(_mm512_castsi512_si256(cell), tone, 8);
    const __m512d d1 = _mm512_i32gather_pd(_mm512_extracti64x4_epi64(cell, 1), tone, 8);

    __m512 r, g, b;
    loadFloatRgb16(&in[x][0], r, g, b);
    r = addInDouble16(r, red);
    b = addInDouble16(b, blue);
    const __m512 l = luminance ? _mm512_loadu_ps(luminance + x) : luminance16(r, g, b, k.cc);
    __m512 c[3] = {_mm512_sub_ps(r, l), _mm512_sub_ps(g, l), _mm512_sub_ps(b, l)};
#pragma GCC unroll 3
    for (__m512& v : c)
      v = toFloats16(_mm512_add_pd(_mm512_mul_pd(saturation, lowDoubles16(v)), d0),
                     _mm512_add_pd(_mm512_mul_pd(saturation, highDoubles16(v)), d1));
    if constexpr (std::is_same_v<Out, HalfRgb>) {
      const __m512 top = _mm512_set1_ps(halfMax);
      storeHalfRgb16(&out[x][0], _mm512_min_ps(c[0], top), _mm512_min_ps(c[1], top),
                     _mm512_min_ps(c[2], top));
    } else {
      storeFloatRgb16(&out[x][0], c[0], c[1], c[2]);
    }
  }
  return end;
}
ORX_WIDE_FORMS_END
#endif

}  // namespace

struct PostProcessRows::Impl {
  Impl(const MappingSettings& panel, const SceneState& scene,
       const PyramidPreviewImage<FloatRgb>& hdr,
       const WhiteBalance& wb, const PyramidPreviewImage<float>& toneMapped,
       const LevelGeometry& output, const PyramidPreviewImage<float>* luminance);
  // The rows [first, first + count) of the windows.
  template <class Out>
  void run(PyramidPreviewImage<Out>& output, int first, int count) const;

  const PyramidPreviewImage<FloatRgb>& hdr;
  const PyramidPreviewImage<float>& toneMapped;
  const PyramidPreviewImage<float>* luminance;  // placed like hdr: the same window position
  Constants k;
  BufferRect a, t, o;  // the windows of hdr, toneMapped and the output
  int w, h;            // what they have in common
};

PostProcessRows::Impl::Impl(const MappingSettings& panel, const SceneState& scene,
                            const PyramidPreviewImage<FloatRgb>& hdr,
                            const WhiteBalance& wb, const PyramidPreviewImage<float>& toneMapped,
                            const LevelGeometry& output,
                            const PyramidPreviewImage<float>* luminance)
    : hdr(hdr),
      toneMapped(toneMapped),
      luminance(luminance),
      k(constantsOf(panel, scene, wb)),
      a(windowArea(hdr)),
      t(windowArea(toneMapped)),
      o(windowArea(output)),
      w(std::min({a.width(), t.width(), o.width()})),
      h(std::min({a.height(), t.height(), o.height()})) {
  hdr.upperLeft();
  toneMapped.upperLeft();
  if (luminance) luminance->upperLeft();
}

template <class Out>
void PostProcessRows::Impl::run(PyramidPreviewImage<Out>& output, int first, int count) const {
#ifdef ORX_PIXEL_VECTORS
  const bool vectors = pixelVectorsUsable();
  const bool wide = widePixelVectorsUsable() && !k.cells.first.empty();
#endif
  for (int y = first; y < first + count; ++y) {
    const FloatRgb* in = hdr.rowBegin(a.y0 + y) + a.x0;
    const float* m = toneMapped.rowBegin(t.y0 + y) + t.x0;
    const float* l = luminance ? luminance->rowBegin(a.y0 + y) + a.x0 : nullptr;
    Out* out = output.rowBegin(o.y0 + y) + o.x0;
    int x = 0;
#ifdef ORX_PIXEL_VECTORS
    if (wide) x = postProcessRowWide(k, in, m, l, out, w);
    if (vectors)
      x += postProcessRowVector(k, in + x, m + x, l ? l + x : nullptr, out + x, w - x);
#endif
    for (; x < w; ++x) postProcessPixel(k, in[x], m[x], l ? l + x : nullptr, out[x]);
  }
}

template <class Out>
PostProcessRows::PostProcessRows(const MappingSettings& panel, const SceneState& scene,
                                 const PyramidPreviewImage<FloatRgb>& hdr,
                                 const WhiteBalance& whiteBalance,
                                 const PyramidPreviewImage<float>& toneMapped,
                                 PyramidPreviewImage<Out>& output,
                                 const PyramidPreviewImage<float>* luminance)
    : impl(std::make_unique<Impl>(panel, scene, hdr, whiteBalance, toneMapped, output, luminance)) {
  output.upperLeft();
  if constexpr (std::is_same_v<Out, HalfRgb>)
    halfOutput = &output;
  else
    floatOutput = &output;
}

template PostProcessRows::PostProcessRows(const MappingSettings&, const SceneState&,
                                          const PyramidPreviewImage<FloatRgb>&,
                                          const WhiteBalance&, const PyramidPreviewImage<float>&,
                                          PyramidPreviewImage<FloatRgb>&,
                                          const PyramidPreviewImage<float>*);
template PostProcessRows::PostProcessRows(const MappingSettings&, const SceneState&,
                                          const PyramidPreviewImage<FloatRgb>&,
                                          const WhiteBalance&, const PyramidPreviewImage<float>&,
                                          PyramidPreviewImage<HalfRgb>&,
                                          const PyramidPreviewImage<float>*);

PostProcessRows::~PostProcessRows() = default;

int PostProcessRows::rows() const { return impl->h; }

void PostProcessRows::run(int first, int count) const {
  if (floatOutput)
    impl->run(*floatOutput, first, count);
  else
    impl->run(*halfOutput, first, count);
}

void postProcess(const MappingSettings& panel, const SceneState& scene,
                 const PyramidPreviewImage<FloatRgb>& hdr,
                 const WhiteBalance& whiteBalance, const PyramidPreviewImage<float>& toneMapped,
                 PyramidPreviewImage<FloatRgb>& output,
                 const PyramidPreviewImage<float>* luminance) {
  const PostProcessRows post(panel, scene, hdr, whiteBalance, toneMapped, output, luminance);
  post.run(0, post.rows());
}

void postProcess(const MappingSettings& panel, const SceneState& scene,
                 const PyramidPreviewImage<FloatRgb>& hdr,
                 const WhiteBalance& whiteBalance, const PyramidPreviewImage<float>& toneMapped,
                 PyramidPreviewImage<HalfRgb>& output,
                 const PyramidPreviewImage<float>* luminance) {
  const PostProcessRows post(panel, scene, hdr, whiteBalance, toneMapped, output, luminance);
  post.run(0, post.rows());
}

}  // namespace orx
