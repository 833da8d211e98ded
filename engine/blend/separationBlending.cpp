#include "engine/blend/separationBlending.h"

#include "base/evRange.h"
#include "engine/blend/anchorBlending.h"
#include "engine/render/levelAreas.h"
#include "pyramid/levelResampling.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace orx {

namespace {

constexpr float evFloor = -evLimit;

inline float floored(float v) { return v > evFloor ? v : evFloor; }

using Layer = SeparationLevelMerge::Layer;
using MergedScale = SeparationLevelMerge::MergedScale;

// What a row's merged scale depends on, and the scale. Every tile of a pass converts with
// the same rows: each thread keeps the last few scales it built.
struct CachedScale {
  bool autoExposure;
  double exifOffset;
  double channelOffsets[3], wbOffsets[3];
  bool matched[3];
  double lower[3], upper[3];
  std::vector<double> cells[3];
  std::shared_ptr<const MergedScale> scale;

  CachedScale(const SeparationRow& row, bool automatic, double referenceEv)
      : autoExposure(automatic), exifOffset(automatic ? 0.0 : row.relativeEv - referenceEv) {
    for (int c = 0; c < 3; ++c) {
      channelOffsets[c] = automatic ? row.channelOffsets[c] : 0.0;
      wbOffsets[c] = row.wbOffsets[c];
      const CellTable* m = automatic ? row.matching[c].get() : nullptr;
      matched[c] = m != nullptr;
      lower[c] = m ? m->lower : 0.0;
      upper[c] = m ? m->upper : 0.0;
      if (m) cells[c] = m->cells;
    }
  }
  bool operator==(const CachedScale& o) const {
    // Offsets compared by their bits: a NaN offset still finds its own scale.
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    if (autoExposure != o.autoExposure || !same(exifOffset, o.exifOffset)) return false;
    for (int c = 0; c < 3; ++c)
      if (!same(channelOffsets[c], o.channelOffsets[c]) || !same(wbOffsets[c], o.wbOffsets[c]) ||
          matched[c] != o.matched[c] || !same(lower[c], o.lower[c]) ||
          !same(upper[c], o.upper[c]) || cells[c].size() != o.cells[c].size() ||
          (!cells[c].empty() &&  // no table under Exif: no cells to compare
           std::memcmp(cells[c].data(), o.cells[c].data(), cells[c].size() * sizeof(double)) != 0))
        return false;
    return true;
  }
};

std::shared_ptr<const MergedScale> mergedScale(const SeparationRow& row, bool autoExposure,
                                               double referenceEv) {
  thread_local std::vector<CachedScale> cache;
  CachedScale key(row, autoExposure, referenceEv);
  for (const CachedScale& e : cache)
    if (e == key) return e.scale;
  auto scale = std::make_shared<MergedScale>();
  for (std::vector<float>& channel : scale->channel) channel.resize(0x10000);
  for (unsigned bits = 0; bits < 0x10000; ++bits) {
    half h;
    h.setBits(std::uint16_t(bits));
    float v[3] = {float(h), float(h), float(h)};
    toMergedIntensity(v, row, autoExposure, referenceEv);
    for (int c = 0; c < 3; ++c) scale->channel[c][bits] = v[c];
  }
  key.scale = scale;
  if (cache.size() >= 6) cache.erase(cache.begin());
  cache.push_back(std::move(key));
  return scale;
}

inline float onScale(const Layer& l, const HalfRgb& h, int c) { return l.merged[c][h[c].bits()]; }

// The selection of one pixel: the walk converts only the green values it compares.
void separateRow(const Layer* layers, int n, const HalfRgb* const* in, FloatRgb* out,
                 MaskValue* mask, int x0, int x1, float shift) {
  for (int x = x0; x < x1; ++x) {
    int sel = 0;
    float g = onScale(layers[0], in[0][x], 1);
    while (sel <= n - 2 && double(g) > layers[sel].limit) {
      ++sel;
      g = onScale(layers[sel], in[sel][x], 1);
    }
    if (mask) mask[x] = layers[sel].mark;
    const Layer& l = layers[sel];
    float rgb[3] = {onScale(l, in[sel][x], 0), g, onScale(l, in[sel][x], 2)};
    if (sel != n - 1) {
      const double value = g;
      if (value > l.low) {
        const double f = l.limit - value, e = value - l.low, sum = e + f;
        if (sum > 0) {
          const Layer& d = layers[sel + 1];
          const HalfRgb& h = in[sel + 1][x];
          const float darker[3] = {onScale(d, h, 0), onScale(d, h, 1), onScale(d, h, 2)};
          for (int c = 0; c < 3; ++c) rgb[c] = float((darker[c] * e + rgb[c] * f) / sum);
        }
      }
    }
    out[x] = FloatRgb(floored(rgb[0] + shift), floored(rgb[1] + shift), floored(rgb[2] + shift));
  }
}

// One layer: its values unconverted.
void copyRow(const HalfRgb* in, FloatRgb* out, MaskValue* mask, MaskValue mark, int x0, int x1,
             float shift) {
  for (int x = x0; x < x1; ++x) {
    out[x] = FloatRgb(floored(float(in[x][0]) + shift), floored(float(in[x][1]) + shift),
                      floored(float(in[x][2]) + shift));
    if (mask) mask[x] = mark;
  }
}

float shiftOf(const SceneState& scene) {
  return float(double(evLimit) - double(scene.evHigh2));
}

}  // namespace

