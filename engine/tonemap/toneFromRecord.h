// The tone-mapping part of a render's settings from a project's stored record alone, without
// the panels: what the operator panels give once the editor applied the record to freshly
// reset panels, before the Navigator measured anything of the project's images. A render
// road then re-ranges the tone curve to the input range it measures, as the navigator chain
// does. No GUI.
#pragma once
#include <optional>
#include <utility>

#include "engine/RenderSettings.h"
#include "engine/records/toneMappingRecords.h"

namespace orx {

struct ToneChoice {
  int toneOperator = simplexOperator;  // a record without a known operator keeps Simplex
  int luminancePyramidMode = 1;        // the Compressor needs the full pyramid (3)
  // The active panel's values: no mapping tables or tone lookup yet, a fresh pole table
  // that measures nothing.
  MappingSettings mapping;
};

// `levelCount`: the frequency bands of the Compressor, the levels of the navigator's HDR
// pyramid (below 1: no bands). `inputRange`: the merged image's EV range the panels were
// given before the record was applied, if any (an editor that rendered the images first).
ToneChoice toneFromRecord(const ToneMappingRecord& record, int levelCount,
                          const std::optional<std::pair<double, double>>& inputRange = {});

}  // namespace orx
