// Preview pyramids: vectors of levels, coarsest first, each half the size of the next finer
// one, all placed for one window. Creating, placing, viewing and filling them.
#pragma once
#include "pyramid/PyramidPreviewImageView.h"
#include "base/paths.h"
#include "base/parallel.h"

#include <vigra/diff2d.hxx>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace orx {

// A pyramid is a std::vector of levels (PyramidPreviewImage<T>) or of views
// (PyramidPreviewImageView<T>), element 0 the coarsest. Every level of a placed pyramid has
// the same reference size, origin and window; only its level size and borders differ.
// Placing keeps levels and their buffers: a buffer is resized only when the reference size,
// window or level size of its level changed.

// Where a pyramid lies, in the pixels of the view that shows it (reference pixels).
struct PreviewGeometry {
  vigra::Diff2D fullSize;       // the full-resolution image in pixels
  vigra::Diff2D referenceSize;  // the whole image in reference pixels
  vigra::Diff2D origin;         // first reference pixel of the window (or tile)
  vigra::Diff2D window;         // window size in reference pixels

  bool operator==(const PreviewGeometry& o) const {
    return fullSize == o.fullSize && referenceSize == o.referenceSize && origin == o.origin &&
           window == o.window;
  }
  bool operator!=(const PreviewGeometry& o) const { return !(*this == o); }
};

// Pyramid modes: one level at the reference size, a full pyramid from the reference size, or
// (any other value) a full pyramid from the full size, so that levels finer than the reference
// size exist, as the gradient-domain compressor needs.
enum PyramidMode : int { pyramidOneLevel = 1, pyramidFromReference = 2, pyramidFromFullSize = 3 };

// The longest side a pyramid holds: its borders, wrap margins and window arithmetic stay
// within int, so the image layer refuses longer sides at the file's header.
inline constexpr int maxImageSide = 1 << 30;

// ((w + 1) / 2, (h + 1) / 2): the size of the next coarser level (for any int side).
void halveSize(int& width, int& height);
vigra::Diff2D halveSize(vigra::Diff2D size);
// Halvings of the smaller side until it is at most 4; a full pyramid has one more level.
int pyramidLevelCount(vigra::Diff2D size);
// About the bytes of the buffers of a full pyramid of a `size` image with horizontal wrap, for
// pixels of `pixelBytes`: every level with its borders and margins, computed in 64 bits.
std::uint64_t fullPyramidBytes(vigra::Diff2D size, std::size_t pixelBytes);
// PyramidFlags of a placement from the panorama switches 360 Pano, Zenith and Nadir: plain,
// or wrap with the pole bits of the switches that are on.
int previewPyramidFlags(bool pano360, bool zenith, bool nadir);
// Level size of every level for a placement from `start`, finest last: a placed level keeps
// its size while the halving chain of `start` still meets it, the level at `ref` is always
// placed there, and unplaced levels take the chain in turn. False when a placed level lies
// on no such place (the chain ends at 1 x 1) or a size is not placeable for this window.
bool previewLevelSizes(const std::vector<vigra::Diff2D>& placed, vigra::Diff2D start,
                       vigra::Diff2D ref, vigra::Diff2D origin, vigra::Diff2D window,
                       std::vector<vigra::Diff2D>& sizes);
// Placement takes the panorama switches as arguments: `wrap`, the horizontal wrap margin (the
// 360 Pano switch, or always for image pyramids), and `flags`, the PyramidFlags that the
// levels carry (previewPyramidFlags of the switches).

// Places one level: border min(size, 10) on each side, a wrap margin of the same width left
// and right when `wrap`, sample radius 1, `flags`.
template <class Level>
void configurePreviewLevel(Level& level, vigra::Diff2D size, vigra::Diff2D ref,
                           vigra::Diff2D origin, vigra::Diff2D window, bool wrap,
                           int flags = pyramidPlain) {
  const int bx = std::min(size.x, 10);
  const int by = std::min(size.y, 10);
  const IntRect wrapRect = wrap ? IntRect{-bx, 0, bx, 0} : IntRect{};
  level.configure(ref, origin, window, size, IntRect{-bx, -by, bx, by}, wrapRect,
                  vigra::Diff2D(1, 1), flags);
}

