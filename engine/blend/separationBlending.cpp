#include "engine/blend/separationBlending.h"

#include "base/evRange.h"
#include "engine/blend/anchorBlending.h"
#include "engine/blend/anchorRowVectors.h"
#include "engine/blend/separationRowVectors.h"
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
  scale->exif = !autoExposure;
  scale->exifOffset = key.exifOffset;
  std::copy_n(key.wbOffsets, 3, scale->wbOffsets);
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
  for (int x = separationVectors::separateRow(layers, n, in, out, mask, x0, x1, shift, evFloor);
       x < x1; ++x) {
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
    l.above = separationVectors::floatAbove(l.limit);
    l.low = l.limit - panel.transitionRange;
    l.mark = MaskValue(row.selected ? 1 : 0);
  }
}

void SeparationLevelMerge::run(const BufferRect& part) const { separate(part, false); }

void SeparationLevelMerge::runReadingAhead(const BufferRect& part) const {
  separate(part, true);
}

void SeparationLevelMerge::separate(const BufferRect& part, bool readAhead) const {
  const int n = int(layers.size());
  std::vector<const HalfRgb*> in(layers.size());
  for (int y = part.y0; y < part.y1; ++y) {
    for (int j = 0; j < n; ++j) in[std::size_t(j)] = sources[std::size_t(j)]->rowBegin(y);
    // Beyond the part too: the next band goes on below it.
    if (readAhead)
      for (const PyramidPreviewImage<HalfRgb>* s : sources)
        if (y + 2 < s->height()) prefetchPixels(s->rowBegin(y + 2), part.x0, part.x1);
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
// the anchor replaces a pixel, so the other channels are not kept. Only levels that a finer
// level reads keep all four; the finest keeps the sums of the output for its placement alone,
// since its rows are used as they are made.
struct RedStatistics {
  PyramidPreviewImage<float> outputSums, anchorSums;
  PyramidPreviewImage<int> outputCounts, anchorCounts;
};

// Each thread keeps its statistics from blend to blend, so that the tiles of a pass reuse
// their buffers.
std::vector<RedStatistics>& statisticsLike(const std::vector<PyramidPreviewImage<FloatRgb>>& output) {
  thread_local std::vector<RedStatistics> statistics;
  statistics.resize(output.size());
  for (std::size_t i = 0; i < output.size(); ++i) {
    RedStatistics& s = statistics[i];
    s.outputSums.assignGeometry(output[i]);
    if (i + 1 == output.size()) continue;
    s.anchorSums.assignGeometry(output[i]);
    s.outputCounts.assignGeometry(output[i]);
    s.anchorCounts.assignGeometry(output[i]);
  }
  return statistics;
}

// One buffer row of the four statistics.
struct StatisticsRow {
  float* outputSums;
  float* anchorSums;
  int* outputCounts;
  int* anchorCounts;
  // The same row from column x on.
  StatisticsRow at(int x) const {
    return {outputSums + x, anchorSums + x, outputCounts + x, anchorCounts + x};
  }
};

// The arithmetic of the level step's float and int members (levelResampling.h) for a tap of
// two or four samples: products summed in tap order, then divided by the weight sum unless
// it is 1.
inline float weighted(const ResampleTap& t, float v0, float v1, float v2, float v3) {
  float sum = t.weight[0] * v0 + t.weight[1] * v1;
  if (t.count == 4) {
    sum = sum + t.weight[2] * v2;
    sum = sum + t.weight[3] * v3;
  }
  return t.weightSum == 1.0f ? sum : sum / t.weightSum;
}

// roundedResampleInt without its branches for the magnitudes that counts have: below 2^30 a
// 32-bit truncation is exact and no saturation is reached.
inline int roundedCount(double v) {
  if (!(std::fabs(v) < 0x1p30)) return roundedResampleInt(v);
  const int q = int(v);
  const double r = v - double(q);
  return q + int(r >= 0.5) - int(r <= -0.5);
}

// Whether a two-sample tap gives back any equal pair of counts below 2^29 unchanged: its
// weights add up to exactly 1, so both products and their sum are exact (24 + 29 bits).
inline bool keepsEqualCounts(const ResampleTap& t) {
  return t.count == 2 && t.weightSum == 1.0f && double(t.weight[0]) + double(t.weight[1]) == 1.0;
}

inline int weighted(const ResampleTap& t, int v0, int v1, int v2, int v3) {
  double sum = double(t.weight[0]) * v0 + double(t.weight[1]) * v1;
  if (t.count == 4) {
    sum = sum + double(t.weight[2]) * v2;
    sum = sum + double(t.weight[3]) * v3;
  }
  return roundedCount(t.weightSum == 1.0f ? sum : sum / double(t.weightSum));
}

// The same for a tap that keepsEqualCounts, skipping the arithmetic for equal counts.
inline int weightedUnit(const ResampleTap& t, int v0, int v1) {
  if (v0 == v1 && unsigned(v0) < (1u << 29)) return v0;
  return roundedCount(double(t.weight[0]) * v0 + double(t.weight[1]) * v1);
}

// Destination pixel of tap `t` from the intermediate row `v`.
inline float resampled(const ResampleTap& t, const float* v) {
  if (t.count == 1) return v[t.index[0]];
  if (t.count == 2) return weighted(t, v[t.index[0]], v[t.index[1]], 0.0f, 0.0f);
  return weighted(t, v[t.index[0]], v[t.index[1]], v[t.index[2]], v[t.index[3]]);
}

// `unit`: whether `t` keepsEqualCounts.
inline int resampled(const ResampleTap& t, bool unit, const int* v) {
  if (unit) return weightedUnit(t, v[t.index[0]], v[t.index[1]]);
  if (t.count == 1) return v[t.index[0]];
  if (t.count == 2) return weighted(t, v[t.index[0]], v[t.index[1]], 0, 0);
  return weighted(t, v[t.index[0]], v[t.index[1]], v[t.index[2]], v[t.index[3]]);
}

// The four statistics of a level resampled from the coarser level's, one row at a time, each
// as resampleLevelPartOf gives it (taps, arithmetic, and zeros where no tap reaches): they are
// placed alike, so one set of taps serves all four, and the row just made is at hand for its
// differences and replacements.
class StatisticsStep {
 public:
  // `shape`: the finer level's output sums (their placement and buffer); `coarser` the coarser
  // level's statistics, null at the coarsest level. Only buffer columns [columnsFrom,
  // columnsTo) are resampled (a few more before them); the others become 0.
  void prepare(const PyramidPreviewImage<float>& shape, const RedStatistics* coarser,
               int columnsFrom = 0, int columnsTo = INT_MAX) {
    from = coarser;
    width = shape.width();
    lo = 0;
    hi = 0;
    if (!from) return;
    const PyramidPreviewImage<float>& s = from->outputSums;
    sourceUsed = vigra::Diff2D(std::min(int(s.xIndex.size()), s.width()),
                               std::min(int(s.yIndex.size()), s.height()));
    copies = s.levelSize.y == shape.levelSize.y;
    if (copies) {
      rows = std::min(sourceUsed.y, shape.height());
      columns = std::min(sourceUsed.x, width);
      hi = columns;
      return;
    }
    prepareLevelStepOf(shape, s, step);
    rows = std::min(int(step.rowTaps.size()), std::min(int(shape.yIndex.size()), shape.height()));
    columns = std::min(int(step.columnTaps.size()), width);
    // From a block's start, where the column pass's vector blocks begin.
    lo = std::clamp(std::max(columnsFrom, 0) / 8 * 8, 0, columns);
    hi = std::clamp(columnsTo, lo, columns);
    if (hi <= lo) {
      lo = hi = 0;
      return;
    }
    first = INT_MAX;
    int end = 0;
    for (int k = lo; k < hi; ++k) {
      first = std::min(first, step.columnTaps[std::size_t(k)].index[0]);
      const ResampleTap& t = step.columnTaps[std::size_t(k)];
      end = std::max(end, t.index[t.count - 1] + 1);
    }
    if (columns < 1) return;
    // Column taps relative to the intermediate row's first column.
    for (int k = 0; k < columns; ++k)
      for (int& index : step.columnTaps[std::size_t(k)].index) index -= first;
    middleCount = std::max(std::min(end, sourceUsed.x) - first, 0);
    unitColumns.resize(std::size_t(columns));
    for (int k = 0; k < columns; ++k)
      unitColumns[std::size_t(k)] = keepsEqualCounts(step.columnTaps[std::size_t(k)]);
    arrangeTwoSampleColumns();
    // Zeros past the source's columns, as in the level step's intermediate row.
    // Eight more, which the column pass's blocks may read.
    const std::size_t length = std::size_t(end - first) + 8;
    for (std::vector<float>& m : middleSums) m.assign(length, 0.0f);
    for (std::vector<int>& m : middleCounts) m.assign(length, 0);
  }

  void row(int y, const StatisticsRow& out) {
    int start = 0, done = 0;
    if (from && y < rows && hi > lo) {
      if (copies)
        copyRow(y, out);
      else
        resampleRow(step.rowTaps[std::size_t(y)], out);
      start = lo;
      done = hi;
    }
    for (const auto& [x0, x1] : {std::pair<int, int>(0, start), std::pair<int, int>(done, width)}) {
      std::fill(out.outputSums + x0, out.outputSums + x1, 0.0f);
      std::fill(out.anchorSums + x0, out.anchorSums + x1, 0.0f);
      std::fill(out.outputCounts + x0, out.outputCounts + x1, 0);
      std::fill(out.anchorCounts + x0, out.anchorCounts + x1, 0);
    }
  }

 private:
  void arrangeTwoSampleColumns() {
    anchorVectors::TwoSampleColumns& t = twoSample;
    const std::size_t n = std::size_t(columns);
    for (std::vector<int>* v : {&t.index0, &t.index1}) v->resize(n);
    for (std::vector<float>* v : {&t.weight0, &t.weight1, &t.weightSum}) v->resize(n);
    t.blockUsable.assign(n / 8, 1);
    for (std::size_t k = 0; k < n; ++k) {
      const ResampleTap& tap = step.columnTaps[k];
      t.index0[k] = tap.index[0];
      t.index1[k] = tap.index[1];
      t.weight0[k] = tap.weight[0];
      t.weight1[k] = tap.weight[1];
      t.weightSum[k] = tap.weightSum;
      if (tap.count != 2 && k / 8 < t.blockUsable.size()) t.blockUsable[k / 8] = 0;
    }
    t.blockStart.assign(n / 8, -1);
    for (std::size_t b = 0; b < t.blockStart.size(); ++b) {
      int start = INT_MAX, last = INT_MIN;
      for (std::size_t k = 8 * b; k < 8 * b + 8; ++k) {
        start = std::min({start, t.index0[k], t.index1[k]});
        last = std::max({last, t.index0[k], t.index1[k]});
      }
      if (last - start < 8) t.blockStart[b] = start;
    }
    t.blockSmallWeights.assign(n / 8, 1);
    for (std::size_t k = 0; k < 8 * (n / 8); ++k)
      if (!anchorVectors::eighthWeights(t.weight0[k], t.weight1[k], t.weightSum[k]))
        t.blockSmallWeights[k / 8] = 0;
  }

  void copyRow(int y, const StatisticsRow& out) const {
    std::copy_n(from->outputSums.rowBegin(y), columns, out.outputSums);
    std::copy_n(from->anchorSums.rowBegin(y), columns, out.anchorSums);
    std::copy_n(from->outputCounts.rowBegin(y), columns, out.outputCounts);
    std::copy_n(from->anchorCounts.rowBegin(y), columns, out.anchorCounts);
  }

  // The row pass into the four intermediate rows, then the column pass out of them.
  void resampleRow(const ResampleTap& tap, const StatisticsRow& out) {
    const float* sums[2][4];
    const int* counts[2][4];
    for (int j = 0; j < 4; ++j) {
      sums[0][j] = from->outputSums.rowBegin(tap.index[j]) + first;
      sums[1][j] = from->anchorSums.rowBegin(tap.index[j]) + first;
      counts[0][j] = from->outputCounts.rowBegin(tap.index[j]) + first;
      counts[1][j] = from->anchorCounts.rowBegin(tap.index[j]) + first;
    }
    for (int side = 0; side < 2; ++side) {
      middleRow(tap, sums[side], middleSums[side].data());
      middleRow(tap, counts[side], middleCounts[side].data());
    }
    columnPass({{middleSums[0].data(), middleSums[1].data()},
                {middleCounts[0].data(), middleCounts[1].data()},
                {out.outputSums, out.anchorSums},
                {out.outputCounts, out.anchorCounts}});
  }

  // The vector blocks wherever they are usable; a block that is not (a one-sample tap at a
  // level's edge, counts too large) and the tail the portable way.
  void columnPass(const anchorVectors::StatisticsColumns& r) const {
    const ResampleTap* taps = step.columnTaps.data();
    for (int x = lo; x < hi;) {
      x = anchorVectors::weightedColumns(twoSample, r, hi, x);
      for (const int end = std::min(x + 8, hi); x < end; ++x)
        for (int side = 0; side < 2; ++side) {
          r.sums[side][x] = resampled(taps[x], r.middleSums[side]);
          r.counts[side][x] =
              resampled(taps[x], unitColumns[std::size_t(x)], r.middleCounts[side]);
        }
    }
  }

  // The row pass of one statistic: tap j reads source row `in[j]`.
  template <class T>
  void middleRow(const ResampleTap& tap, const T* const* in, T* middle) const {
    if (tap.count == 1) {
      std::copy_n(in[0], middleCount, middle);
    } else if (tap.count == 4) {
      for (int i = 0; i < middleCount; ++i)
        middle[i] = weighted(tap, in[0][i], in[1][i], in[2][i], in[3][i]);
    } else {
      const int done = anchorVectors::weightedRow(tap.weight[0], tap.weight[1], tap.weightSum,
                                                  in[0], in[1], middle, middleCount);
      for (int i = done; i < middleCount; ++i)
        middle[i] = weighted(tap, in[0][i], in[1][i], T(0), T(0));
    }
  }

  const RedStatistics* from = nullptr;
  bool copies = false;
  int width = 0, rows = 0, columns = 0, first = 0, middleCount = 0;
  int lo = 0, hi = 0;  // the columns resampled
  vigra::Diff2D sourceUsed;
  ResampleScratch<float> step;
  std::vector<float> middleSums[2];
  std::vector<int> middleCounts[2];
  std::vector<char> unitColumns;  // per column tap: keepsEqualCounts
  anchorVectors::TwoSampleColumns twoSample;
};

// Without a branch, which the mix of counted and skipped differences would mispredict; the
// sum keeps its bits where nothing is added.
inline void addRedDifference(float a, float b, float& sum, int& count) {
  const float d = std::fabs(b - a);
  const bool counted = d > smallestDifference && d < largestDifference;
  const float added = sum + d;
  sum = counted ? added : sum;
  count += int(counted);
}

// The separated output's red differences of row `row` to its right and lower neighbours,
// pixels [0, width - 1).
void outputDifferences(const FloatRgb* row, const FloatRgb* below, float* sums, int* counts,
                       int width) {
  const int done = anchorVectors::outputDifferences(row, below, smallestDifference,
                                                    largestDifference, sums, counts, width);
  for (int x = done; x + 1 < width; ++x) {
    addRedDifference(row[x][0], row[x + 1][0], sums[x], counts[x]);
    addRedDifference(row[x][0], below[x][0], sums[x], counts[x]);
  }
}

// The same for the anchor, where neither the pixel nor its right neighbour is clipped.
void anchorDifferences(const HalfRgb* row, const HalfRgb* below, float maxResponse, float* sums,
                       int* counts, int width) {
  const int done = anchorVectors::anchorDifferences(row, below, maxResponse, smallestDifference,
                                                    largestDifference, sums, counts, width);
  for (int x = done; x + 1 < width; ++x) {
    const float a = row[x][0], right = row[x + 1][0];
    if (!(maxResponse > a && maxResponse > right)) continue;  // clipped: no noise measure
    addRedDifference(a, right, sums[x], counts[x]);
    addRedDifference(a, float(below[x][0]), sums[x], counts[x]);
  }
}

using Replacement = anchorVectors::ReplacementTests;

// The tests are those of applyAnchorImage, cheapest first: the counts lie at hand, the
// merged scale's tables are large.
void replacePixel(const Replacement& r, const HalfRgb& in, const StatisticsRow& s, int x,
                  FloatRgb& o) {
  if (s.outputCounts[x] < r.minCount || s.anchorCounts[x] < r.minCount) return;
  const float red = r.scale->channel[0][in[0].bits()];
  if (double(red) > r.limits[0]) return;
  const float ratio = (s.anchorSums[x] / float(s.anchorCounts[x])) /
                      (s.outputSums[x] / float(s.outputCounts[x]));
  if (!(r.opacity > double(ratio))) return;
  const float green = r.scale->channel[1][in[1].bits()];
  const float blue = r.scale->channel[2][in[2].bits()];
  if (double(green) > r.limits[1] || double(blue) > r.limits[2]) return;
  o = FloatRgb(floored(red + r.shift), floored(green + r.shift), floored(blue + r.shift));
}

void replaceRow(const Replacement& r, const HalfRgb* in, const StatisticsRow& s, FloatRgb* o,
                int width) {
  const int done = anchorVectors::replaceRow(r, in, s.outputSums, s.anchorSums, s.outputCounts,
                                             s.anchorCounts, o, width);
  for (int x = done; x < width; ++x) replacePixel(r, in[x], s, x, o[x]);
}

// One thread's working rows of the finest level's statistics.
struct StatisticsRows {
  std::vector<float> sums[2];
  std::vector<int> counts[2];
  StatisticsRow resized(int width) {
    for (std::vector<float>& v : sums) v.resize(std::size_t(width));
    for (std::vector<int>& v : counts) v.resize(std::size_t(width));
    return {sums[0].data(), sums[1].data(), counts[0].data(), counts[1].data()};
  }
};

// The anchor step of one separated level, as accumulateLocalDifferences,
// accumulateAnchorDifferences and applyAnchorImage do it in turn, for red statistics and a
// row at a time: the row's statistics resampled from the coarser level (`coarser`, null at
// the coarsest) and its differences are still in cache when its pixels are replaced. Row y's
// differences read rows y and y + 1 only, so replacing row y after them changes nothing that
// a later row reads. `keep`: whether a finer level reads this level's statistics; otherwise
// they live in one row. `replaced`: the buffer area whose pixels the step may replace; a
// level that keeps no statistics measures them only there, one that keeps them over `kept`.
// `merge`: the level's separation, which the step runs over the rows of `separated`, a part
// of its area.
void anchorStep(const SeparationSettings& panel, const SceneState& scene,
                PyramidPreviewImage<FloatRgb>& out, const PyramidPreviewImage<HalfRgb>& anchor,
                RedStatistics& s, const RedStatistics* coarser, bool keep,
                const SeparationRow& anchorRow, double evLast, const BufferRect& replacedArea,
                const SeparationLevelMerge& merge, const BufferRect& separated,
                const BufferRect& kept) {
  thread_local StatisticsStep step;
  thread_local StatisticsRows working;
  out.upperLeft();
  anchor.upperLeft();
  const BufferRect a = keep ? kept : replacedArea;
  step.prepare(s.outputSums, coarser, a.x0, a.x1);
  const int width = s.outputSums.width(), height = s.outputSums.height();
  const vigra::Diff2D local(std::min(int(out.xIndex.size()), width),
                            std::min(int(out.yIndex.size()), height));
  const vigra::Diff2D measured(std::min(int(anchor.xIndex.size()), width),
                               std::min(int(anchor.yIndex.size()), height));
  const vigra::Diff2D replaced(std::min({int(out.xIndex.size()), anchor.width(), width}),
                               std::min({int(out.yIndex.size()), anchor.height(), height}));
  const std::shared_ptr<const MergedScale> scale =
      mergedScale(anchorRow, panel.autoExposure, evLast);
  const Replacement r{scale.get(),
                      {anchorRow.limits[0], anchorRow.limits[1], anchorRow.limits[2]},
                      shiftOf(scene),
                      evFloor,
                      anchorMinimumCount(panel.noiseSuppression),
                      panel.anchorOpacity};
  const StatisticsRow scratch = keep ? StatisticsRow{} : working.resized(width);
  // Pixel x's differences read x + 1: the columns measured reach one past those replaced.
  const int x0 = std::max(a.x0, 0);
  const int localEnd = std::min(a.x1 + 1, local.x), measuredEnd = std::min(a.x1 + 1, measured.x);
  const int replacedEnd = std::min({replacedArea.x1, replaced.x});
  const int replacedStart = std::max(replacedArea.x0, 0);
  // The level is separated a band of rows ahead of the rows measured, so that its rows are
  // still in cache for the differences and replacements.
  int merged = separated.y0;
  const auto separateThrough = [&](int last) {
    for (const int end = std::min(last + 1, separated.y1); merged < end;) {
      const int next = std::min(merged + 8, separated.y1);
      merge.runReadingAhead({separated.x0, merged, separated.x1, next});
      merged = next;
    }
  };
  for (int y = std::max(a.y0, 0); y < std::min(a.y1, height); ++y) {
    separateThrough(y + 1);
    const StatisticsRow row =
        keep ? StatisticsRow{s.outputSums.rowBegin(y), s.anchorSums.rowBegin(y),
                             s.outputCounts.rowBegin(y), s.anchorCounts.rowBegin(y)}
             : scratch;
    step.row(y, row);
    // A row whose statistics only its own replacements read is measured and replaced in one
    // walk where the three passes cover the same columns; its tail takes the passes in turn.
    int from = x0;
    if (!keep && y + 1 < local.y && y + 1 < measured.y && y < replaced.y &&
        y >= replacedArea.y0 && y < replacedArea.y1 && replacedStart == x0 &&
        localEnd == replacedEnd + 1 && measuredEnd == replacedEnd + 1 && replacedEnd > x0)
      from += anchorVectors::measureAndReplaceRow(
          r, panel.maxResponse, smallestDifference, largestDifference, anchor.rowBegin(y) + x0,
          anchor.rowBegin(y + 1) + x0, row.outputSums + x0, row.anchorSums + x0,
          row.outputCounts + x0, row.anchorCounts + x0, out.rowBegin(y) + x0,
          out.rowBegin(y + 1) + x0, localEnd - x0);
    if (y + 1 < local.y && localEnd > from)
      outputDifferences(out.rowBegin(y) + from, out.rowBegin(y + 1) + from,
                        row.outputSums + from, row.outputCounts + from, localEnd - from);
    if (y + 1 < measured.y && measuredEnd > from)
      anchorDifferences(anchor.rowBegin(y) + from, anchor.rowBegin(y + 1) + from,
                        panel.maxResponse, row.anchorSums + from, row.anchorCounts + from,
                        measuredEnd - from);
    const int replacedFrom = std::max(replacedStart, from);
    if (y < replaced.y && y >= replacedArea.y0 && y < replacedArea.y1 &&
        replacedEnd > replacedFrom)
      replaceRow(r, anchor.rowBegin(y) + replacedFrom, row.at(replacedFrom),
                 out.rowBegin(y) + replacedFrom, replacedEnd - replacedFrom);
  }
  separateThrough(separated.y1 - 1);
}

// Separation with the anchor step on levels of their own, whose own area is their whole
// bordered area: the step reads each pixel's right and lower neighbours.
template <class HalfLevel>
void separateWithAnchor(const SeparationSettings& panel, const SceneState& scene,
                        const std::vector<const SeparationRow*>& layers,
                        const std::vector<std::vector<HalfLevel>*>& pyramids, int anchor,
                        std::vector<PyramidPreviewImage<FloatRgb>>& output,
                        std::vector<PyramidPreviewImage<MaskValue>*>& mask,
                        SeparationOutput reads) {
  std::vector<RedStatistics>& statistics = statisticsLike(output);
  const double evLast = layers.back()->relativeEv;
  const SeparationRow& anchorRow = *layers[std::size_t(anchor)];
  for (std::size_t i = 0; i < output.size(); ++i) {
    PyramidPreviewImage<FloatRgb>& out = output[i];
    // Row y's differences read rows y and y + 1, before row y is replaced, and a separated
    // row reads only the sources: the step may separate the rows as it goes.
    const SeparationLevelMerge merge(panel, scene, layers, levelsLike(pyramids, out), out,
                                     mask[i], evLast);
    const PyramidPreviewImage<HalfRgb>& anchorLevel =
        levelLike(*pyramids[std::size_t(anchor)], out,
                  "blendSeparation(): the anchor pyramid has no level of the output's size");
    const bool finest = i + 1 == output.size();
    const BufferRect replaced = reads == SeparationOutput::everyLevel ? borderedArea(out)
                                : finest                              ? windowArea(out)
                                                                      : BufferRect{};
    const RedStatistics& s = statistics[i];
    BufferRect kept{0, 0, s.outputSums.width(), s.outputSums.height()};
    BufferRect separated = merge.area();
    if (reads == SeparationOutput::finestWindow) {
      // The finest level's window reads its own statistics, and through them each coarser
      // level's near its window: a step's taps reach about half as far past the coarser
      // window as the finer level is measured past its own, plus their spread and rounding,
      // so four positions past each window suffice. Differences read one column and one row
      // more.
      constexpr int margin = 4;
      const BufferRect w = finest ? replaced : windowArea(out);
      const BufferRect m{std::max(w.x0 - (finest ? 0 : margin), 0),
                         std::max(w.y0 - (finest ? 0 : margin), 0),
                         std::min(w.x1 + (finest ? 0 : margin), kept.x1),
                         std::min(w.y1 + (finest ? 0 : margin), kept.y1)};
      if (!finest) kept = m;
      separated.x0 = std::max(separated.x0, m.x0);
      separated.y0 = std::max(separated.y0, m.y0);
      separated.x1 = std::min(separated.x1, m.x1 + 1);
      separated.y1 = std::min(separated.y1, m.y1 + 1);
    }
    anchorStep(panel, scene, out, anchorLevel, statistics[i], i ? &statistics[i - 1] : nullptr,
               !finest, anchorRow, evLast, replaced, merge, separated, kept);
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
                     std::vector<MaskLevel>& mask, SeparationOutput reads) {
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
    separateWithAnchor(panel, scene, layers, pyramids, anchor, merged, maskLevels, reads);
    for (std::size_t i = 0; i < output.size(); ++i) {
      copyOwnArea(merged[i], output[i]);
      if (panel.mask && maskLevels[i]) copyOwnArea(marks[i], *maskLike(mask, output[i]));
    }
  } else {
    for (FloatLevel& level : output) maskLevels.push_back(maskLike(mask, level));
    separateWithAnchor(panel, scene, layers, pyramids, anchor, output, maskLevels, reads);
  }
}

template void blendSeparation(const SeparationSettings&, const SceneState&,
                              const SourcePyramids<PyramidPreviewImage<HalfRgb>>&,
                              std::vector<PyramidPreviewImage<FloatRgb>>&,
                              std::vector<PyramidPreviewImage<MaskValue>>&, SeparationOutput);
template void blendSeparation(const SeparationSettings&, const SceneState&,
                              const SourcePyramids<PyramidPreviewImageView<HalfRgb>>&,
                              std::vector<PyramidPreviewImageView<FloatRgb>>&,
                              std::vector<PyramidPreviewImageView<MaskValue>>&, SeparationOutput);
template void blendSeparation(const SeparationSettings&, const SceneState&,
                              const SourcePyramids<PyramidPreviewImageView<HalfRgb>>&,
                              std::vector<PyramidPreviewImage<FloatRgb>>&,
                              std::vector<PyramidPreviewImage<MaskValue>>&, SeparationOutput);
template std::unique_ptr<SeparationLevelMerge> SeparationLevelMerge::of(
    const SeparationSettings&, const SceneState&,
    const SourcePyramids<PyramidPreviewImageView<HalfRgb>>&, PyramidPreviewImage<FloatRgb>&);

}  // namespace orx
