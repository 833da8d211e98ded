// Small builders shared by the engine tests: placed levels with known pixels, weight and
// lookup tables, and the settings of an Average -> tone mapping -> post-processing chain.
#pragma once
#include "engine/RenderSettings.h"
#include "engine/render/alignmentView.h"

#include <cstring>
#include <memory>

namespace orx::test {

template <class T>
using Levels = std::vector<PyramidPreviewImage<T>>;

// One level placed over the whole image, no wrap.
template <class T>
Levels<T> wholeLevel(vigra::Diff2D size) {
  Levels<T> pyramid(1);
  configurePreviewPyramid(pyramid, size, size, vigra::Diff2D(0, 0), size, false);
  return pyramid;
}

// Every position of the bordered area gets f(level x, level y).
template <class T, class F>
void fillLevel(PyramidPreviewImage<T>& level, F f) {
  for (std::size_t r = 0; r < level.yIndex.size(); ++r)
    for (std::size_t c = 0; c < level.xIndex.size(); ++c)
      level(int(c), int(r)) = f(level.xIndex[c], level.yIndex[r]);
}

// The pixel at level coordinates (x, y).
template <class T>
T& at(PyramidPreviewImage<T>& level, int x, int y) {
  return *level.locate(x, y);
}
template <class T>
const T& at(const PyramidPreviewImage<T>& level, int x, int y) {
  return *level.locate(x, y);
}

// Whole-level views of the sources of `tripod`, filled by the alignment: what the blend
// kernels read. Not copyable, since the pyramids point into the images.
struct AlignedViews {
  AlignedViews(const std::vector<AlignmentSource>& tripod, vigra::Diff2D size)
      : images(tripod.size()) {
    for (std::size_t k = 0; k < images.size(); ++k) {
      images[k] = wholeLevel<HalfRgb>(size);
      pyramids.push_back({int(k), &images[k]});
    }
    renderAlignmentView(tripod, pyramids);
  }
  AlignedViews(const AlignedViews&) = delete;
  AlignedViews& operator=(const AlignedViews&) = delete;

  std::vector<Levels<HalfRgb>> images;
  SourcePyramids<PyramidPreviewImage<HalfRgb>> pyramids;
};

template <class T>
bool sameBits(const PyramidPreviewImage<T>& a, const PyramidPreviewImage<T>& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.rowBegin(y), b.rowBegin(y), sizeof(T) * std::size_t(a.width())) != 0)
      return false;
  return true;
}

// Whether two levels hold the same bits at every level coordinate of `size`, whatever their
// borders and wrap margins.
template <class T>
bool sameWindowBits(const PyramidPreviewImage<T>& a, const PyramidPreviewImage<T>& b,
                    vigra::Diff2D size) {
  for (int y = 0; y < size.y; ++y)
    for (int x = 0; x < size.x; ++x)
      if (std::memcmp(&at(a, x, y), &at(b, x, y), sizeof(T)) != 0) return false;
  return true;
}

// The EV weight tables' axis: 4095 bins of 1/128 EV over [-evLimit, evLimit), cells 0.
std::shared_ptr<CellTable> evTable();
// An EV weight table holding w in every cell.
std::shared_ptr<CellTable> constantWeights(double w);
// 4097 bins over [lo, hi] whose contents are the bin centres (the under- and overflow
// take the first and last bin's): a lookup that returns about its argument.
std::shared_ptr<CellTable> identityTable(double lo, double hi);
// A full-resolution image pyramid as the loaders place it (whole image, wrap margin), its
// finest level filled with reproducible values in [-6, 6].
Levels<HalfRgb> randomSource(vigra::Diff2D size, unsigned seed);
// The same with every coarser level reduced from it, as a loaded image's pyramid.
Levels<HalfRgb> randomPyramid(vigra::Diff2D size, unsigned seed);

// Three Average rows over `sources`, identity tables for post-processing, the given operator.
// The tables span the EV range of `scene`, which the settings carry.
RenderSettings chainSettings(const std::vector<Levels<HalfRgb>>& sources, int toneOperator,
                             const SceneState& scene);

}  // namespace orx::test
