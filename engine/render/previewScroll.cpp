/*
 * Plans how the preview follows a scroll. planPreviewScroll compares the held and shown
 * geometries. When they match in sizes and overlap, it records the overlap to move, the column and
 * row strips the move exposes, the walking order, and which borders each strip copy leaves out.
 * tileCount turns regions into progress units.
 */
#include "engine/render/previewScroll.h"

#include <algorithm>
#include <cstdlib>

namespace orx {

int tileCount(vigra::Diff2D window, int tileWidth, int tileHeight) {
  if (window.x < 1 || window.y < 1) return 0;
  // Division rounded up on each axis: a 100x50 window in 64x32 tiles gives 2 x 2 = 4.
  return ((window.y + tileHeight - 1) / tileHeight) * ((window.x + tileWidth - 1) / tileWidth);
}

PreviewScrollPlan planPreviewScroll(const PreviewGeometry& held, const PreviewGeometry& shown,
                                    int tileWidth, int tileHeight) {
  PreviewScrollPlan plan;
  plan.tiles = tileCount(shown.window, tileWidth, tileHeight);
  const vigra::Diff2D r = held.origin, g = shown.origin, size = shown.window;
  const bool comparable = held.window.x > 0 && held.window.y > 0 && size.x > 0 && size.y > 0 &&
                          held.fullSize == shown.fullSize &&
                          held.referenceSize == shown.referenceSize && held.window == size;
  if (!comparable) return plan;
  const vigra::Diff2D lo(std::max(r.x, g.x), std::max(r.y, g.y));
  const vigra::Diff2D hi(std::min(r.x + size.x, g.x + size.x), std::min(r.y + size.y, g.y + size.y));
  if (hi.x <= lo.x || hi.y <= lo.y) return plan;

  // Example: held origin (0,0), shown origin (10,-5), window 100x80. The overlap is at (10,0),
  // sized 90x75; the columns strip is at (100,-5), sized 10x80; the rows strip is at (10,-5),
  // sized 90x5.
  const int dx = g.x - r.x, dy = g.y - r.y;
  const bool rightward = dx >= 0, downward = dy >= 0;
  plan.reuse = true;
  plan.overlap = {lo, hi - lo};
  plan.columns = {vigra::Diff2D(rightward ? r.x + size.x : g.x, g.y),
                  vigra::Diff2D(std::abs(dx), size.y)};
  plan.rows = {vigra::Diff2D(lo.x, downward ? r.y + size.y : g.y),
               vigra::Diff2D(size.x - std::abs(dx), std::abs(dy))};
  plan.rowsTopDown = downward;
  plan.columnsLeftToRight = rightward;
  // Each strip leaves out its border on the side that meets content already in place.
  plan.columnsSides = {rightward, false, !rightward, false};
  plan.rowsSides = {dx != 0 && !rightward, downward, dx != 0 && rightward, !downward};
  plan.tiles = tileCount(plan.columns.size, tileWidth, tileHeight) +
               tileCount(plan.rows.size, tileWidth, tileHeight);
  return plan;
}

PreviewGeometry placedOn(const PreviewGeometry& g, const PreviewRegion& region) {
  return {g.fullSize, g.referenceSize, region.origin, region.size};
}

}  // namespace orx
