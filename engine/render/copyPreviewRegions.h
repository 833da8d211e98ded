// The scrolling copy: moves already rendered pixels of a preview pipeline to a new
// placement, or copies newly rendered strips into place, level by level.
#pragma once
#include "engine/RenderSettings.h"

namespace orx {

// Which borders a copy leaves out: a set side copies only up to the window's edge there.
struct CopySides {
  bool left = false, top = false, right = false, bottom = false;
};

// Copies every level of every pyramid of `from` into the same level of `to` (both sets have
// the same number of image pyramids and levels), the pyramids shared out among
// workerThreadCount() threads. The region of a level is its bordered area, less the borders
// of the sides set, clipped to what both buffers hold. Rows and columns are walked in the
// directions given, which keeps a move inside one buffer correct when the caller picks them
// (top-down when the destination starts above the source, left-to-right when left of it).
void copyPreviewRegions(PipelineViews& from, PipelineViews& to, bool rowsTopDown,
                        bool columnsLeftToRight, CopySides sides);

}  // namespace orx
