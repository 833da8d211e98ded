// The merge of one HDR level prepared once and run over any parts of it, so that a pass can
// carry a few rows at a time through its later stages while they are still in cache. Only for
// merges whose every pixel reads its own position in the sources.
#pragma once
#include "engine/render/levelAreas.h"

namespace orx {

class LevelMerge {
 public:
  virtual ~LevelMerge() = default;
  // Where the merge writes: the output's own area, within every source.
  virtual const BufferRect& area() const = 0;
  // Merges the buffer positions of `part`, a part of area().
  virtual void run(const BufferRect& part) const = 0;
};

// Asks for pixels [x0, x1) of a source row ahead of their use: the rows of a tile lie far
// apart in a full-size source, and the processor's own prefetch starts again at every row.
inline void prefetchPixels(const HalfRgb* row, int x0, int x1) {
  const char* p = reinterpret_cast<const char*>(row + x0);
  const char* end = reinterpret_cast<const char*>(row + x1);
  for (; p < end; p += 64) __builtin_prefetch(p);
}

}  // namespace orx
