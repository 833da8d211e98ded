// Measurements on the navigator pipeline that steer every preview and the save: the pole
// means of the luminance levels and the mapping histogram with the tables post-processing
// applies.
#pragma once
#include "engine/RenderSettings.h"

namespace orx {

// Means of the first and last window row of every luminance level, coarsest first, into
// SceneState::topRowMeans and bottomRowMeans (both cleared first).
void computeLevelStatistics(SceneState& state,
                            std::vector<PyramidPreviewImage<float>>& luminance);

// What the operator panel shows of a new mapping histogram. Implemented by the views layer;
// the implementation must leave its display pointing at `histogram` (or a copy) before
// returning, as the caller may drop the previous histogram right after the call.
class MappingHistogramDisplay {
 public:
  virtual ~MappingHistogramDisplay() = default;
  // blackMax: the "Black Point" maximum (its minimum is -5); whiteMin: the "White Point"
  // minimum (its maximum is 5).
  virtual void showMappingHistogram(const std::shared_ptr<const CellTable>& histogram,
                                    double blackMax, double whiteMin) = 0;
};

// The cubic curve through (-S, -S), (mean, -0.4 S) and (0, 0), sampled at the centres of
// 4097 bins over [-S, 0]; the underflow and overflow take the first and last bin.
std::shared_ptr<CellTable> mappingCurveTable(double S, double mean);

// Shows the histogram of `tables` on `display`, with the Black and White Point limits its
// mean gives.
void showMappingTables(const MappingTables& tables, MappingHistogramDisplay& display);

// Measures the tone-mapped level's window: replaces `tables` (min, max, histogram of the
// values rescaled onto [-S, 0], curve table) and tells `display` (may be null) on the
// calling thread; S = evHigh2 - evLow2 of `scene`.
void updateMappingHistogram(MappingTables& tables, const SceneState& scene,
                            const PyramidPreviewImage<float>& level,
                            MappingHistogramDisplay* display);

}  // namespace orx