void toMergedIntensity(float v[3], const SeparationRow& row, bool autoExposure,
                       double referenceEv) {
  for (int c = 0; c < 3; ++c) {
    float m;
    if (autoExposure) {
      const CellTable* matching = row.matching[c].get();
      const double offset = matching ? matching->cells[matching->cellOf(v[c])] : 0.0;
      m = float(double(v[c]) + offset);
      m = float(double(m) + row.channelOffsets[c]);
    } else {
      m = float((row.relativeEv - referenceEv) + double(v[c]));
    }
    v[c] = float(double(m) + row.wbOffsets[c]);
  }
}

SeparationLevelMerge::SeparationLevelMerge(
    const SeparationSettings& panel, const SceneState& scene,
    const std::vector<const SeparationRow*>& rows,
    const std::vector<const PyramidPreviewImage<HalfRgb>*>& levels,
    PyramidPreviewImage<FloatRgb>& out, PyramidPreviewImage<MaskValue>* marks, double evLast)
    : sources(levels), output(&out), mask(panel.mask ? marks : nullptr), shift(shiftOf(scene)) {
  const int n = int(rows.size());
  vigra_precondition(n >= 1 && levels.size() == rows.size(),
                     "blendSeparationLevel(): needs one source level per layer");
  out.upperLeft();  // an empty level is the caller's broken precondition
  area_ = ownArea(out);
  for (const PyramidPreviewImage<HalfRgb>* s : levels) {
    s->upperLeft();
    area_.x1 = std::min(area_.x1, s->width());
    area_.y1 = std::min(area_.y1, s->height());
  }
  if (mask) {
    mask->upperLeft();
    area_.x1 = std::min(area_.x1, mask->width());
    area_.y1 = std::min(area_.y1, mask->height());
  }
  layers.resize(rows.size());
  for (int j = 0; j < n; ++j) {
    const SeparationRow& row = *rows[std::size_t(j)];
    Layer& l = layers[std::size_t(j)];
    // A lone layer is copied unconverted.
    if (n > 1) l.scale = mergedScale(row, panel.autoExposure, evLast);
    for (int c = 0; c < 3; ++c) l.merged[c] = l.scale ? l.scale->channel[c].data() : nullptr;
    l.limit = row.limits[1];
    l.low = l.limit - panel.transitionRange;
    l.mark = MaskValue(row.selected ? 1 : 0);
  }
}

void SeparationLevelMerge::run(const BufferRect& part) const {
  const int n = int(layers.size());
  std::vector<const HalfRgb*> in(layers.size());
  for (int y = part.y0; y < part.y1; ++y) {
    for (int j = 0; j < n; ++j) in[std::size_t(j)] = sources[std::size_t(j)]->rowBegin(y);
    MaskValue* m = mask ? mask->rowBegin(y) : nullptr;
    if (n == 1)
      copyRow(in[0], output->rowBegin(y), m, layers[0].mark, part.x0, part.x1, shift);
    else
      separateRow(layers.data(), n, in.data(), output->rowBegin(y), m, part.x0, part.x1, shift);
  }
}

