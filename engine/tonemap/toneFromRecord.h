// The tone-mapping part of a render's settings from a project's stored record alone, without
// the panels: what the operator panels give once the editor applied the record to freshly
// reset panels, before the Navigator measured anything of the project's images. A render
// road then re-ranges the tone curve to the input range it measures, as the navigator chain
// does. No GUI.
#pragma once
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
// pyramid (below 1: no bands). `displayDynamicRange`: the project's parameter set's display
// range in EV, which the panels take as their Dynamic Range before the record (8 leaves it).
ToneChoice toneFromRecord(const ToneMappingRecord& record, int levelCount,
                          double displayDynamicRange);

}  // namespace orx
