// The moving-object anchor of Separation blending: separated pixels are replaced by the
// anchor image's where the anchor lies within its row's separation limits and its local
// noise (mean absolute log2 difference of neighbours) is not much above that of the separated
// result. The noise statistics are built coarse to fine: each level adds its own neighbour
// differences to those resampled from the coarser level.
#pragma once
#include "engine/RenderSettings.h"

namespace orx {

// All functions walk the used part of a level, its index tables' extent; the right neighbour
// of a pixel is the next buffer column, the lower one the next buffer row. The levels of one
// size (output, anchor, statistics) are placed alike. Only the red channel of the statistics
// decides; all three are kept.

// Differences counted lie strictly between these, in log2 units: smaller ones are
// quantisation, larger ones edges rather than noise.
inline constexpr float smallestDifference = 0.001f;
inline constexpr float largestDifference = 8.0f;

// Adds the separated output's neighbour differences (horizontal, then vertical) to `sums` and
// `counts`; the last row and column of the used part add none.
void accumulateLocalDifferences(const PyramidPreviewImage<FloatRgb>& output,
                                PyramidPreviewImage<FloatRgb>& sums,
                                PyramidPreviewImage<IntRgb>& counts);
// The same for the anchor's half level, counting only pixel pairs whose red values (the
// pixel and its right neighbour) both lie below `maxResponse`: clipped pixels measure no noise.
void accumulateAnchorDifferences(float maxResponse, const PyramidPreviewImage<HalfRgb>& anchor,
                                 PyramidPreviewImage<FloatRgb>& sums,
                                 PyramidPreviewImage<IntRgb>& counts);

// The least number of red differences both statistics must rest on for "Noise suppression"
// n: trunc(n (8 n + 4) / 10), 1, 4, 8, 14, 22 for 1 .. 5; at least 1.
int anchorMinimumCount(double noiseSuppression);

// Replaces output pixels by the anchor's, on the merged scale of `anchorRow` (relative to
// evLast) and shifted like the output, where no channel exceeds the row's limit, both red
// counts reach anchorMinimumCount, and "Anchor Image Opacity" exceeds the ratio of the
// anchor's mean red difference to the output's.
void applyAnchorImage(const SeparationSettings& panel, const SceneState& scene,
                      PyramidPreviewImage<FloatRgb>& output,
                      const PyramidPreviewImage<HalfRgb>& anchor,
                      const PyramidPreviewImage<FloatRgb>& outputSums,
                      const PyramidPreviewImage<IntRgb>& outputCounts,
                      const PyramidPreviewImage<FloatRgb>& anchorSums,
                      const PyramidPreviewImage<IntRgb>& anchorCounts,
                      const SeparationRow& anchorRow, double evLast);

}  // namespace orx
