#include "engine/blend/averageBlending.h"

#include "engine/render/levelAreas.h"
#include "base/pixelVectors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace orx {

namespace {

using Layer = AverageLevelMerge::Layer;

inline float floored(float v) { return v > evFloor ? v : evFloor; }

// Whether adding `d` to a half value in double precision and rounding the sum to float gives
// what one float addition gives: when d is a float and the sum is exact in double. A half is
// a multiple of 2^-24 below 2^16, so with d a multiple of 2^-28 below 2^24 the sum needs at
// most 53 bits. Always so for the darkest layer (0) and for steps of whole or half EVs.
bool addsExactlyInFloat(double d) {
  const double scaled = std::ldexp(d, 28);
  return float(d) == d && std::fabs(d) < 0x1p24 && scaled == std::nearbyint(scaled);
}

// A weight table spread over every half pattern of the green value, so that the vector merge
// reads a pixel's weight with one lookup. The tiles of a pass share their tables: each thread
// keeps the last few it built, recognised by the cells and the cell rule.
struct WeightsByHalf {
  std::vector<double> cells;
  double scale, offset;
  std::vector<float> weight;
};

const float* weightsByHalf(const CellTable& table, const EvCellLookup& lookup) {
  thread_local std::vector<std::unique_ptr<WeightsByHalf>> cache;
  const double* cells = table.cells.data();
  const std::size_t n = table.cells.size();
  for (const auto& e : cache)
    if (e->scale == lookup.scale && e->offset == lookup.offset && e->cells.size() == n &&
        std::memcmp(e->cells.data(), cells, n * sizeof(double)) == 0)
      return e->weight.data();
  if (cache.size() >= 8) cache.erase(cache.begin());
  auto e = std::make_unique<WeightsByHalf>();
  e->cells.assign(cells, cells + n);
  e->scale = lookup.scale;
  e->offset = lookup.offset;
  e->weight.resize(0x10000);
  for (unsigned bits = 0; bits < 0x10000; ++bits) {
    half h;
    h.setBits(std::uint16_t(bits));
    e->weight[bits] = float(cells[lookup.cell(double(float(h)))]);
  }
  cache.push_back(std::move(e));
  return cache.back()->weight.data();
}

#ifdef ORX_PIXEL_VECTORS
// The merge of mergeRows without Color+ for two or more layers, eight pixels at a time: the
// leading pixels of [x0, x1) whose count is a multiple of eight. Returns where they end. Every
// step but the weight treats the channels alike, so the 24 samples stay interleaved as
// stored: the weight and the weight sum are spread over the three lanes of their pixel.
template <bool reference>
ORX_AVX2 int mergeRowVector(const Layer* list, int n, const HalfRgb* const* in, FloatRgb* out,
                            float shift, int x0, int x1) {
  using namespace pixelVectors;
  const int end = x0 + ((x1 - x0) & ~7);
  const __m256d zero = _mm256_setzero_pd();
  for (int x = x0; x < end; x += 8) {
    __m256 acc[3] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
    __m256 v[3] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
    __m256d sumWeight[2] = {zero, zero};  // pixels 0-3, 4-7
    for (int j = 0; j < n; ++j) {
      const Layer& l = list[j];
      const HalfRgb* p = in[j] + x;
      const __m128i* raw = reinterpret_cast<const __m128i*>(p);
      // Eight loads rather than a gather instruction, which is slow on some processors.
      const float* weight = l.weightOfHalf;
      const __m256 w = _mm256_setr_ps(
          weight[p[0][1].bits()], weight[p[1][1].bits()], weight[p[2][1].bits()],
          weight[p[3][1].bits()], weight[p[4][1].bits()], weight[p[5][1].bits()],
          weight[p[6][1].bits()], weight[p[7][1].bits()]);
      const __m256 wj[3] = {spread<0>(w), spread<1>(w), spread<2>(w)};
      const __m256d deltaEv = _mm256_set1_pd(l.deltaEv);
      const __m256 deltaEvFloat = _mm256_set1_ps(float(l.deltaEv));
      // Unrolled, so that the accumulators stay in registers.
#pragma GCC unroll 3
      for (int k = 0; k < 3; ++k) {
        const __m256 h = _mm256_cvtph_ps(_mm_loadu_si128(raw + k));
        v[k] = l.deltaEvInFloat ? _mm256_add_ps(h, deltaEvFloat) : addInDouble(h, deltaEv);
        if (reference)
          v[k] = toFloats(_mm256_add_pd(lowDoubles(v[k]), _mm256_loadu_pd(l.laneOffsets + 8 * k)),
                          _mm256_add_pd(highDoubles(v[k]),
                                        _mm256_loadu_pd(l.laneOffsets + 8 * k + 4)));
        acc[k] = _mm256_add_ps(acc[k], _mm256_mul_ps(v[k], wj[k]));
      }
      sumWeight[0] = _mm256_add_pd(sumWeight[0], lowDoubles(w));
      sumWeight[1] = _mm256_add_pd(sumWeight[1], highDoubles(w));
    }
    // Where no layer weighs anything the darkest layer's pixel stands (v holds it now).
    const __m256d sums[6] = {spreadDoubles<0>(sumWeight[0], sumWeight[1]),
                             spreadDoubles<1>(sumWeight[0], sumWeight[1]),
                             spreadDoubles<2>(sumWeight[0], sumWeight[1]),
                             spreadDoubles<3>(sumWeight[0], sumWeight[1]),
                             spreadDoubles<4>(sumWeight[0], sumWeight[1]),
                             spreadDoubles<5>(sumWeight[0], sumWeight[1])};
    const bool someWeightless =
        _mm256_movemask_pd(_mm256_cmp_pd(sumWeight[0], zero, _CMP_EQ_OQ)) |
        _mm256_movemask_pd(_mm256_cmp_pd(sumWeight[1], zero, _CMP_EQ_OQ));
    float* o = &out[x][0];
#pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) {
      __m256d lo = _mm256_div_pd(lowDoubles(acc[k]), sums[2 * k]);
      __m256d hi = _mm256_div_pd(highDoubles(acc[k]), sums[2 * k + 1]);
      if (someWeightless) {
        lo = _mm256_blendv_pd(lo, lowDoubles(v[k]), _mm256_cmp_pd(sums[2 * k], zero, _CMP_EQ_OQ));
        hi = _mm256_blendv_pd(hi, highDoubles(v[k]),
                              _mm256_cmp_pd(sums[2 * k + 1], zero, _CMP_EQ_OQ));
      }
      const __m256 shifted = _mm256_add_ps(toFloats(lo, hi), _mm256_set1_ps(shift));
      _mm256_storeu_ps(o + 8 * k, _mm256_max_ps(shifted, _mm256_set1_ps(evFloor)));
    }
  }
  return end;
}

