#include "engine/blend/separationBlending.h"

#include "base/evRange.h"
#include "engine/blend/anchorBlending.h"
#include "engine/render/levelAreas.h"
#include "pyramid/levelResampling.h"

#include <algorithm>
#include <type_traits>

namespace orx {

namespace {

constexpr float evFloor = -evLimit;

inline float floored(float v) { return v > evFloor ? v : evFloor; }

// One row taking part, as the pixel loop reads it.
struct Layer {
  const SeparationRow* row;
  double limit;  // green separation limit
  MaskValue mark;
};

struct LevelParams {
  bool autoExposure;
  double transitionRange;
  double evLast;
  float shift;
};

// The selection of one pixel: v[j] is converted only once the walk reaches layer j, which
// gives what converting every layer first would give.
void separateRow(const Layer* layers, int n, const HalfRgb* const* in, FloatRgb* out,
                 MaskValue* mask, int x0, int x1, const LevelParams& p) {
  for (int x = x0; x < x1; ++x) {
    const auto merged = [&](int j) {
      const HalfRgb& h = in[j][x];
      FloatRgb v{float(h[0]), float(h[1]), float(h[2])};
      toMergedIntensity(&v[0], *layers[j].row, p.autoExposure, p.evLast);
      return v;
    };
    int sel = 0;
    FloatRgb v = merged(0);
    while (sel <= n - 2 && double(v[1]) > layers[sel].limit) v = merged(++sel);
    if (mask) mask[x] = layers[sel].mark;
    FloatRgb rgb = v;
    if (sel != n - 1) {
      const double limit = layers[sel].limit, value = v[1];
      if (value > limit - p.transitionRange) {
        const double f = limit - value, e = value - (limit - p.transitionRange), sum = e + f;
        if (sum > 0) {
          const FloatRgb darker = merged(sel + 1);
          for (int c = 0; c < 3; ++c) rgb[c] = float((darker[c] * e + v[c] * f) / sum);
        }
      }
    }
    out[x] = FloatRgb(floored(rgb[0] + p.shift), floored(rgb[1] + p.shift),
                      floored(rgb[2] + p.shift));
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

void blendSeparationLevel(const SeparationSettings& panel, const SceneState& scene,
                          const std::vector<const SeparationRow*>& rows,
                          const std::vector<const PyramidPreviewImage<HalfRgb>*>& sources,
                          PyramidPreviewImage<FloatRgb>& output, PyramidPreviewImage<MaskValue>* mask,
                          double evLast) {
  const int n = int(rows.size());
  vigra_precondition(n >= 1 && sources.size() == rows.size(),
                     "blendSeparationLevel(): needs one source level per layer");
  output.upperLeft();  // an empty level is the caller's broken precondition
  BufferRect area = ownArea(output);
  for (const PyramidPreviewImage<HalfRgb>* s : sources) {
    s->upperLeft();
    area.x1 = std::min(area.x1, s->width());
    area.y1 = std::min(area.y1, s->height());
  }
  if (!panel.mask) mask = nullptr;
  if (mask) {
    mask->upperLeft();
    area.x1 = std::min(area.x1, mask->width());
    area.y1 = std::min(area.y1, mask->height());
  }
  std::vector<Layer> layers(rows.size());
  for (int j = 0; j < n; ++j)
    layers[std::size_t(j)] = {rows[std::size_t(j)], rows[std::size_t(j)]->limits[1],
                              MaskValue(rows[std::size_t(j)]->selected ? 1 : 0)};
  const LevelParams p{panel.autoExposure, panel.transitionRange, evLast, shiftOf(scene)};
  std::vector<const HalfRgb*> in(rows.size());
  for (int y = area.y0; y < area.y1; ++y) {
    for (int j = 0; j < n; ++j) in[std::size_t(j)] = sources[std::size_t(j)]->rowBegin(y);
    MaskValue* m = mask ? mask->rowBegin(y) : nullptr;
    if (n == 1)
      copyRow(in[0], output.rowBegin(y), m, layers[0].mark, area.x0, area.x1, p.shift);
    else
      separateRow(layers.data(), n, in.data(), output.rowBegin(y), m, area.x0, area.x1, p);
  }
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

template <class T>
void placeZeroed(std::vector<PyramidPreviewImage<T>>& pyramid,
                 const std::vector<PyramidPreviewImage<FloatRgb>>& like) {
  pyramid.resize(like.size());
  for (std::size_t i = 0; i < like.size(); ++i) {
    pyramid[i].assignGeometry(like[i]);
    for (int y = 0; y < pyramid[i].height(); ++y)
      std::fill(pyramid[i].rowBegin(y), pyramid[i].rowBegin(y) + pyramid[i].width(), T(0, 0, 0));
  }
}

// The four statistic pyramids of one blend, all 0, placed like `output`. Each thread keeps
// its own from blend to blend, so that the tiles of a pass reuse their buffers.
struct AnchorStatistics {
  std::vector<PyramidPreviewImage<FloatRgb>> outputSums, anchorSums;
  std::vector<PyramidPreviewImage<IntRgb>> outputCounts, anchorCounts;
};

AnchorStatistics& statisticsLike(const std::vector<PyramidPreviewImage<FloatRgb>>& output) {
  thread_local AnchorStatistics statistics;
  placeZeroed(statistics.outputSums, output);
  placeZeroed(statistics.anchorSums, output);
  placeZeroed(statistics.outputCounts, output);
  placeZeroed(statistics.anchorCounts, output);
  return statistics;
}

// Separation with the anchor step on levels of their own, whose own area is their whole
// bordered area: the step reads each pixel's right and lower neighbours.
template <class HalfLevel>
void separateWithAnchor(const SeparationSettings& panel, const SceneState& scene,
                        const std::vector<const SeparationRow*>& layers,
                        const std::vector<std::vector<HalfLevel>*>& pyramids, int anchor,
                        std::vector<PyramidPreviewImage<FloatRgb>>& output,
                        std::vector<PyramidPreviewImage<MaskValue>*>& mask) {
  const std::size_t levels = output.size();
  AnchorStatistics& statistics = statisticsLike(output);
  auto& outputSums = statistics.outputSums;
  auto& anchorSums = statistics.anchorSums;
  auto& outputCounts = statistics.outputCounts;
  auto& anchorCounts = statistics.anchorCounts;
  const double evLast = layers.back()->relativeEv;
  const SeparationRow& anchorRow = *layers[std::size_t(anchor)];
  for (std::size_t i = 0; i < levels; ++i) {
    PyramidPreviewImage<FloatRgb>& out = output[i];
    blendSeparationLevel(panel, scene, layers, levelsLike(pyramids, out), out, mask[i], evLast);
    const PyramidPreviewImage<HalfRgb>& anchorLevel =
        levelLike(*pyramids[std::size_t(anchor)], out,
                  "blendSeparation(): the anchor pyramid has no level of the output's size");
    accumulateLocalDifferences(out, outputSums[i], outputCounts[i]);
    accumulateAnchorDifferences(panel.maxResponse, anchorLevel, anchorSums[i], anchorCounts[i]);
    applyAnchorImage(panel, scene, out, anchorLevel, outputSums[i], outputCounts[i],
                     anchorSums[i], anchorCounts[i], anchorRow, evLast);
    if (i + 1 == levels) break;
    resampleLevel(outputSums[i + 1], outputSums[i]);
    resampleLevel(anchorSums[i + 1], anchorSums[i]);
    resampleLevel(outputCounts[i + 1], outputCounts[i]);
    resampleLevel(anchorCounts[i + 1], anchorCounts[i]);
  }
}

template <class T>
void copyOwnArea(const PyramidPreviewImage<T>& from, PyramidPreviewImage<T>& to) {
  const BufferRect a = ownArea(to);
  for (int y = a.y0; y < a.y1; ++y)
    std::copy(from.rowBegin(y) + a.x0, from.rowBegin(y) + a.x1, to.rowBegin(y) + a.x0);
}

}  // namespace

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

}  // namespace orx
