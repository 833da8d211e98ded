/*
 * Works out the sizes of preview pyramids: halving sides, counting levels, bounding a full
 * pyramid's buffer bytes, choosing flags from the panorama switches, and fitting each level's size
 * to a placement, walking from the finest level to the coarsest.
 */
#include "pyramid/previewPyramid.h"

namespace orx {

// w - w / 2 is (w + 1) / 2 without the overflow at INT_MAX.
void halveSize(int& width, int& height) {
  width -= width / 2;
  height -= height / 2;
}

vigra::Diff2D halveSize(vigra::Diff2D size) {
  halveSize(size.x, size.y);
  return size;
}

int pyramidLevelCount(vigra::Diff2D size) {
  int s = std::min(size.x, size.y);
  int n = 0;
  // For example, a smaller side of 20 goes 10, 5, 3, giving 3; a side of 4 or less gives 0.
  for (; s > 4; ++n) s -= s / 2;
  return n;
}

// Any side an int holds gives at most 2^62 pixels per level; bytes saturate instead of wrapping.
std::uint64_t fullPyramidBytes(vigra::Diff2D size, std::size_t pixelBytes) {
  const std::uint64_t most = UINT64_MAX;
  std::uint64_t bytes = 0;
  for (int level = pyramidLevelCount(size); level >= 0; --level, size = halveSize(size)) {
    // Each side gets a border on both ends, and horizontally also a wrap margin on both ends, as
    // configurePreviewLevel places them with wrap.
    const std::uint64_t bx = std::uint64_t(std::min(size.x, 10));
    const std::uint64_t by = std::uint64_t(std::min(size.y, 10));
    const std::uint64_t pixels = (std::uint64_t(size.x) + 4 * bx) * (std::uint64_t(size.y) + 2 * by);
    // Checked before multiplying; a pixelBytes of 0 skips the check and adds nothing.
    if (pixelBytes != 0 && pixels > most / pixelBytes) return most;
    const std::uint64_t levelBytes = pixels * pixelBytes;
    if (levelBytes > most - bytes) return most;
    bytes += levelBytes;
  }
  return bytes;
}

int previewPyramidFlags(bool pano360, bool zenith, bool nadir) {
  if (!pano360) return pyramidPlain;
  return pyramidWrap | (zenith ? pyramidZenith : 0) | (nadir ? pyramidNadir : 0);
}

bool previewLevelSizes(const std::vector<vigra::Diff2D>& placed, vigra::Diff2D start,
                       vigra::Diff2D ref, vigra::Diff2D origin, vigra::Diff2D window,
                       std::vector<vigra::Diff2D>& sizes) {
  sizes.assign(placed.size(), vigra::Diff2D());
  vigra::Diff2D size = start;
  for (std::size_t i = placed.size(); i-- > 0;) {
    // Halves until this level meets its placed size or ref; an unplaced level (x of 0) takes the
    // current size, and 1 x 1 halves to itself, so there is no match.
    while (placed[i].x != 0 && placed[i] != size && size != ref) {
      const vigra::Diff2D next = halveSize(size);
      if (next == size) return false;
      size = next;
    }
    if (!LevelGeometry::isValidPlacement(ref, origin, window, size, vigra::Diff2D(1, 1)))
      return false;
    sizes[i] = size;
    size = halveSize(size);
  }
  return true;
}

}  // namespace orx