// mergeRowVector sixteen pixels at a time.
ORX_WIDE_FORMS_BEGIN
template <bool reference>
ORX_AVX512 int mergeRowWide(const Layer* list, int n, const HalfRgb* const* in, FloatRgb* out,
                            float shift, int x0, int x1) {
  using namespace pixelVectors;
  const int end = x0 + ((x1 - x0) & ~15);
  const __m512d zero = _mm512_setzero_pd();
  for (int x = x0; x < end; x += 16) {
    __m512 acc[3] = {_mm512_setzero_ps(), _mm512_setzero_ps(), _mm512_setzero_ps()};
    __m512 v[3] = {_mm512_setzero_ps(), _mm512_setzero_ps(), _mm512_setzero_ps()};
    __m512d sumWeight[2] = {zero, zero};  // pixels 0-7, 8-15
    for (int j = 0; j < n; ++j) {
      const Layer& l = list[j];
      const HalfRgb* p = in[j] + x;
      const __m256i* raw = reinterpret_cast<const __m256i*>(p);
      const float* weight = l.weightOfHalf;
      const __m512 w = _mm512_setr_ps(
          weight[p[0][1].bits()], weight[p[1][1].bits()], weight[p[2][1].bits()],
          weight[p[3][1].bits()], weight[p[4][1].bits()], weight[p[5][1].bits()],
          weight[p[6][1].bits()], weight[p[7][1].bits()], weight[p[8][1].bits()],
          weight[p[9][1].bits()], weight[p[10][1].bits()], weight[p[11][1].bits()],
          weight[p[12][1].bits()], weight[p[13][1].bits()], weight[p[14][1].bits()],
          weight[p[15][1].bits()]);
      const __m512 wj[3] = {spread16<0>(w), spread16<1>(w), spread16<2>(w)};
      const __m512d deltaEv = _mm512_set1_pd(l.deltaEv);
      const __m512 deltaEvFloat = _mm512_set1_ps(float(l.deltaEv));
#pragma GCC unroll 3
      for (int k = 0; k < 3; ++k) {
        const __m512 h = _mm512_cvtph_ps(_mm256_loadu_si256(raw + k));
        v[k] = l.deltaEvInFloat ? _mm512_add_ps(h, deltaEvFloat) : addInDouble16(h, deltaEv);
        if (reference) {
          // Lanes [16 k, 16 k + 16) carry the channels of laneOffsets from (16 k) % 3 on.
          const double* offsets = l.laneOffsets + (16 * k) % 3;
          v[k] = toFloats16(_mm512_add_pd(lowDoubles16(v[k]), _mm512_loadu_pd(offsets)),
                            _mm512_add_pd(highDoubles16(v[k]), _mm512_loadu_pd(offsets + 8)));
        }
        acc[k] = _mm512_add_ps(acc[k], _mm512_mul_ps(v[k], wj[k]));
      }
      sumWeight[0] = _mm512_add_pd(sumWeight[0], lowDoubles16(w));
      sumWeight[1] = _mm512_add_pd(sumWeight[1], highDoubles16(w));
    }
    const __m512d sums[6] = {spreadDoubles16<0>(sumWeight[0], sumWeight[1]),
                             spreadDoubles16<1>(sumWeight[0], sumWeight[1]),
                             spreadDoubles16<2>(sumWeight[0], sumWeight[1]),
                             spreadDoubles16<3>(sumWeight[0], sumWeight[1]),
                             spreadDoubles16<4>(sumWeight[0], sumWeight[1]),
                             spreadDoubles16<5>(sumWeight[0], sumWeight[1])};
    const bool someWeightless = (_mm512_cmp_pd_mask(sumWeight[0], zero, _CMP_EQ_OQ) |
                                 _mm512_cmp_pd_mask(sumWeight[1], zero, _CMP_EQ_OQ)) != 0;
    float* o = &out[x][0];
#pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) {
      __m512d lo = _mm512_div_pd(lowDoubles16(acc[k]), sums[2 * k]);
      __m512d hi = _mm512_div_pd(highDoubles16(acc[k]), sums[2 * k + 1]);
      if (someWeightless) {
        lo = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(sums[2 * k], zero, _CMP_EQ_OQ), lo,
                                  lowDoubles16(v[k]));
        hi = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(sums[2 * k + 1], zero, _CMP_EQ_OQ), hi,
                                  highDoubles16(v[k]));
      }
      const __m512 shifted = _mm512_add_ps(toFloats16(lo, hi), _mm512_set1_ps(shift));
      _mm512_storeu_ps(o + 16 * k, _mm512_max_ps(shifted, _mm512_set1_ps(evFloor)));
    }
  }
  return end;
}
ORX_WIDE_FORMS_END
#endif

