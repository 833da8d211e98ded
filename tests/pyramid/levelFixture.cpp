/*
 * Implements the shared test helpers. They flatten index tables and run lists into vectors, build
 * counting sequences, fill a whole-image pyramid's finest level from a seeded generator, compare
 * levels bit by bit, and read a pixel by level column.
 */
#include "tests/pyramid/levelFixture.h"

#include "pyramid/previewPyramid.h"

#include <cstring>
#include <random>

namespace orx::test {

std::vector<int> toVector(const IndexTable& table) { return {table.begin(), table.end()}; }

// Returns an empty vector when end <= first.
std::vector<int> countingFrom(int first, int end) {
  std::vector<int> v;
  for (int i = first; i < end; ++i) v.push_back(i);
  return v;
}

std::vector<IndexRun> toVector(const RunList& runs) { return {runs.begin(), runs.end()}; }

HalfPyramid randomImagePyramid(vigra::Diff2D size, unsigned seed) {
  // configurePreviewPyramid places every level for the whole image before any pixel is written.
  HalfPyramid pyramid(1 + pyramidLevelCount(size));
  configurePreviewPyramid(pyramid, size, size, vigra::Diff2D(0, 0), size, true);
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(-12.0f, 12.0f);
  HalfLevel& finest = pyramid.back();
  // Only image columns 0 .. size - 1 are filled through locate; border and wrap entries keep their
  // initial values.
  for (int y = 0; y < size.y; ++y)
    for (int x = 0; x < size.x; ++x) {
      HalfRgb& p = *finest.locate(x, y);
      p = HalfRgb(half(value(random)), half(value(random)), half(value(random)));
    }
  return pyramid;
}

// memcmp compares raw bits, so NaN payloads and the sign of zero must match too, which == on
// values would not check.
bool sameBits(const HalfLevel& a, const HalfLevel& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.rowBegin(y), b.rowBegin(y), sizeof(HalfRgb) * a.width()) != 0) return false;
  return true;
}

const HalfRgb& atColumn(const HalfLevel& level, int x, int r) {
  // indexPosition maps level column x to its buffer column; r is already a buffer row.
  return level.rowBegin(r)[level.indexPosition(x, 0).x];
}

}  // namespace orx::test