void blendSeparationLevel(const SeparationSettings& panel, const SceneState& scene,
                          const std::vector<const SeparationRow*>& rows,
                          const std::vector<const PyramidPreviewImage<HalfRgb>*>& sources,
                          PyramidPreviewImage<FloatRgb>& output, PyramidPreviewImage<MaskValue>* mask,
                          double evLast) {
  const SeparationLevelMerge merge(panel, scene, rows, sources, output, mask, evLast);
  merge.run(merge.area());
}

const SeparationRow* separationAnchor(const SeparationSettings& panel,
                                      const std::vector<int>& shown) {
  const SeparationRow* anchor = nullptr;
  for (auto row = panel.rows.rbegin(); row != panel.rows.rend(); ++row)
    if (row->included && row->anchor &&
        std::find(shown.begin(), shown.end(), row->image) != shown.end())
      anchor = &*row;
  return anchor;
}

namespace {

template <class Level>
struct IsView : std::false_type {};
template <class T>
struct IsView<PyramidPreviewImageView<T>> : std::true_type {};

// The rows taking part, lowest first, with their source pyramids, and the anchor's position
// among them (-1 without one).
template <class HalfLevel>
int layersOf(const SeparationSettings& panel, const SourcePyramids<HalfLevel>& images,
             std::vector<const SeparationRow*>& layers,
             std::vector<std::vector<HalfLevel>*>& pyramids) {
  int anchor = -1;
  for (auto row = panel.rows.rbegin(); row != panel.rows.rend(); ++row) {
    if (!row->included) continue;
    auto found = std::find_if(images.begin(), images.end(), [&](const SourcePyramid<HalfLevel>& p) {
      return p.image == row->image;
    });
    if (found == images.end()) continue;  // a hidden row has no source image
    if (row->anchor) anchor = int(layers.size());
    layers.push_back(&*row);
    pyramids.push_back(found->levels);
  }
  return anchor;
}

template <class Level>
const PyramidPreviewImage<typename Level::value_type>& levelLike(std::vector<Level>& pyramid,
                                                                  const LevelGeometry& level,
                                                                  const char* message) {
  auto found = findLevelOfSize(pyramid, level);
  vigra_precondition(found != pyramid.end(), message);
  return *found;
}

template <class HalfLevel>
std::vector<const PyramidPreviewImage<HalfRgb>*> levelsLike(
    const std::vector<std::vector<HalfLevel>*>& pyramids, const LevelGeometry& level) {
  std::vector<const PyramidPreviewImage<HalfRgb>*> sources(pyramids.size());
  for (std::size_t j = 0; j < pyramids.size(); ++j)
    sources[j] = &levelLike(*pyramids[j], level,
                            "blendSeparation(): a source pyramid has no level of the output's size");
  return sources;
}

template <class MaskLevel>
PyramidPreviewImage<MaskValue>* maskLike(std::vector<MaskLevel>& mask, const LevelGeometry& level) {
  auto found = findLevelOfSize(mask, level);
  return found == mask.end() ? nullptr : &*found;
}

// The red statistics of one level, placed like the output level: only red decides whether
// the anchor replaces a pixel, so the other channels are not kept.
struct RedStatistics {
  PyramidPreviewImage<float> outputSums, anchorSums;
  PyramidPreviewImage<int> outputCounts, anchorCounts;
  ResampleScratch<float> outputSumsStep, anchorSumsStep;
  ResampleScratch<int> outputCountsStep, anchorCountsStep;
};

// Each thread keeps its statistics from blend to blend, so that the tiles of a pass reuse
// their buffers.
std::vector<RedStatistics>& statisticsLike(const std::vector<PyramidPreviewImage<FloatRgb>>& output) {
  thread_local std::vector<RedStatistics> statistics;
  statistics.resize(output.size());
  for (std::size_t i = 0; i < output.size(); ++i) {
    RedStatistics& s = statistics[i];
    s.outputSums.assignGeometry(output[i]);
    s.anchorSums.assignGeometry(output[i]);
    s.outputCounts.assignGeometry(output[i]);
    s.anchorCounts.assignGeometry(output[i]);
  }
  return statistics;
}

inline void addRedDifference(float a, float b, float& sum, int& count) {
  const float d = std::fabs(b - a);
  if (d > smallestDifference && d < largestDifference) {
    sum += d;
    count += 1;
  }
}

template <class T>
void zeroRows(PyramidPreviewImage<T>& level, int y0, int y1) {
  for (int y = y0; y < std::min(y1, level.height()); ++y)
    std::fill(level.rowBegin(y), level.rowBegin(y) + level.width(), T(0));
}

// The used extent of a level within its statistics' buffers.
vigra::Diff2D usedWithin(const LevelGeometry& level, const RedStatistics& s, bool anchorSide) {
  const PyramidPreviewImage<float>& sums = anchorSide ? s.anchorSums : s.outputSums;
  const PyramidPreviewImage<int>& counts = anchorSide ? s.anchorCounts : s.outputCounts;
  return vigra::Diff2D(std::min({int(level.xIndex.size()), sums.width(), counts.width()}),
                       std::min({int(level.yIndex.size()), sums.height(), counts.height()}));
}

// The anchor step of one separated level, as accumulateLocalDifferences,
// accumulateAnchorDifferences and applyAnchorImage do it in turn, for red statistics and a
// band of rows at a time: the statistics resampled from the coarser level (`coarser`, null at
// the coarsest) and the band's differences are still in cache when its pixels are replaced.
// Row y's differences read rows y and y + 1 only, so replacing row y after them changes
// nothing that a later row reads.
void anchorStep(const SeparationSettings& panel, const SceneState& scene,
                PyramidPreviewImage<FloatRgb>& out, const PyramidPreviewImage<HalfRgb>& anchor,
                RedStatistics& s, RedStatistics* coarser, const SeparationRow& anchorRow,
                double evLast) {
  constexpr int bandRows = 16;
  out.upperLeft();
  anchor.upperLeft();
  if (coarser) {
    prepareLevelStepOf(s.outputSums, coarser->outputSums, s.outputSumsStep);
    prepareLevelStepOf(s.anchorSums, coarser->anchorSums, s.anchorSumsStep);
    prepareLevelStepOf(s.outputCounts, coarser->outputCounts, s.outputCountsStep);
    prepareLevelStepOf(s.anchorCounts, coarser->anchorCounts, s.anchorCountsStep);
  }
  const vigra::Diff2D local = usedWithin(out, s, false);
  const vigra::Diff2D measured = usedWithin(anchor, s, true);
  const vigra::Diff2D replaced(
      std::min({int(out.xIndex.size()), anchor.width(), s.outputSums.width(),
                s.outputCounts.width(), s.anchorSums.width(), s.anchorCounts.width()}),
      std::min({int(out.yIndex.size()), anchor.height(), s.outputSums.height(),
                s.outputCounts.height(), s.anchorSums.height(), s.anchorCounts.height()}));
  const std::shared_ptr<const MergedScale> scale =
      mergedScale(anchorRow, panel.autoExposure, evLast);
  const float* merged[3] = {scale->channel[0].data(), scale->channel[1].data(),
                            scale->channel[2].data()};
  const float shift = shiftOf(scene);
  const int minCount = anchorMinimumCount(panel.noiseSuppression);
  const float maxResponse = panel.maxResponse;
  const int rows = std::max({local.y, measured.y, replaced.y, s.outputSums.height()});
  for (int y0 = 0; y0 < rows; y0 += bandRows) {
    const int y1 = std::min(y0 + bandRows, rows);
    zeroRows(s.outputSums, y0, y1);
    zeroRows(s.anchorSums, y0, y1);
    zeroRows(s.outputCounts, y0, y1);
    zeroRows(s.anchorCounts, y0, y1);
    if (coarser) {
      const IntRect band{0, y0, INT_MAX, y1};
      resampleLevelPartOf(s.outputSums, coarser->outputSums, band, s.outputSumsStep);
      resampleLevelPartOf(s.anchorSums, coarser->anchorSums, band, s.anchorSumsStep);
      resampleLevelPartOf(s.outputCounts, coarser->outputCounts, band, s.outputCountsStep);
      resampleLevelPartOf(s.anchorCounts, coarser->anchorCounts, band, s.anchorCountsStep);
    }
    for (int y = y0; y < y1; ++y) {
      if (y + 1 < local.y) {
        const FloatRgb* row = out.rowBegin(y);
        const FloatRgb* below = out.rowBegin(y + 1);
        float* sums = s.outputSums.rowBegin(y);
        int* counts = s.outputCounts.rowBegin(y);
        for (int x = 0; x + 1 < local.x; ++x) {
          addRedDifference(row[x][0], row[x + 1][0], sums[x], counts[x]);
          addRedDifference(row[x][0], below[x][0], sums[x], counts[x]);
        }
      }
      if (y + 1 < measured.y) {
        const HalfRgb* row = anchor.rowBegin(y);
        const HalfRgb* below = anchor.rowBegin(y + 1);
        float* sums = s.anchorSums.rowBegin(y);
        int* counts = s.anchorCounts.rowBegin(y);
        for (int x = 0; x + 1 < measured.x; ++x) {
          const float a = row[x][0], right = row[x + 1][0];
          if (!(maxResponse > a && maxResponse > right)) continue;  // clipped: no noise measure
          addRedDifference(a, right, sums[x], counts[x]);
          addRedDifference(a, float(below[x][0]), sums[x], counts[x]);
        }
      }
      if (y < replaced.y) {
        FloatRgb* o = out.rowBegin(y);
        const HalfRgb* in = anchor.rowBegin(y);
        const float* oSum = s.outputSums.rowBegin(y);
        const int* oCount = s.outputCounts.rowBegin(y);
        const float* aSum = s.anchorSums.rowBegin(y);
        const int* aCount = s.anchorCounts.rowBegin(y);
        for (int x = 0; x < replaced.x; ++x) {
          const float a[3] = {merged[0][in[x][0].bits()], merged[1][in[x][1].bits()],
                              merged[2][in[x][2].bits()]};
          if (double(a[0]) > anchorRow.limits[0] || double(a[1]) > anchorRow.limits[1] ||
              double(a[2]) > anchorRow.limits[2])
            continue;
          if (oCount[x] < minCount || aCount[x] < minCount) continue;
          const float ratio = (aSum[x] / float(aCount[x])) / (oSum[x] / float(oCount[x]));
          if (!(panel.anchorOpacity > double(ratio))) continue;
          o[x] = FloatRgb(floored(a[0] + shift), floored(a[1] + shift), floored(a[2] + shift));
        }
      }
    }
  }
}

// Separation with the anchor step on levels of their own, whose own area is their whole
// bordered area: the step reads each pixel's right and lower neighbours.
template <class HalfLevel>
void separateWithAnchor(const SeparationSettings& panel, const SceneState& scene,
                        const std::vector<const SeparationRow*>& layers,
                        const std::vector<std::vector<HalfLevel>*>& pyramids, int anchor,
                        std::vector<PyramidPreviewImage<FloatRgb>>& output,
                        std::vector<PyramidPreviewImage<MaskValue>*>& mask) {
  std::vector<RedStatistics>& statistics = statisticsLike(output);
  const double evLast = layers.back()->relativeEv;
  const SeparationRow& anchorRow = *layers[std::size_t(anchor)];
  for (std::size_t i = 0; i < output.size(); ++i) {
    PyramidPreviewImage<FloatRgb>& out = output[i];
    blendSeparationLevel(panel, scene, layers, levelsLike(pyramids, out), out, mask[i], evLast);
    const PyramidPreviewImage<HalfRgb>& anchorLevel =
        levelLike(*pyramids[std::size_t(anchor)], out,
                  "blendSeparation(): the anchor pyramid has no level of the output's size");
    anchorStep(panel, scene, out, anchorLevel, statistics[i], i ? &statistics[i - 1] : nullptr,
               anchorRow, evLast);
  }
}

template <class T>
void copyOwnArea(const PyramidPreviewImage<T>& from, PyramidPreviewImage<T>& to) {
  const BufferRect a = ownArea(to);
  for (int y = a.y0; y < a.y1; ++y)
    std::copy(from.rowBegin(y) + a.x0, from.rowBegin(y) + a.x1, to.rowBegin(y) + a.x0);
}

}  // namespace

