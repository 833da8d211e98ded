#include "pyramidReduction.h"

#include "PreviewState.h"
#include "PyramidPreviewImageView.h"
#include "paths.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace orx {

namespace {

// Tiles of at most 300 x 300 reference pixels bound each thread's intermediate level.
constexpr int maxTileSize = 300;

// The buffer column of level column x, or -1 when the buffer does not hold it.
int bufferColumn(const HalfLevel& level, int x) {
  const int c = level.indexPosition(x, 0).x;
  const bool held = c < int(level.xIndex.size()) && c < level.width() && level.xIndex[c] == x;
  return held ? c : -1;
}

// A tile's buffer part without the border entries on either side. Neighbouring tiles'
// interiors do not overlap, so threads write disjoint parts of the level.
IntRect interior(const HalfLevel& tile) {
  return IntRect{-tile.borderLo.x, -tile.borderLo.y, int(tile.xIndex.size()) - tile.borderHi.x,
                 int(tile.yIndex.size()) - tile.borderHi.y};
}

}  // namespace

vigra::Diff2D reductionTileSize(vigra::Diff2D window, int workers) {
  const float n = float(std::max(workers, 1));
  return vigra::Diff2D(std::min(int(std::ceil(float(window.x) / n)), maxTileSize),
                       std::min(int(std::ceil(float(window.y) / n)), maxTileSize));
}

void fillSideColumns(HalfLevel& level, bool wrap) {
  const int bx = -level.wrapRect.x0;
  const int w = level.levelSize.x;
  if (bx <= 0 || w <= 0 || !level.data()) return;
  std::vector<std::pair<int, int>> copies;  // (target, source) buffer columns
  auto add = [&](int target, int source) {
    const int t = bufferColumn(level, target);
    const int s = bufferColumn(level, source);
    if (t >= 0 && s >= 0) copies.emplace_back(t, s);
  };
  for (int i = 1; i <= bx; ++i) {
    add(-i, wrap ? w - i : 0);
    add(w - 1 + i, wrap ? i - 1 : w - 1);
  }
  for (int y = 0; y < level.height(); ++y) {
    HalfRgb* row = level.rowBegin(y);
    for (const auto& [target, source] : copies) row[target] = row[source];
  }
}

void reduceLevelTiles(int tileHeight, int tileWidth, vigra::Diff2D refSize, vigra::Diff2D origin,
                      vigra::Diff2D window, HalfPyramid::iterator destination) {
  HalfLevel& coarse = *destination;
  HalfLevel& fine = *(destination + 1);
  // Per-thread views and intermediate level, placed again for every tile.
  PyramidPreviewImageView<HalfRgb> sourceView(fine);
  PyramidPreviewImageView<HalfRgb> destinationView(coarse);
  HalfLevel intermediate;
  const int tileRows =
      tileHeight > 0 && tileWidth > 0 ? (window.y + tileHeight - 1) / tileHeight : 0;
  // No barrier after the loop: the end of the caller's team is one.
#pragma omp for schedule(static) nowait
  for (int row = 0; row < tileRows; ++row) {
    const int y = row * tileHeight;
    for (int x = 0; x < window.x; x += tileWidth) {
      const vigra::Diff2D tileOrigin = origin + vigra::Diff2D(x, y);
      const vigra::Diff2D tileSize(std::min(tileWidth, window.x - x),
                                   std::min(tileHeight, window.y - y));
      sourceView.configure(fine.refSize, tileOrigin, tileSize, fine.levelSize, fine.borderRect,
                           fine.wrapRect, fine.sampleRadius, fine.flags);
      destinationView.configure(refSize, tileOrigin, tileSize, coarse.levelSize, coarse.borderRect,
                                coarse.wrapRect, coarse.sampleRadius, coarse.flags);
      if (!sourceView.data() || !destinationView.data()) continue;
      reduceHalfLevelPart(destinationView, sourceView, intermediate, interior(destinationView));
    }
  }
}

void reducePyramid(HalfPyramid& pyramid) {
  if (pyramid.empty() || pyramid.back().width() == 0 || pyramid.back().height() == 0) return;
  const bool wrap = PreviewState::instance().pano360;
  const int workers = workerThreadCount();
  for (auto fine = pyramid.end() - 1;; --fine) {
    fillSideColumns(*fine, wrap);
    if (fine == pyramid.begin()) return;
    const auto coarse = fine - 1;
    // Checked here: nothing may throw inside the team.
    vigra_precondition(coarse->data() != nullptr,
                       "BasicImage::upperLeft(): image must have non-zero size.");
    vigra_precondition(
        LevelGeometry::isValidPlacement(fine->refSize, coarse->origin, coarse->window,
                                        fine->levelSize, fine->sampleRadius),
        "reducePyramid(): every level must be placed for the window of the "
        "next coarser level.");
    const vigra::Diff2D tile = reductionTileSize(coarse->window, workers);
#pragma omp parallel num_threads(workers)
    reduceLevelTiles(tile.y, tile.x, coarse->refSize, coarse->origin, coarse->window, coarse);
  }
}

}  // namespace orx
