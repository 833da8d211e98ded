// Filling an image pyramid: every coarser RGB half level from the next finer one, in
// parallel tiles, and the side columns of every level (wrap-around for a 360-degree
// panorama, edge replication otherwise).
#pragma once
#include "pyramid/levelResampling.h"

#include <vector>

namespace orx {

// An image pyramid is placed for the whole image (reference size = window = image size,
// origin (0, 0)) with the wrap margin on, so every level holds its columns plus
// bx = min(width, 10) side columns on each side; see configurePreviewPyramid.
using HalfPyramid = std::vector<HalfLevel>;

// Fills the side columns of every level and computes every level but the finest from the
// next finer one. Nothing happens when the finest level has no pixels. A coarser level
// without a buffer raises vigra's PreconditionViolation before any of its tiles runs.
// `wrap` (the 360 Pano switch) decides how side columns are filled. Each level of at least
// 512 x 512 pixels is one team of workerThreadCount() threads (a smaller one is reduced by the
// calling thread), and the side columns of a large level another, between two levels;
// results do not depend on the thread count.
void reducePyramid(HalfPyramid& pyramid, bool wrap);

// Side columns of one level: level columns -bx .. -1 and w .. w + bx - 1, bx = -wrapRect.x0,
// from the opposite edge (`wrap`) or repeating the edge column.
void fillSideColumns(HalfLevel& level, bool wrap);

// Tile size in reference pixels for a level window and a worker count:
// min(ceil(window / workers), 300) per axis.
vigra::Diff2D reductionTileSize(vigra::Diff2D window, int workers);

// One level on a team of workerThreadCount() threads (one thread for a destination level
// under 512 x 512 pixels): the tile rows 0, tileHeight, ... of the
// destination window are split statically into one block per thread. For each tile the
// interior of its placement on the destination level (the entries of a view placed on the
// tile, without its border entries) is resampled from the next finer level (destination + 1).
// `scratches` holds at least one working store for each thread of the team; the caller keeps
// them from level to level.
void reduceLevelTiles(int tileHeight, int tileWidth, vigra::Diff2D refSize, vigra::Diff2D origin,
                      vigra::Diff2D window, HalfPyramid::iterator destination,
                      std::vector<HalfResampleScratch>& scratches);

}  // namespace orx
