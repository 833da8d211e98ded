// Average blending: every merged pixel is a weighted mean, channel by channel, of the
// included source pixels brought to the exposure of the darkest one, each weighted by its
// row's weighting curve at the pixel's green value. "Color+" takes the colour differences
// from the two sources that bracket the weighted mean index instead. Results are log2 values
// shifted so that PreviewState::evHigh2 lands at 15.99609375, floored at -15.99609375.
#pragma once
#include "engine/RenderSettings.h"

namespace orx {

inline constexpr float evFloor = -15.99609375f;

// Merges every output level. Rows are walked from the last to the first and paired with
// their source pyramid by identity; included rows without a pyramid take no part. With no
// row taking part every output pixel becomes (0, 0, 0), unshifted.
template <class HalfLevel, class FloatLevel>
void blendAverage(const AverageSettings& panel, const SourcePyramids<HalfLevel>& images,
                  std::vector<FloatLevel>& output);

// Merges one level. `layers` are the rows taking part, lowest first (the last one is the
// darkest image); `sources` their levels of the output's level size, placed like it.
void blendAverageLevel(const AverageSettings& panel, const std::vector<const ExposeRow*>& layers,
                       const std::vector<const PyramidPreviewImage<HalfRgb>*>& sources,
                       PyramidPreviewImage<FloatRgb>& output);

}  // namespace orx
