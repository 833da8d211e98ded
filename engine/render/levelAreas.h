// The buffer areas that kernels walk: the bordered area (every position the index tables
// cover) and the window (the bordered area without its borders).
#pragma once
#include "engine/pyramid/LevelGeometry.h"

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

// borderLo is zero or negative, borderHi zero or positive.
inline BufferRect windowArea(const LevelGeometry& level) {
  return {-level.borderLo.x, -level.borderLo.y, int(level.xIndex.size()) - level.borderHi.x,
          int(level.yIndex.size()) - level.borderHi.y};
}

}  // namespace orx
