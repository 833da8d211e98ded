/*
 * Copies the pixels of one set of pyramid views into another. copyPreviewRegions builds one
 * closure per pyramid pair and runs them through forEachRow; each closure copies the matching
 * levels with copyPyramid, and copyLevel copies each level's rows. The region comes from the
 * source level's index tables and borders, clipped to both buffers. The caller's walking
 * directions fix the order in which rows and pixels are written.
 */
#include "engine/render/copyPreviewRegions.h"

#include "engine/render/levelAreas.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace orx {

namespace {

template <class T>
void copyLevel(const PyramidPreviewImageView<T>& a, PyramidPreviewImageView<T>& b, bool topDown,
               bool leftToRight, CopySides sides) {
  // A level without a buffer has nothing to give or take, so it is skipped.
  if (!a.data() || !b.data()) return;
  const BufferRect all = borderedArea(a);
  const int x0 = sides.left ? -a.borderLo.x : 0;
  const int y0 = sides.top ? -a.borderLo.y : 0;
  // The source's tables alone could reach past a smaller destination.
  const int x1 = std::min({all.x1 - (sides.right ? a.borderHi.x : 0), a.width(), b.width()});
  const int y1 = std::min({all.y1 - (sides.bottom ? a.borderHi.y : 0), a.height(), b.height()});
  if (x1 <= x0 || y1 <= y0) return;
  for (int i = 0; i < y1 - y0; ++i) {
    // Rows are walked in the requested order so that, where source and destination rows share
    // memory, no row is overwritten before it is read.
    const int y = topDown ? y0 + i : y1 - 1 - i;
    const T* in = a.rowBegin(y);
    T* out = b.rowBegin(y);
    if (leftToRight)
      for (int x = x0; x < x1; ++x) out[x] = in[x];
    else
      for (int x = x1; x-- > x0;) out[x] = in[x];
  }
}

template <class T>
void copyPyramid(std::vector<PyramidPreviewImageView<T>>& from,
                 std::vector<PyramidPreviewImageView<T>>& to, bool topDown, bool leftToRight,
                 CopySides sides) {
  // Levels beyond the shorter pyramid are left untouched.
  const std::size_t levels = std::min(from.size(), to.size());
  for (std::size_t l = 0; l < levels; ++l) copyLevel(from[l], to[l], topDown, leftToRight, sides);
}

}  // namespace

void copyPreviewRegions(PipelineViews& from, PipelineViews& to, bool rowsTopDown,
                        bool columnsLeftToRight, CopySides sides) {
  // One item of the team per pyramid.
  std::vector<std::function<void()>> copies;
  forEachPyramidPair(from, to, [&](auto& source, auto& target, SetPyramid) {
    copies.push_back([&source, &target, rowsTopDown, columnsLeftToRight, sides] {
      copyPyramid(source, target, rowsTopDown, columnsLeftToRight, sides);
    });
  });
  forEachRow(int(copies.size()), [&](int k) { copies[std::size_t(k)](); });
}

}  // namespace orx
