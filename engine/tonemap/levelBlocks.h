// The blocks of a level: one per pair of a row run and a column run, each a dense rectangle
// of buffer samples whose edges the gradient-domain kernels treat as image edges.
#pragma once
#include "pyramid/PyramidPreviewImage.h"

#include <algorithm>

namespace orx {

struct LevelBlock {
  int x0 = 0, y0 = 0;  // first buffer column and row
  int width = 0, height = 0;
  bool firstRowRun = false, lastRowRun = false;
};

// Calls block(b) for every block, row runs outer, column runs inner.
template <class Block>
void forEachBlock(const LevelGeometry& level, Block&& block) {
  const int rowRuns = int(level.yRuns.size());
  for (int r = 0; r < rowRuns; ++r) {
    const IndexRun& y = level.yRuns[std::size_t(r)];
    for (const IndexRun& x : level.xRuns)
      block(LevelBlock{x.first, y.first, x.end - x.first, y.end - y.first, r == 0,
                       r == rowRuns - 1});
  }
}

// Buffer position (0, 0) and row stride of a level or view; vigra's PreconditionViolation
// when it holds no pixels.
template <class T>
PreviewRunIterator<T> levelPixels(PyramidPreviewImage<T>& level, const char* message) {
  const PreviewRunIterator<T> p = level.begin();
  vigra_precondition(p.pixels != nullptr, message);
  return p;
}
template <class T>
PreviewRunIterator<const T> levelPixels(const PyramidPreviewImage<T>& level, const char* message) {
  const PreviewRunIterator<const T> p = level.begin();
  vigra_precondition(p.pixels != nullptr, message);
  return p;
}

// Mean of one buffer row over every column run, divided by the length of the column index
// table: what a pole row stands for. 0 for a level without columns.
inline double runRowMean(const PyramidPreviewImage<float>& level, int row) {
  const PreviewRunIterator<const float> p = levelPixels(level, "rowMean(): the level has no pixels");
  const float* r = p.pixels + std::ptrdiff_t(row) * p.rowStride;
  double sum = 0.0;
  for (const IndexRun& x : level.xRuns)
    for (int c = x.first; c < x.end; ++c) sum += r[c];
  return level.xIndex.size() ? sum / double(level.xIndex.size()) : 0.0;
}

// Whether two levels are cut into the same blocks.
inline bool sameBlocks(const LevelGeometry& a, const LevelGeometry& b) {
  const auto same = [](const RunList& p, const RunList& q) {
    return p.size() == q.size() && std::equal(p.begin(), p.end(), q.begin());
  };
  return same(a.xRuns, b.xRuns) && same(a.yRuns, b.yRuns);
}

}  // namespace orx