// N > 0: exactly N layers, known to the compiler so that it unrolls the layer loops and
// keeps the scratch pixels in a local array, which the output cannot alias; N = 0: any count.
template <bool reference, int N>
void mergeRows(bool colorPlus, const std::vector<Layer>& list,
               const std::vector<const PyramidPreviewImage<HalfRgb>*>& sources,
               PyramidPreviewImage<FloatRgb>& output, float shift, const BufferRect& area) {
  const int n = N > 0 ? N : int(list.size());
  const std::size_t count = std::size_t(n);
  std::vector<FloatRgb> heap(N > 0 ? 0 : count);
  FloatRgb local[N > 0 ? N : 1];
  FloatRgb* const v = N > 0 ? local : heap.data();
  std::vector<const HalfRgb*> in(count);
  const bool vectors = list[0].weightOfHalf != nullptr;
#ifdef ORX_PIXEL_VECTORS
  const bool wide = vectors && widePixelVectorsUsable();
  // The last pixels of a row, fewer than sixteen, go through the wide form too, from copies
  // padded to sixteen; the padding's results are dropped.
  const bool tails = wide && area.width() % 16 != 0;
  std::vector<HalfRgb> tailIn(tails ? 16 * count : 0);
  std::vector<const HalfRgb*> tailRows(tails ? count : 0);
  for (std::size_t j = 0; j < tailRows.size(); ++j) tailRows[j] = &tailIn[16 * j];
  FloatRgb tailOut[16];
#endif
  for (int y = area.y0; y < area.y1; ++y) {
    for (int j = 0; j < n; ++j) in[std::size_t(j)] = sources[std::size_t(j)]->rowBegin(y);
    // Beyond the area too: a pass that merges a band of rows goes on below it.
    for (int j = 0; j < n; ++j) {
      const PyramidPreviewImage<HalfRgb>& s = *sources[std::size_t(j)];
      if (y + 2 < s.height()) prefetchPixels(s.rowBegin(y + 2), area.x0, area.x1);
    }
    FloatRgb* out = output.rowBegin(y);
    int x = area.x0;
#ifdef ORX_PIXEL_VECTORS
    if (wide) {
      x = mergeRowWide<reference>(list.data(), n, in.data(), out, shift, x, area.x1);
      if (const int rest = area.x1 - x) {
        for (std::size_t j = 0; j < count; ++j)
          copyPixels(in[j] + x, std::size_t(rest), &tailIn[16 * j]);
        mergeRowWide<reference>(list.data(), n, tailRows.data(), tailOut, shift, 0, 16);
        copyPixels(tailOut, std::size_t(rest), out + x);
        x = area.x1;
      }
    }
    if (vectors) x = mergeRowVector<reference>(list.data(), n, in.data(), out, shift, x, area.x1);
#endif
    for (; x < area.x1; ++x) {
      FloatRgb rgb;
      if (n == 1) {
        const HalfRgb& p = in[0][x];
        rgb = FloatRgb(float(p[0]), float(p[1]), float(p[2]));
      } else {
        float acc[3] = {0.0f, 0.0f, 0.0f};
        double sumIndex = 0.0;
        double sumWeight = 0.0;
        for (int j = 0; j < n; ++j) {
          const Layer& l = list[std::size_t(j)];
          const HalfRgb& p = in[std::size_t(j)][x];
          FloatRgb& vj = v[std::size_t(j)];
          vj = FloatRgb(float(p[0]), float(p[1]), float(p[2]));
          const float wj = float(l.weights[l.lookup.cell(double(vj[1]))]);
          for (int c = 0; c < 3; ++c) {
            vj[c] = float(l.deltaEv + double(vj[c]));
            if (reference) vj[c] = float(double(vj[c]) + l.offsets[c]);
            acc[c] = acc[c] + vj[c] * wj;
          }
          sumIndex += double(float(j) * wj);
          sumWeight += double(wj);
        }
        if (sumWeight == 0.0) {
          rgb = v[std::size_t(n - 1)];
        } else {
          for (int c = 0; c < 3; ++c) rgb[c] = float(double(acc[c]) / sumWeight);
          if (colorPlus) {
            const double t = sumIndex / sumWeight;
            const double lo = std::floor(t);
            const double hi = std::floor(t + 1.0);
            // Weights are positive, so t lies in [0, n - 1]; the clamps only guard the
            // indices against a NaN or negative weight table.
            const int j0 = std::clamp(t >= 0.0 ? int(t) : 0, 0, n - 1);
            const int j1 = std::clamp(t >= 0.0 ? int(t + 1.0) : 0, 0, n - 1);
            const FloatRgb& a = v[std::size_t(j1)];
            const FloatRgb& b = v[std::size_t(j0)];
            const double g = rgb[1];
            rgb[0] = float(g + double(a[0] - a[1]) * (t - lo) + double(b[0] - b[1]) * (hi - t));
            rgb[2] = float(g + double(a[2] - a[1]) * (t - lo) + double(b[2] - b[1]) * (hi - t));
          }
        }
      }
      out[x] = FloatRgb(floored(rgb[0] + shift), floored(rgb[1] + shift), floored(rgb[2] + shift));
    }
  }
}

}  // namespace