// Places every level for the window; false (and nothing placed) when previewLevelSizes
// finds no size for some level or the window is not inside the reference size.
template <class Level>
bool configurePreviewPyramid(std::vector<Level>& pyramid, vigra::Diff2D start, vigra::Diff2D ref,
                             vigra::Diff2D origin, vigra::Diff2D window, bool wrap,
                             int flags = pyramidPlain) {
  std::vector<vigra::Diff2D> placed, sizes;
  for (const Level& level : pyramid) placed.push_back(level.levelSize);
  if (!previewLevelSizes(placed, start, ref, origin, window, sizes)) return false;
  for (std::size_t i = pyramid.size(); i-- > 0;)
    configurePreviewLevel(pyramid[i], sizes[i], ref, origin, window, wrap, flags);
  return true;
}

// The same from a geometry: start = fullSize.
template <class Level>
bool configurePreviewPyramid(std::vector<Level>& pyramid, const PreviewGeometry& g, bool wrap,
                             int flags = pyramidPlain) {
  return configurePreviewPyramid(pyramid, g.fullSize, g.referenceSize, g.origin, g.window, wrap,
                                 flags);
}

template <class T>
bool configurePreviewViewPyramid(std::vector<PyramidPreviewImageView<T>>& views,
                                 vigra::Diff2D start, vigra::Diff2D ref, vigra::Diff2D origin,
                                 vigra::Diff2D window, bool wrap) {
  return configurePreviewPyramid(views, start, ref, origin, window, wrap);
}

template <class T>
bool configurePreviewViewPyramid(std::vector<PyramidPreviewImageView<T>>& views,
                                 const PreviewGeometry& g, bool wrap, int flags = pyramidPlain) {
  return configurePreviewPyramid(views, g, wrap, flags);
}

// Resizes the pyramid to the level count of the mode (existing levels stay at the coarse
// end, new unplaced levels are appended at the fine end) and places it. False as for
// configurePreviewPyramid; the pyramid then has its new length but is not placed.
template <class T>
bool buildPreviewPyramid(std::vector<PyramidPreviewImage<T>>& pyramid, int mode,
                         const PreviewGeometry& g, bool wrap, int flags = pyramidPlain) {
  if (mode == pyramidOneLevel || mode == pyramidFromReference) {
    pyramid.resize(mode == pyramidOneLevel ? 1 : 1 + pyramidLevelCount(g.referenceSize));
    return configurePreviewPyramid(pyramid, g.referenceSize, g.referenceSize, g.origin, g.window,
                                   wrap, flags);
  }
  pyramid.resize(1 + pyramidLevelCount(g.fullSize));
  return configurePreviewPyramid(pyramid, g, wrap, flags);
}

// The first level, from the coarsest, shown 1:1 (level size equal to reference size); end()
// when there is none.
template <class Level>
typename std::vector<Level>::iterator findBaseLevel(std::vector<Level>& pyramid) {
  return std::find_if(pyramid.begin(), pyramid.end(),
                      [](const Level& l) { return l.levelSize == l.refSize; });
}

// The same as a pointer; null when there is none.
template <class Level>
Level* baseLevelOf(std::vector<Level>& pyramid) {
  const auto base = findBaseLevel(pyramid);
  return base == pyramid.end() ? nullptr : &*base;
}

// The first level with the level size of `level` (any pixel type); end() when none.
template <class Level>
typename std::vector<Level>::iterator findLevelOfSize(std::vector<Level>& pyramid,
                                                      const LevelGeometry& level) {
  return std::find_if(pyramid.begin(), pyramid.end(),
                      [&](const Level& l) { return l.levelSize == level.levelSize; });
}

// One view per level, placed like it and bound to its buffer (a level without a buffer
// gives an unbound view). The views are valid while the levels keep their buffers.
template <class T>
std::vector<PyramidPreviewImageView<T>> makePyramidViews(
    std::vector<PyramidPreviewImage<T>>& pyramid) {
  std::vector<PyramidPreviewImageView<T>> views;
  views.reserve(pyramid.size());
  for (PyramidPreviewImage<T>& level : pyramid) views.emplace_back(level);
  return views;
}

// Every pixel of every level's buffer, borders and spare room included, becomes `value`;
// a view, which shares its source with the views of other tiles, fills its own area only.
// Rows are filled in parallel with workerThreadCount() threads.
template <class Level, class Value>
void fillPyramid(std::vector<Level>& pyramid, const Value& value) {
  for (Level& level : pyramid) {
    IntRect area{0, 0, level.width(), level.height()};
    if constexpr (std::is_base_of_v<PyramidPreviewImageView<typename Level::value_type>, Level>)
      area = level.ownArea();
    forEachRow(area.y1 - area.y0, [&](int row) {
      const int y = area.y0 + row;
      std::fill(level.rowBegin(y) + area.x0, level.rowBegin(y) + area.x1, value);
    });
  }
}

}  // namespace orx
