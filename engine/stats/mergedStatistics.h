// The statistics shown under the merged image's histogram: the green counts of a merged (or
// source) preview level and the lowest and highest EV they reach.
#pragma once
#include "engine/stats/evCounts.h"
#include "pyramid/PyramidPreviewImage.h"

namespace orx {

struct MergedStatistics {
  EvCounts green;   // every pixel of the level, on the standard EV axis
  double low = 0;   // centre of the lowest occupied cell
  double high = 0;  // centre of the highest occupied cell
};

// Counts the green channel of every pixel of the level. Any thread; reads the level only.
// A level without pixels gives empty counts, both ends at the centre past the last cell.
// Pixel: HalfRgb (a source image) or FloatRgb (the merged preview).
template <class Pixel>
MergedStatistics measureMergedStatistics(const PyramidPreviewImage<Pixel>& level);

}  // namespace orx
