/*
 * Builds deterministic synthetic images for the alignment and histogram tests. makeImage writes a
 * Picture function's log2 values, as half floats, into the base level of a full pyramid. finish
 * then sets each channel's minimum and maximum and reduces the coarser levels. texture mixes value
 * noise at two scales. movedCopy resamples an existing image shifted and brightened by going back
 * through makeImage. openTestImage opens files from the test-data directory with only the file
 * handler registered.
 */
#include "tests/modules/alignmentFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "pyramid/pyramidReduction.h"
#include "image/loaders/imageHandlers.h"
#include "image/model/ImageData.h"
#include "image/model/OrxSharedImage.h"

namespace alignment {

namespace {

// Hashes an integer lattice point to a repeatable value in [0, 1]: the low 16 bits of the mixed
// hash divided by 65535.
float lattice(int i, int j) {
  std::uint32_t h = std::uint32_t(i) * 374761393u + std::uint32_t(j) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return float((h ^ (h >> 16)) & 0xffff) / 65535.0f;
}

// Bilinear value noise with lattice spacing `cell`.
float noise(int x, int y, int cell) {
  // floor, rather than truncation, places negative coordinates in the cell below. For x = -1 and
  // cell 24 it gives i = -1 and fx = 23 / 24.
  const int i = int(std::floor(float(x) / cell)), j = int(std::floor(float(y) / cell));
  const float fx = float(x - i * cell) / cell, fy = float(y - j * cell) / cell;
  const float top = lattice(i, j) * (1 - fx) + lattice(i + 1, j) * fx;
  const float bottom = lattice(i, j + 1) * (1 - fx) + lattice(i + 1, j + 1) * fx;
  return top * (1 - fy) + bottom * fy;
}

void finish(ImageData& data) {
  const orx::RgbHalfRows rows = data.baseWindow();
  for (int c = 0; c < 3; ++c) {
    // The extremes start far outside any half value, so the first pixel replaces them.
    data.minimum[c] = 1e9f;
    data.maximum[c] = -1e9f;
  }
  for (int y = 0; y < rows.height; ++y)
    for (int x = 0; x < rows.width; ++x)
      for (int c = 0; c < 3; ++c) {
        const float v = float(rows.row(y)[3 * x + c]);
        data.minimum[c] = std::min(data.minimum[c], v);
        data.maximum[c] = std::max(data.maximum[c], v);
      }
  // The coarser levels are reduced only after the base pixels are final.
  orx::reducePyramid(data.levels, data.wrap);
}

}  // namespace

orx::Image makeImage(int width, int height, const Picture& picture) {
  orx::Image image;
  image.data->placeFullPyramid(width, height);
  const orx::RgbHalfRows rows = image.data->baseWindow();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) rows.row(y)[3 * x + c] = half(picture(x, y, c));
  finish(*image.data);
  return image;
}

float texture(int x, int y) {
  // Both noise terms lie in [0, 1], so the sum stays in -8 .. -2: the coarse 24-pixel blobs weigh
  // 4 EV and the 5-pixel detail 2 EV.
  return -8.0f + 4.0f * noise(x, y, 24) + 2.0f * noise(x + 1000, y + 1000, 5);
}

orx::Image movedCopy(const orx::Image& source, int dx, int dy, float ev) {
  const orx::RgbHalfRows from = source.data->baseWindow();
  return makeImage(from.width, from.height, [&](int x, int y, int c) {
    // Coordinates are clamped so edges repeat. With dx = 5, column width - 1 reads the source's
    // last column.
    const int u = std::clamp(x + dx, 0, from.width - 1), v = std::clamp(y + dy, 0, from.height - 1);
    return float(from.row(v)[3 * u + c]) + ev;
  });
}

orx::Image openTestImage(const std::string& relativePath) {
  // The handler list is cleared first, so only the plain file handler opens the path.
  OrxSharedImage::clearHandlers();
  OrxSharedImage::addHandler(orx::fileImageHandler);
  return orx::Image(std::string(ORX_TESTDATA_DIR) + "/" + relativePath);
}

}  // namespace alignment
