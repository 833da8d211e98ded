// Average blending: every merged pixel is a weighted mean, channel by channel, of the
// included source pixels brought to the exposure of the darkest one, each weighted by its
// row's weighting curve at the pixel's green value. "Color+" takes the colour differences
// from the two sources that bracket the weighted mean index instead. Results are log2 values
// shifted so that the scene's evHigh2 lands at 15.99609375, floored at -15.99609375.
#pragma once
#include "base/evRange.h"
#include "engine/RenderSettings.h"
#include "engine/blend/levelMerge.h"
#include "engine/render/levelAreas.h"
#include "engine/stats/evCounts.h"

#include <memory>
#include <vector>

namespace orx {

inline constexpr float evFloor = -evLimit;

// Merges every output level. Rows are walked from the last to the first and paired with
// their source pyramid by identity; included rows without a pyramid take no part. With no
// row taking part every output pixel becomes (0, 0, 0), unshifted.
template <class HalfLevel, class FloatLevel>
void blendAverage(const AverageSettings& panel, const SceneState& scene,
                  const SourcePyramids<HalfLevel>& images,
                  std::vector<FloatLevel>& output);

// Merges one level. `layers` are the rows taking part, lowest first (the last one is the
// darkest image); `sources` their levels of the output's level size, placed like it.
void blendAverageLevel(const AverageSettings& panel, const SceneState& scene,
                       const std::vector<const ExposeRow*>& layers,
                       const std::vector<const PyramidPreviewImage<HalfRgb>*>& sources,
                       PyramidPreviewImage<FloatRgb>& output);

// The Average merge of one level as a LevelMerge. The levels must outlive it and keep their
// placement.
class AverageLevelMerge : public LevelMerge {
 public:
  // As blendAverageLevel.
  AverageLevelMerge(const AverageSettings& panel, const SceneState& scene,
                    const std::vector<const ExposeRow*>& layers,
                    const std::vector<const PyramidPreviewImage<HalfRgb>*>& sources,
                    PyramidPreviewImage<FloatRgb>& output);
  // The merge of `output`, a level of the pyramid that blendAverage would merge from `images`;
  // null when no row takes part.
  template <class HalfLevel>
  static std::unique_ptr<AverageLevelMerge> of(const AverageSettings& panel,
                                               const SceneState& scene,
                                               const SourcePyramids<HalfLevel>& images,
                                               PyramidPreviewImage<FloatRgb>& output);

  const BufferRect& area() const override { return area_; }
  void run(const BufferRect& part) const override;

  // One row taking part, as the pixel loops read it.
  struct Layer {
    const double* weights;       // cells of the weight table
    EvCellLookup lookup;         // the weight table's cell of a green value
    const float* weightOfHalf;   // the weight of each half pattern of green (vector merge)
    double deltaEv;              // relative EV minus that of the darkest layer
    bool deltaEvInFloat;         // float(double(h) + deltaEv) == h + float(deltaEv) for any half h
    double offsets[3];
    double laneOffsets[24];      // offsets[c] for the interleaved samples of eight pixels
  };

 private:
  using Rows = void (*)(bool colorPlus, const std::vector<Layer>&,
                        const std::vector<const PyramidPreviewImage<HalfRgb>*>&,
                        PyramidPreviewImage<FloatRgb>&, float shift, const BufferRect&);
  bool colorPlus;
  std::vector<Layer> layers;
  std::vector<const PyramidPreviewImage<HalfRgb>*> sources;
  PyramidPreviewImage<FloatRgb>* output;
  float shift;
  BufferRect area_;
  Rows merge;
};

}  // namespace orx
