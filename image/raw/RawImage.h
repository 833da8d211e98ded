// A camera raw file as the decoder delivers it: linear 16-bit RGB in the decoder's output
// colour space, with the ICC profile of that space. The raw loader converts it into the
// log2 half pyramid and releases it.
#pragma once
#include "image/colour/colourHandles.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orx {

struct RawImage {
  int width = 0;
  int height = 0;
  // width x height pixels, row by row, each three samples R, G, B on the 0..65535 scale.
  // The decoder's size changes (half size, pixel-aspect stretch, rotation of diagonal
  // sensors) are applied; its orientation flip is not.
  std::vector<std::uint16_t> pixels;
  // The decoder's profile of its output colour space; empty when it keeps the camera's
  // own colours (output colour 0) or decodes a monochrome file.
  IccBytes outputProfile;

  std::size_t pixelCount() const { return std::size_t(width) * std::size_t(height); }
  const std::uint16_t* row(int y) const { return pixels.data() + std::size_t(y) * width * 3; }
  std::uint16_t* row(int y) { return pixels.data() + std::size_t(y) * width * 3; }
};

}  // namespace orx