AverageLevelMerge::AverageLevelMerge(const AverageSettings& panel, const SceneState& scene,
                                     const std::vector<const ExposeRow*>& rows,
                                     const std::vector<const PyramidPreviewImage<HalfRgb>*>& levels,
                                     PyramidPreviewImage<FloatRgb>& out)
    : colorPlus(panel.colorPlus), sources(levels), output(&out) {
  const int n = int(rows.size());
  vigra_precondition(n >= 1 && levels.size() == rows.size(),
                     "blendAverageLevel(): needs one source level per layer");
  out.upperLeft();  // an empty level is the caller's broken precondition
  shift = float(double(evLimit) - double(scene.evHigh2));
  const bool reference =
      std::any_of(rows.begin(), rows.end(), [](const ExposeRow* r) { return r->wbReference; });

  area_ = ownArea(out);
  const bool vectors = n > 1 && !panel.colorPlus && pixelVectorsUsable();
  layers.resize(rows.size());
  for (int j = 0; j < n; ++j) {
    const PyramidPreviewImage<HalfRgb>& s = *levels[std::size_t(j)];
    s.upperLeft();
    area_.x1 = std::min(area_.x1, s.width());
    area_.y1 = std::min(area_.y1, s.height());
    const ExposeRow& row = *rows[std::size_t(j)];
    vigra_precondition(n == 1 || row.weights, "blendAverageLevel(): a row has no weight table");
    Layer& l = layers[std::size_t(j)];
    l.lookup = row.weights ? clampedLookup(*row.weights) : EvCellLookup{};
    l.weights = row.weights ? row.weights->cells.data() : nullptr;
    l.weightOfHalf = vectors ? weightsByHalf(*row.weights, l.lookup) : nullptr;
    l.deltaEv = row.relativeEv - rows[std::size_t(n - 1)]->relativeEv;
    l.deltaEvInFloat = addsExactlyInFloat(l.deltaEv);
    for (int c = 0; c < 3; ++c) l.offsets[c] = reference ? row.wbOffsets[c] : 0.0;
    for (int k = 0; k < 24; ++k) l.laneOffsets[k] = l.offsets[k % 3];
  }

  // The white-balance test is hoisted out of the pixel loop.
  merge = reference ? (n == 2 ? mergeRows<true, 2> : n == 3 ? mergeRows<true, 3>
                                                             : mergeRows<true, 0>)
                    : (n == 2 ? mergeRows<false, 2> : n == 3 ? mergeRows<false, 3>
                                                             : mergeRows<false, 0>);
}

