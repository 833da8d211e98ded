/*
 * Finds the rectangle that every shifted window covers and counts each channel of one window
 * inside it. Corners are compared in long long. Each channel is counted through a half lookup
 * table on an EV axis ending at that channel's top. Rows are counted in parallel into integer
 * partial counts, which are summed at the end.
 */
#include "engine/stats/overlapHistograms.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>

#include "base/parallel.h"

namespace orx {

IntRect shiftOverlap(const std::vector<ShiftedWindow>& windows) {
  IntRect overlap;
  if (windows.empty()) return overlap;
  const RgbHalfRows& first = windows.front().pixels;
  // The overlap starts as the first window's unshifted frame and shrinks with each window.
  long long x0 = 0, y0 = 0, x1 = first.width, y1 = first.height;
  for (const ShiftedWindow& w : windows) {
    x0 = std::max(x0, (long long)w.shiftX);
    y0 = std::max(y0, (long long)w.shiftY);
    x1 = std::min(x1, (long long)w.shiftX + w.pixels.width);
    y1 = std::min(y1, (long long)w.shiftY + w.pixels.height);
  }
  // Within the first window's frame, so every corner fits an int.
  if (x0 >= x1 || y0 >= y1) return overlap;
  overlap.x0 = int(x0);
  overlap.y0 = int(y0);
  overlap.x1 = int(x1);
  overlap.y1 = int(y1);
  return overlap;
}

void countOverlap(const ShiftedWindow& window, const IntRect& overlap, const double (&top)[3],
                  EvCounts (&counts)[3]) {
  const int width = overlap.x1 - overlap.x0, height = overlap.y1 - overlap.y0;
  const bool empty = width <= 0 || height <= 0;
  const RgbHalfRows& pixels = window.pixels;
  const long long left = (long long)overlap.x0 - window.shiftX;
  const long long upper = (long long)overlap.y0 - window.shiftY;
  // The bounds are checked only for a non-empty overlap, and before any table is built.
  if (!empty && (!pixels.origin || left < 0 || upper < 0 || left + width > pixels.width ||
                 upper + height > pixels.height))
    throw std::runtime_error("countOverlap(): the overlap does not lie inside the image");

  std::vector<std::uint16_t> tables[3];
  for (int c = 0; c < 3; ++c) {
    tables[c] = halfCellTable(evCellLookupEndingAt(top[c]));
    counts[c] = EvCounts();
    // The axis is moved to end at top[c] with its width kept, matching the lookup that built the
    // table.
    counts[c].lower = top[c] - (counts[c].upper - counts[c].lower);
    counts[c].upper = top[c];
  }
  // An empty overlap still leaves the counts reset and their axes moved.
  if (empty) return;
  using Cells = std::array<std::vector<std::uint32_t>, 3>;
  const std::vector<std::uint32_t> zero(evCountCells, 0);
  const Cells none = {zero, zero, zero};
  // left and upper convert the overlap's corner into the window's own pixel coordinates.
  const half* origin = pixels.row(int(upper)) + 3 * left;
  const auto partials = rowsInParallel(height, none, [&](int i, Cells& mine) {
    const half* pixel = origin + i * pixels.rowStride;
    for (int j = 0; j < width; ++j, pixel += 3) {
      ++mine[0][tables[0][pixel[0].bits()]];
      ++mine[1][tables[1][pixel[1].bits()]];
      ++mine[2][tables[2][pixel[2].bits()]];
    }
  });
  // Whole counts add exactly, so the sum does not depend on how the rows were split.
  for (const Cells& partial : partials)
    for (int c = 0; c < 3; ++c)
      for (std::size_t k = 0; k < partial[std::size_t(c)].size(); ++k)
        counts[c].cells[k] += partial[std::size_t(c)][k];
}

}  // namespace orx
