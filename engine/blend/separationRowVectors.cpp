#include "engine/blend/separationRowVectors.h"

#include "base/pixelVectors.h"

namespace orx::separationVectors {

#ifdef ORX_PIXEL_VECTORS

namespace {

using Layer = SeparationLevelMerge::Layer;
using namespace pixelVectors;

// The block's pixels of every layer. Under Exif each layer's merged channels are computed
// once from its pixels converted once, since the walk, the chosen values and the darker
// values read the same layers; the first `kept` layers keep them, others compute anew.
struct LayerPixels {
  static constexpr int kept = 8;
  const Layer* layers = nullptr;
  const HalfRgb* const* in = nullptr;
  int x = 0;
  unsigned converted = 0, computed[3] = {0, 0, 0};
  __m256 planes[kept][3];
  __m256 values[kept][3];
};

// Channel `channel` of layer j's eight pixels on its merged scale, under Exif.
template <int channel>
ORX_AVX2 ORX_INLINE __m256 exifValue(LayerPixels& p, int j) {
  const SeparationLevelMerge::MergedScale& s = *p.layers[j].scale;
  if (j >= LayerPixels::kept) return onMergedScale<channel>(s, p.in[j] + p.x);
  const unsigned bit = 1u << j;
  if (!(p.computed[channel] & bit)) {
    if (!(p.converted & bit)) {
      loadHalfRgb(p.in[j] + p.x, p.planes[j][0], p.planes[j][1], p.planes[j][2]);
      p.converted |= bit;
    }
    const __m256 m = addInDouble(p.planes[j][channel], _mm256_set1_pd(s.exifOffset));
    p.values[j][channel] = addInDouble(m, _mm256_set1_pd(s.wbOffsets[channel]));
    p.computed[channel] |= bit;
  }
  return p.values[j][channel];
}

// Channel `channel` of layer j's eight pixels where `lanes` is set; `v` elsewhere. Only the
// lanes' table entries are read.
template <int channel>
ORX_AVX2 ORX_INLINE __m256 merged(__m256 v, LayerPixels& p, int j, __m256i lanes) {
  const Layer& l = p.layers[j];
  if (l.scale->exif)
    return _mm256_blendv_ps(v, exifValue<channel>(p, j), _mm256_castsi256_ps(lanes));
  return _mm256_mask_i32gather_ps(v, l.merged[channel], halfBits<channel>(p.in[j] + p.x),
                                  _mm256_castsi256_ps(lanes), 4);
}

ORX_AVX2 ORX_INLINE bool none(__m256i lanes) { return _mm256_testz_si256(lanes, lanes); }

ORX_AVX2 ORX_INLINE __m256 floored(__m256 v, __m256 floor) {
  return _mm256_blendv_ps(floor, v, _mm256_cmp_ps(v, floor, _CMP_GT_OQ));
}

// The chosen layer of each pixel, its values and the darker layer's in planes; a layer's
// limits as doubles, pixels 0-3 and 4-7.
struct Block {
  __m256i chosen, marks;
  __m256 rgb[3], darker[3];
  __m256d limit[2], low[2];
};

// The walk: a pixel moves on to the next darker layer while its green on the merged scale
// exceeds its layer's limit. Returns the darkest layer that a pixel of the block reached.
ORX_AVX2 ORX_INLINE int walk(const Layer* layers, int n, LayerPixels& p, Block& b) {
  b.chosen = _mm256_setzero_si256();
  b.rgb[1] = layers[0].scale->exif ? exifValue<1>(p, 0)
                                   : onMergedScale<1>(*layers[0].scale, p.in[0] + p.x);
  __m256i walking = _mm256_set1_epi32(-1);
  int deepest = 0;
  for (int j = 0; j + 1 < n; ++j) {
    walking = _mm256_and_si256(
        walking, _mm256_castps_si256(_mm256_cmp_ps(b.rgb[1], _mm256_set1_ps(layers[j].above),
                                                   _CMP_GT_OQ)));
    if (none(walking)) break;
    deepest = j + 1;
    b.chosen = _mm256_sub_epi32(b.chosen, walking);  // a moving lane is -1
    b.rgb[1] = merged<1>(b.rgb[1], p, j + 1, walking);
  }
  return deepest;
}

// Red and blue, the limits and the marks of each pixel's chosen layer.
ORX_AVX2 ORX_INLINE void chosenValues(const Layer* layers, LayerPixels& p, int deepest,
                                      Block& b) {
  b.rgb[0] = b.rgb[2] = _mm256_setzero_ps();
  b.marks = _mm256_setzero_si256();
  for (int j = 0; j <= deepest; ++j) {
    const __m256i here = _mm256_cmpeq_epi32(b.chosen, _mm256_set1_epi32(j));
    if (none(here)) continue;
    const Layer& l = layers[j];
    b.rgb[0] = merged<0>(b.rgb[0], p, j, here);
    b.rgb[2] = merged<2>(b.rgb[2], p, j, here);
    b.marks = _mm256_blendv_epi8(b.marks, _mm256_set1_epi32(l.mark), here);
    const __m256d lanes[2] = {lowMask(here), highMask(here)};
    for (int h = 0; h < 2; ++h) {
      b.limit[h] = _mm256_blendv_pd(b.limit[h], _mm256_set1_pd(l.limit), lanes[h]);
      b.low[h] = _mm256_blendv_pd(b.low[h], _mm256_set1_pd(l.low), lanes[h]);
    }
  }
}

// The darker layer's three values where `fading`.
ORX_AVX2 ORX_INLINE void darkerValues(int n, LayerPixels& p, int deepest, __m256i fading,
                                      Block& b) {
  for (__m256& v : b.darker) v = _mm256_setzero_ps();
  for (int j = 1; j <= deepest + 1 && j < n; ++j) {
    const __m256i here =
        _mm256_and_si256(fading, _mm256_cmpeq_epi32(b.chosen, _mm256_set1_epi32(j - 1)));
    if (none(here)) continue;
    b.darker[0] = merged<0>(b.darker[0], p, j, here);
    b.darker[1] = merged<1>(b.darker[1], p, j, here);
    b.darker[2] = merged<2>(b.darker[2], p, j, here);
  }
}

// The fade into the darker layer over the transition range below the limit, in double:
// (darker e + value f) / (e + f), e = green - low, f = limit - green, where the chosen layer
// is not the last, green exceeds low and e + f exceeds 0.
ORX_AVX2 ORX_INLINE void fade(int n, LayerPixels& p, int deepest, Block& b) {
  const __m256d green[2] = {lowDoubles(b.rgb[1]), highDoubles(b.rgb[1])};
  __m256d e[2], f[2], sum[2], fades[2];
  for (int h = 0; h < 2; ++h) {
    f[h] = _mm256_sub_pd(b.limit[h], green[h]);
    e[h] = _mm256_sub_pd(green[h], b.low[h]);
    sum[h] = _mm256_add_pd(e[h], f[h]);
    fades[h] = _mm256_and_pd(_mm256_cmp_pd(green[h], b.low[h], _CMP_GT_OQ),
                             _mm256_cmp_pd(sum[h], _mm256_setzero_pd(), _CMP_GT_OQ));
  }
  const __m256i last = _mm256_cmpeq_epi32(b.chosen, _mm256_set1_epi32(n - 1));
  const __m256i fading = _mm256_andnot_si256(last, narrowed(fades[0], fades[1]));
  if (none(fading)) return;
  darkerValues(n, p, deepest, fading, b);
  for (int c = 0; c < 3; ++c) {
    const __m256d dark[2] = {lowDoubles(b.darker[c]), highDoubles(b.darker[c])};
    const __m256d value[2] = {lowDoubles(b.rgb[c]), highDoubles(b.rgb[c])};
    __m256d faded[2];
    for (int h = 0; h < 2; ++h)
      faded[h] = _mm256_div_pd(
          _mm256_add_pd(_mm256_mul_pd(dark[h], e[h]), _mm256_mul_pd(value[h], f[h])), sum[h]);
    b.rgb[c] = _mm256_blendv_ps(b.rgb[c], toFloats(faded[0], faded[1]),
                                _mm256_castsi256_ps(fading));
  }
}

// The marks as bytes.
ORX_AVX2 ORX_INLINE void storeMarks(MaskValue* mask, __m256i marks) {
  const __m128i words =
      _mm_packus_epi32(_mm256_castsi256_si128(marks), _mm256_extracti128_si256(marks, 1));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(mask), _mm_packus_epi16(words, words));
}

ORX_AVX2 int separateRowAvx2(const Layer* layers, int n, const HalfRgb* const* in,
                             FloatRgb* out, MaskValue* mask, int x0, int x1, float shift,
                             float floor) {
  const __m256 shifted = _mm256_set1_ps(shift), lowest = _mm256_set1_ps(floor);
  int x = x0;
  for (; x + 8 <= x1; x += 8) {
    Block b;
    LayerPixels p;
    p.layers = layers;
    p.in = in;
    p.x = x;
    const int deepest = walk(layers, n, p, b);
    chosenValues(layers, p, deepest, b);
    fade(n, p, deepest, b);
    for (__m256& v : b.rgb) v = floored(_mm256_add_ps(v, shifted), lowest);
    storeFloatRgb(reinterpret_cast<float*>(out + x), b.rgb[0], b.rgb[1], b.rgb[2]);
    if (mask) storeMarks(mask + x, b.marks);
  }
  return x;
}

}  // namespace

int separateRow(const SeparationLevelMerge::Layer* layers, int n, const HalfRgb* const* in,
                FloatRgb* out, MaskValue* mask, int x0, int x1, float shift, float floor) {
  if (!pixelVectorsUsable()) return x0;
  return separateRowAvx2(layers, n, in, out, mask, x0, x1, shift, floor);
}

#else

int separateRow(const SeparationLevelMerge::Layer*, int, const HalfRgb* const*, FloatRgb*,
                MaskValue*, int x0, int, float, float) {
  return x0;
}

#endif

}  // namespace orx::separationVectors
