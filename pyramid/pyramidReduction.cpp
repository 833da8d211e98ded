#include "pyramid/pyramidReduction.h"

#include "base/paths.h"
#include "base/parallel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <utility>

namespace orx {

namespace {

// Tiles of at most 300 x 300 reference pixels bound the part of a level one thread works on.
constexpr int maxTileSize = 300;
// A coarser level of fewer pixels is reduced by the calling thread alone: waking a team of
// sleeping workers, more so on a busy machine, costs more than the level's own work.
constexpr long long teamLevelPixels = 512 * 512;

// The buffer column of level column x, or -1 when the buffer does not hold it.
int bufferColumn(const HalfLevel& level, int x) {
  const int c = level.indexPosition(x, 0).x;
  const bool held = c < int(level.xIndex.size()) && c < level.width() && level.xIndex[c] == x;
  return held ? c : -1;
}

// Buffer entries [first, end) of one axis of a level placed for the whole image that hold
// the level coordinates of reference samples [from, to): the interior of a tile's view,
// without its border entries. Reference sample i lies at coordinate floor(i * L / R), and a
// level no larger than the reference has every coordinate in between, so neighbouring
// tiles' interiors meet without overlap and threads write disjoint parts of the level.
std::pair<int, int> interiorEntries(const IndexTable& index, int levelSize, int refSize, int from,
                                    int to) {
  auto entry = [&](int sample) {
    const int coordinate = int(std::int64_t(sample) * levelSize / refSize);
    return int(std::lower_bound(index.begin(), index.end(), coordinate) - index.begin());
  };
  return {entry(from), entry(to)};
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
  // Every row waits for memory at both of its ends, a page apart from the next row's: the
  // rows of a large level go to all processors, each row's copies being its own.
  const int rows = level.height();
  forEachRow(
      rows,
      [&](int y) {
        HalfRgb* row = level.rowBegin(y);
        for (const auto& [target, source] : copies) row[target] = row[source];
      },
      rows >= 512);
}

// Each tile computes the interior of its placement on the destination level, reading the
// source level around it. The levels' own index tables serve every tile: a tile's view
// tables are the same entries, so a tile needs no views of its own, and the taps of the
// level step are worked out once per thread rather than once per tile.
void reduceLevelTiles(int tileHeight, int tileWidth, vigra::Diff2D refSize, vigra::Diff2D origin,
                      vigra::Diff2D window, HalfPyramid::iterator destination,
                      std::vector<HalfResampleScratch>& scratches) {
  HalfLevel& coarse = *destination;
  const HalfLevel& fine = *(destination + 1);
  const int tileRows = tileWidth > 0 ? tileCount(window.y, tileHeight) : 0;
  const bool team = (long long)coarse.width() * coarse.height() >= teamLevelPixels;
  const int threads = team ? workerThreadCount() : 1;
  vigra_precondition(scratches.size() >= std::size_t(threads),
                     "reduceLevelTiles(): one scratch is needed for each worker.");
  std::atomic<std::size_t> taken{0};
  forEachTile(tileRows, threads, [&] {
    HalfResampleScratch* const scratch = &scratches[taken++];
    return [&, scratch, prepared = false](int row) mutable {
      const int y = origin.y + row * tileHeight;
      const auto [y0, y1] =
          interiorEntries(coarse.yIndex, coarse.levelSize.y, refSize.y, y,
                          y + std::min(tileHeight, window.y - row * tileHeight));
      // On coarse levels many tiles are thinner than a level pixel: nothing to compute.
      if (y0 >= y1) return;
      for (int x = 0; x < window.x; x += tileWidth) {
        const auto [x0, x1] =
            interiorEntries(coarse.xIndex, coarse.levelSize.x, refSize.x, origin.x + x,
                            origin.x + x + std::min(tileWidth, window.x - x));
        if (x0 >= x1) continue;
        if (!prepared) prepareHalfLevelStep(coarse, fine, *scratch);
        prepared = true;
        reduceHalfLevelPart(coarse, fine, IntRect{x0, y0, x1, y1}, *scratch);
      }
    };
  });
}

void reducePyramid(HalfPyramid& pyramid, bool wrap) {
  if (pyramid.empty() || pyramid.back().width() == 0 || pyramid.back().height() == 0) return;
  const int workers = workerThreadCount();
  // Kept from level to level: freeing and allocating the tables again would map and unmap
  // memory, which stops every thread of the process for a moment. Owned here rather than
  // by the threads, whose storage would outlive the reduction in the pool's threads.
  std::vector<HalfResampleScratch> scratches(std::size_t(std::max(workers, 1)));
  for (auto fine = pyramid.end() - 1;; --fine) {
    fillSideColumns(*fine, wrap);
    if (fine == pyramid.begin()) return;
    const auto coarse = fine - 1;
    // Checked here: nothing may throw inside the team.
    vigra_precondition(coarse->data() != nullptr,
                       "reducePyramid(): a coarser level holds no pixels; the caller must place "
                       "every level first.");
    vigra_precondition(
        LevelGeometry::isValidPlacement(fine->refSize, coarse->origin, coarse->window,
                                        fine->levelSize, fine->sampleRadius),
        "reducePyramid(): every level must be placed for the window of the "
        "next coarser level.");
    const vigra::Diff2D tile = reductionTileSize(coarse->window, workers);
    reduceLevelTiles(tile.y, tile.x, coarse->refSize, coarse->origin, coarse->window, coarse,
                     scratches);
  }
}

}  // namespace orx
