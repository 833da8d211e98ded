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

}  // namespace orx