void AverageLevelMerge::run(const BufferRect& part) const {
  merge(colorPlus, layers, sources, *output, shift, part);
}

void blendAverageLevel(const AverageSettings& panel, const SceneState& scene,
                       const std::vector<const ExposeRow*>& layers,
                       const std::vector<const PyramidPreviewImage<HalfRgb>*>& sources,
                       PyramidPreviewImage<FloatRgb>& output) {
  const AverageLevelMerge merge(panel, scene, layers, sources, output);
  merge.run(merge.area());
}

namespace {

// The rows taking part, lowest first, with their source pyramids.
template <class HalfLevel>
void layersOf(const AverageSettings& panel, const SourcePyramids<HalfLevel>& images,
              std::vector<const ExposeRow*>& layers,
              std::vector<std::vector<HalfLevel>*>& pyramids) {
  for (auto row = panel.rows.rbegin(); row != panel.rows.rend(); ++row) {
    if (!row->included) continue;
    auto found = std::find_if(images.begin(), images.end(),
                              [&](const SourcePyramid<HalfLevel>& p) { return p.image == row->image; });
    if (found == images.end()) continue;  // a hidden row has no source image
    layers.push_back(&*row);
    pyramids.push_back(found->levels);
  }
}

// The levels of `pyramids` of the size of `level`.
template <class HalfLevel>
std::vector<const PyramidPreviewImage<HalfRgb>*> levelsLike(
    const std::vector<std::vector<HalfLevel>*>& pyramids, const LevelGeometry& level) {
  std::vector<const PyramidPreviewImage<HalfRgb>*> sources(pyramids.size());
  for (std::size_t j = 0; j < pyramids.size(); ++j) {
    auto from = findLevelOfSize(*pyramids[j], level);
    vigra_precondition(from != pyramids[j]->end(),
                       "blendAverage(): a source pyramid has no level of the output's size");
    sources[j] = &*from;
  }
  return sources;
}

}  // namespace

