// Histogram refresh: once images carry tripod shifts only the region that every shifted image
// covers is merged, so the three channel histograms of each image are recounted over that
// common overlap, their EV axes anchored at the channel maxima.
#pragma once
#include <cstdint>
#include <vector>

#include "pyramid/LevelGeometry.h"
#include "image/model/Image.h"
#include "image/model/pixelEncoding.h"
#include "plot/Orx_Histogram.h"

namespace orx {

// Cell of every half bit pattern in `histogram` (its FindBin of the value as float), so that
// per-pixel binning is one table load.
void halfCellTable(const Orx_Histogram& histogram, std::vector<std::uint16_t>& table);

// Counts the channel `channel` of rows `y0` up to `y1` of `region` into `counts`, one entry
// per cell of `table`'s histogram.
void countHalfCells(const RgbHalfRows& region, int channel, int y0, int y1,
                    const std::vector<std::uint16_t>& table, std::vector<std::uint32_t>& counts);

// The overlap of the shifted images in the frame of the first image's unshifted pixels;
// empty (x0 >= x1 or y0 >= y1) when the shifts move them apart.
IntRect shiftOverlap(const std::vector<Image>& images);

// Body of the refresh's parallel region, run by each of its threads: counts the thread's
// block of the overlap's rows of `image` into its own histogram of each channel (index =
// thread number), then adds them into the image's histograms under one lock.
void accumulateHistograms(std::vector<Orx_Histogram>& red, std::vector<Orx_Histogram>& green,
                          std::vector<Orx_Histogram>& blue, ImageData& image,
                          const IntRect& overlap);

// Recounts the red, green and blue histograms of every image over the overlap, each axis
// moved to end at its channel maximum. Runs as a background task; the result does not depend
// on the thread count.
void refreshHistograms(std::vector<Image>& images);

}  // namespace orx
