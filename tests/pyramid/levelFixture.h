// Small builders shared by the pyramid tests: placed levels, image pyramids with known
// pixels, and bit-exact comparisons.
#pragma once
#include "pyramid/pyramidReduction.h"

#include <tuple>
#include <type_traits>
#include <vector>

namespace orx::test {

std::vector<int> toVector(const IndexTable& table);
std::vector<int> countingFrom(int first, int end);  // first, first + 1, ..., end - 1
std::vector<IndexRun> toVector(const RunList& runs);

// Places `level` along x as the preview pyramid does (border min(L, 10), radius 1, wrap
// margin when `wrap`) for level size L and reference size R; the y axis is one whole row.
template <class Level>
void placeAxis(Level& level, int L, int R, int origin, int window, bool wrap = false,
               int flags = pyramidPlain) {
  const int b = L < 10 ? L : 10;
  const auto args = std::make_tuple(
      vigra::Diff2D(R, 1), vigra::Diff2D(origin, 0), vigra::Diff2D(window, 1), vigra::Diff2D(L, 1),
      IntRect{-b, -1, b, 1}, wrap ? IntRect{-b, 0, b, 0} : IntRect{}, vigra::Diff2D(1, 1), flags);
  if constexpr (std::is_same_v<Level, LevelGeometry>)
    std::apply([&](auto... a) { level.buildIndexTables(a...); }, args);
  else
    std::apply([&](auto... a) { level.configure(a...); }, args);
}

// An image pyramid as the loaders make it: placed for the whole image with the wrap margin,
// the finest level's image columns filled with reproducible pseudo-random log2 values.
HalfPyramid randomImagePyramid(vigra::Diff2D size, unsigned seed);
// True when both levels have the same buffer size and the same bits in every pixel.
bool sameBits(const HalfLevel& a, const HalfLevel& b);
// The pixel at level column x of buffer row r.
const HalfRgb& atColumn(const HalfLevel& level, int x, int r);

}  // namespace orx::test