template <class HalfLevel>
std::unique_ptr<AverageLevelMerge> AverageLevelMerge::of(const AverageSettings& panel,
                                                         const SceneState& scene,
                                                         const SourcePyramids<HalfLevel>& images,
                                                         PyramidPreviewImage<FloatRgb>& output) {
  std::vector<const ExposeRow*> layers;
  std::vector<std::vector<HalfLevel>*> pyramids;
  layersOf(panel, images, layers, pyramids);
  if (layers.empty()) return nullptr;
  return std::make_unique<AverageLevelMerge>(panel, scene, layers, levelsLike(pyramids, output),
                                             output);
}

template <class HalfLevel, class FloatLevel>
void blendAverage(const AverageSettings& panel, const SceneState& scene,
                  const SourcePyramids<HalfLevel>& images,
                  std::vector<FloatLevel>& output) {
  std::vector<const ExposeRow*> layers;
  std::vector<std::vector<HalfLevel>*> pyramids;
  layersOf(panel, images, layers, pyramids);
  if (layers.empty()) {
    fillPyramid(output, FloatRgb(0.0f, 0.0f, 0.0f));
    return;
  }
  for (FloatLevel& level : output)
    blendAverageLevel(panel, scene, layers, levelsLike(pyramids, level), level);
}

template void blendAverage(const AverageSettings&, const SceneState&,
                           const SourcePyramids<PyramidPreviewImage<HalfRgb>>&,
                           std::vector<PyramidPreviewImage<FloatRgb>>&);
template void blendAverage(const AverageSettings&, const SceneState&,
                           const SourcePyramids<PyramidPreviewImageView<HalfRgb>>&,
                           std::vector<PyramidPreviewImageView<FloatRgb>>&);
template void blendAverage(const AverageSettings&, const SceneState&,
                           const SourcePyramids<PyramidPreviewImageView<HalfRgb>>&,
                           std::vector<PyramidPreviewImage<FloatRgb>>&);
template std::unique_ptr<AverageLevelMerge> AverageLevelMerge::of(
    const AverageSettings&, const SceneState&,
    const SourcePyramids<PyramidPreviewImage<HalfRgb>>&,
    PyramidPreviewImage<FloatRgb>&);
template std::unique_ptr<AverageLevelMerge> AverageLevelMerge::of(
    const AverageSettings&, const SceneState&,
    const SourcePyramids<PyramidPreviewImageView<HalfRgb>>&,
    PyramidPreviewImage<FloatRgb>&);

}  // namespace orx