template <class HalfLevel>
std::unique_ptr<SeparationLevelMerge> SeparationLevelMerge::of(
    const SeparationSettings& panel, const SceneState& scene,
    const SourcePyramids<HalfLevel>& images, PyramidPreviewImage<FloatRgb>& output) {
  std::vector<const SeparationRow*> layers;
  std::vector<std::vector<HalfLevel>*> pyramids;
  if (layersOf(panel, images, layers, pyramids) >= 0 || layers.empty()) return nullptr;
  return std::make_unique<SeparationLevelMerge>(panel, scene, layers, levelsLike(pyramids, output),
                                                output, nullptr, layers.back()->relativeEv);
}

template <class HalfLevel, class FloatLevel, class MaskLevel>
void blendSeparation(const SeparationSettings& panel, const SceneState& scene,
                     const SourcePyramids<HalfLevel>& images, std::vector<FloatLevel>& output,
                     std::vector<MaskLevel>& mask) {
  std::vector<const SeparationRow*> layers;
  std::vector<std::vector<HalfLevel>*> pyramids;
  const int anchor = layersOf(panel, images, layers, pyramids);
  if (layers.empty()) {
    fillPyramid(output, FloatRgb(0.0f, 0.0f, 0.0f));
    if (panel.mask) fillPyramid(mask, MaskValue(0));
    return;
  }
  const double evLast = layers.back()->relativeEv;
  if (anchor < 0) {
    for (FloatLevel& level : output)
      blendSeparationLevel(panel, scene, layers, levelsLike(pyramids, level), level,
                           maskLike(mask, level), evLast);
    return;
  }
  std::vector<PyramidPreviewImage<MaskValue>*> maskLevels;
  if constexpr (IsView<FloatLevel>::value) {
    // The views' borders belong to other tiles: the anchor step runs on private copies of
    // the bordered areas, and only the own areas go back.
    std::vector<PyramidPreviewImage<FloatRgb>> merged(output.size());
    std::vector<PyramidPreviewImage<MaskValue>> marks(output.size());
    for (std::size_t i = 0; i < output.size(); ++i) {
      merged[i].assignGeometry(output[i]);
      PyramidPreviewImage<MaskValue>* view = maskLike(mask, output[i]);
      if (view) marks[i].assignGeometry(*view);
      maskLevels.push_back(view ? &marks[i] : nullptr);
    }
    separateWithAnchor(panel, scene, layers, pyramids, anchor, merged, maskLevels);
    for (std::size_t i = 0; i < output.size(); ++i) {
      copyOwnArea(merged[i], output[i]);
      if (panel.mask && maskLevels[i]) copyOwnArea(marks[i], *maskLike(mask, output[i]));
    }
  } else {
    for (FloatLevel& level : output) maskLevels.push_back(maskLike(mask, level));
    separateWithAnchor(panel, scene, layers, pyramids, anchor, output, maskLevels);
  }
}

template void blendSeparation(const SeparationSettings&, const SceneState&,
                              const SourcePyramids<PyramidPreviewImage<HalfRgb>>&,
                              std::vector<PyramidPreviewImage<FloatRgb>>&,
                              std::vector<PyramidPreviewImage<MaskValue>>&);
template void blendSeparation(const SeparationSettings&, const SceneState&,
                              const SourcePyramids<PyramidPreviewImageView<HalfRgb>>&,
                              std::vector<PyramidPreviewImageView<FloatRgb>>&,
                              std::vector<PyramidPreviewImageView<MaskValue>>&);
template void blendSeparation(const SeparationSettings&, const SceneState&,
                              const SourcePyramids<PyramidPreviewImageView<HalfRgb>>&,
                              std::vector<PyramidPreviewImage<FloatRgb>>&,
                              std::vector<PyramidPreviewImage<MaskValue>>&);
template std::unique_ptr<SeparationLevelMerge> SeparationLevelMerge::of(
    const SeparationSettings&, const SceneState&,
    const SourcePyramids<PyramidPreviewImageView<HalfRgb>>&, PyramidPreviewImage<FloatRgb>&);

}  // namespace orx
