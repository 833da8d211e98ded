/*
 * Size arithmetic for the preview pyramid: halving that rounds up, a level count, flags taken from
 * the shared preview state, and previewLevelSizes, which walks from the last level to the first,
 * halving a start size to meet each placed size.
 */
#include "engine/pyramid/previewPyramid.h"

namespace orx {

void halveSize(int& width, int& height) {
  width = (width + 1) / 2;
  height = (height + 1) / 2;
}

vigra::Diff2D halveSize(vigra::Diff2D size) {
  halveSize(size.x, size.y);
  return size;
}

int pyramidLevelCount(vigra::Diff2D size) {
  int s = std::min(size.x, size.y);
  int n = 0;
  // Halves until the smaller side is at most 4; e.g. 20 goes to 10, 5, 3, giving 3.
  for (; s > 4; ++n) s = (s + 1) / 2;
  return n;
}

int previewPyramidFlags() {
  const PreviewState& state = PreviewState::instance();
  if (!state.pano360) return pyramidPlain;
  return pyramidWrap | (state.zenith ? pyramidZenith : 0) | (state.nadir ? pyramidNadir : 0);
}

bool previewLevelSizes(const std::vector<vigra::Diff2D>& placed, vigra::Diff2D start,
                       vigra::Diff2D ref, vigra::Diff2D origin, vigra::Diff2D window,
                       std::vector<vigra::Diff2D>& sizes) {
  sizes.assign(placed.size(), vigra::Diff2D());
  vigra::Diff2D size = start;
  for (std::size_t i = placed.size(); i-- > 0;) {
    while (placed[i].x != 0 && placed[i] != size && size != ref) {
      const vigra::Diff2D next = halveSize(size);
      // Halving stops shrinking at 1, since (1 + 1) / 2 = 1, so an unreachable placed size fails
      // instead of looping forever.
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
