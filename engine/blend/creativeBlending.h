// Creative blending: the sources are merged in the gradient domain. On every level the green
// forward differences of the included images are averaged, weighted by each row's table and by
// the panel's Intensity and Contrast tables, and integrated back by the Poisson solver; the
// red and blue differences from green, weighted by Saturation, are averaged and added on.
#pragma once
#include "engine/RenderSettings.h"

#include <vector>

namespace orx {

// Green serves as a sample's intensity: its value is looked up in the Intensity table and in
// the row's table, the length of its forward-difference gradient in the Contrast table, and
// the mean of |red - green| and |blue - green| in the Saturation table. A table lookup outside
// its range takes its first or last cell. Forward differences end at the last column and row
// of the level's bordered area (the neighbour is the sample itself). Results are log2 values
// shifted by evLimit - scene.evHigh2, unclamped.
//
// Writes the own area of every output level (a view's border stays its neighbours'); the
// working levels are private, so a view reads its sources' borders but writes nothing there.
// Rows are walked top first and paired with their source pyramid by identity; included rows
// without a pyramid take no part. With no row taking part every output pixel becomes (0, 0, 0),
// unshifted. Every source of a row taking part must have a level of every output level's size,
// placed like it, and the three panel tables and the rows' tables must exist; otherwise vigra's
// PreconditionViolation is raised. Runs on the calling thread alone.
template <class HalfLevel, class FloatLevel>
void blendCreative(const CreativeSettings& panel, const SceneState& scene,
                   const SourcePyramids<HalfLevel>& images, std::vector<FloatLevel>& output);

// The rows of `panel` that take part for the shown rows `shown` (identities): included and
// shown, top first.
std::vector<const ExposeRow*> creativeLayers(const CreativeSettings& panel,
                                             const std::vector<int>& shown);

// Sweeps of the Poisson solver on every level.
inline constexpr unsigned creativeSweeps = 20;

}  // namespace orx
