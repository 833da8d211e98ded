// Rows of RGB half pixels: the plain view of a level's pixels that readers, the log encoding
// and the alignment statistics walk without knowing the pyramid around them.
#pragma once
#include <Imath/half.h>

#include <cstddef>

namespace orx {

// Rows of RGB half pixels, such as the window of a pyramid level.
struct RgbHalfRows {
  half* origin = nullptr;        // R of pixel (0, 0)
  std::ptrdiff_t rowStride = 0;  // halves from a pixel to the one below it
  int width = 0;
  int height = 0;
  half* row(int y) const { return origin + y * rowStride; }
};

}  // namespace orx
