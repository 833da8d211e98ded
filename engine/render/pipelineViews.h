// Views of a pipeline's pyramids, placed like them: what each thread of a pass or a copy
// works through while the pixels stay in the pipeline's buffers.
#pragma once
#include <vector>

#include "engine/RenderSettings.h"

namespace orx {

// Every image pyramid at its row identity, and the other five pyramids.
PipelineViews viewsOf(PipelinePyramids& set);
// The same with the image pyramids of `rows` only, in that order.
PipelineViews viewsOf(PipelinePyramids& set, const std::vector<int>& rows);

}  // namespace orx
