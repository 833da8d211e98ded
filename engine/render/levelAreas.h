// The buffer areas that kernels walk: the bordered area (every position the index tables
// cover), the own area (what a level writes: the bordered area, less the borders a tile view
// leaves to its neighbours) and the window (the bordered area without its borders).
#pragma once
#include "pyramid/previewPyramid.h"

#include <algorithm>
#include <utility>

namespace orx {

// Buffer columns [x0, x1) by rows [y0, y1).
struct BufferRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int width() const { return x1 - x0; }
  int height() const { return y1 - y0; }
};

inline BufferRect borderedArea(const LevelGeometry& level) {
  return {0, 0, int(level.xIndex.size()), int(level.yIndex.size())};
}

template <class T>
BufferRect ownArea(const PyramidPreviewImage<T>& level) {
  const IntRect a = level.ownArea();
  return {a.x0, a.y0, a.x1, a.y1};
}

// borderLo is zero or negative, borderHi zero or positive.
inline BufferRect windowArea(const LevelGeometry& level) {
  return {-level.borderLo.x, -level.borderLo.y, int(level.xIndex.size()) - level.borderHi.x,
          int(level.yIndex.size()) - level.borderHi.y};
}

// The base levels of two pyramids, checked to exist and to hold pixels.
template <class A, class B>
auto baseLevels(std::vector<A>& from, std::vector<B>& to, const char* message) {
  auto a = findBaseLevel(from);
  auto b = findBaseLevel(to);
  vigra_precondition(a != from.end() && b != to.end(), message);
  a->upperLeft();
  b->upperLeft();
  return std::make_pair(a, b);
}

// Calls f(first pixel of `from`'s window row, that of `to`'s, width) for the rows that both
// windows have.
template <class A, class B, class F>
void forWindowRows(const A& from, B& to, F&& f) {
  const BufferRect a = windowArea(from);
  const BufferRect b = windowArea(to);
  const int w = std::min(a.width(), b.width());
  const int h = std::min(a.height(), b.height());
  for (int y = 0; y < h; ++y) f(from.rowBegin(a.y0 + y) + a.x0, to.rowBegin(b.y0 + y) + b.x0, w);
}

}  // namespace orx
