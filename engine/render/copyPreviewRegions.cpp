#include "engine/render/copyPreviewRegions.h"

#include "engine/render/levelAreas.h"

#include <algorithm>

namespace orx {

namespace {

template <class T>
void copyLevel(const PyramidPreviewImageView<T>& a, PyramidPreviewImageView<T>& b, bool topDown,
               bool leftToRight, CopySides sides) {
  if (!a.data() || !b.data()) return;
  const BufferRect all = borderedArea(a);
  const int x0 = sides.left ? -a.borderLo.x : 0;
  const int y0 = sides.top ? -a.borderLo.y : 0;
  // The source's tables alone could reach past a smaller destination.
  const int x1 = std::min({all.x1 - (sides.right ? a.borderHi.x : 0), a.width(), b.width()});
  const int y1 = std::min({all.y1 - (sides.bottom ? a.borderHi.y : 0), a.height(), b.height()});
  if (x1 <= x0 || y1 <= y0) return;
  for (int i = 0; i < y1 - y0; ++i) {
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
  const std::size_t levels = std::min(from.size(), to.size());
  for (std::size_t l = 0; l < levels; ++l) copyLevel(from[l], to[l], topDown, leftToRight, sides);
}

}  // namespace

void copyPreviewRegions(PipelineViews& from, PipelineViews& to, bool rowsTopDown,
                        bool columnsLeftToRight, CopySides sides) {
  const int n = int(std::min(from.images.size(), to.images.size()));
  const int items = n + 5;
  forEachRow(items, [&](int k) {
    if (k < n)
      copyPyramid(from.images[std::size_t(k)], to.images[std::size_t(k)], rowsTopDown,
                  columnsLeftToRight, sides);
    else if (k == n)
      copyPyramid(from.hdr, to.hdr, rowsTopDown, columnsLeftToRight, sides);
    else if (k == n + 1)
      copyPyramid(from.mask, to.mask, rowsTopDown, columnsLeftToRight, sides);
    else if (k == n + 2)
      copyPyramid(from.luminance, to.luminance, rowsTopDown, columnsLeftToRight, sides);
    else if (k == n + 3)
      copyPyramid(from.toneMapped, to.toneMapped, rowsTopDown, columnsLeftToRight, sides);
    else
      copyPyramid(from.output, to.output, rowsTopDown, columnsLeftToRight, sides);
  });
}

}  // namespace orx
