// The channel counts of images merged with tripod shifts: only the region that every shifted
// image covers is merged, so each image's red, green and blue values are counted over that
// common overlap, on EV axes that end at the channel maxima.
#pragma once
#include <vector>

#include "engine/stats/evCounts.h"
#include "pyramid/LevelGeometry.h"
#include "pyramid/RgbHalfRows.h"

// Positions are in the frame of the first image's unshifted pixels: an image with shift
// (sx, sy) shows its pixel (u, v) at (u + sx, v + sy). Bad input raises std::runtime_error
// before any work starts; the counts do not depend on the thread count.
namespace orx {

// An image's full-resolution window and its tripod shift.
struct ShiftedWindow {
  RgbHalfRows pixels;
  int shiftX = 0, shiftY = 0;
};

// The overlap of the shifted windows; empty (x0 >= x1 or y0 >= y1) when the shifts move
// them apart or there are none.
IntRect shiftOverlap(const std::vector<ShiftedWindow>& windows);

// Counts channel c of every pixel of `window` inside `overlap` on the EV axis ending at
// top[c] (evCellLookupEndingAt). An empty overlap gives empty counts.
void countOverlap(const ShiftedWindow& window, const IntRect& overlap, const double (&top)[3],
                  EvCounts (&counts)[3]);

}  // namespace orx
