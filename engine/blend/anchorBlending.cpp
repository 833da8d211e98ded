/*
 * Builds the neighbour-difference statistics that the Separation anchor is judged by, and replaces
 * output pixels with the anchor where they pass. Both accumulate functions pass each row to
 * differencesRow, which adds every pixel's right and lower differences, per channel, into the sum
 * and count buffers at that pixel's position. The anchor's version skips pairs with a clipped red.
 * applyAnchorImage only reads what the statistics hold, so the level's accumulate calls must come
 * before it if its counts are to include that level. It then overwrites accepted output pixels in
 * place. Every loop clips its extent to the smallest of the level's index tables and each buffer
 * it touches.
 */
#include "engine/blend/anchorBlending.h"

#include "base/evRange.h"
#include "engine/blend/separationBlending.h"

#include <algorithm>
#include <cmath>

namespace orx {

namespace {

// The lowest value applyAnchorImage writes: a shifted value at or below it, or a NaN, becomes
// this.
constexpr float evFloor = -evLimit;

// Adds |b - a| of each channel where it counts as noise.
template <class Pixel>
inline void addDifference(const Pixel& a, const Pixel& b, FloatRgb& sum, IntRgb& count) {
  for (int c = 0; c < 3; ++c) {
    const float d = std::fabs(float(b[c]) - float(a[c]));
    // A NaN difference fails both comparisons and is never counted; a step of exactly
    // largestDifference is left out as well.
    if (d > smallestDifference && d < largestDifference) {
      sum[c] += d;
      count[c] += 1;
    }
  }
}

// The used part of `level`, within the statistics' buffers.
vigra::Diff2D usedPart(const LevelGeometry& level, const PyramidPreviewImage<FloatRgb>& sums,
                       const PyramidPreviewImage<IntRgb>& counts) {
  // Each axis takes the smallest of the index table and both buffers, so no row or column is read
  // past any of them.
  return vigra::Diff2D(std::min({int(level.xIndex.size()), sums.width(), counts.width()}),
                       std::min({int(level.yIndex.size()), sums.height(), counts.height()}));
}

// The differences of one row to its right and lower neighbours, for the pairs `counts`.
template <class Pixel, class Counts>
void differencesRow(const Pixel* row, const Pixel* below, FloatRgb* sums, IntRgb* counts,
                    int width, Counts&& countsPair) {
  // Stops one short of the width because each pixel needs a right neighbour. The predicate sees
  // only the pixel and its right neighbour, never the lower one, yet a true result adds both
  // differences.
  for (int x = 0; x + 1 < width; ++x) {
    if (!countsPair(row[x], row[x + 1])) continue;
    addDifference(row[x], row[x + 1], sums[x], counts[x]);
    addDifference(row[x], below[x], sums[x], counts[x]);
  }
}

}  // namespace

// Every pair counts here: the predicate always returns true.
void accumulateLocalDifferences(const PyramidPreviewImage<FloatRgb>& output,
                                PyramidPreviewImage<FloatRgb>& sums,
                                PyramidPreviewImage<IntRgb>& counts) {
  output.upperLeft();
  sums.upperLeft();
  counts.upperLeft();
  const vigra::Diff2D used = usedPart(output, sums, counts);
  // The last used row has no lower neighbour, so y stops one row short; a used part one row high
  // adds nothing.
  for (int y = 0; y + 1 < used.y; ++y)
    differencesRow(output.rowBegin(y), output.rowBegin(y + 1), sums.rowBegin(y),
                   counts.rowBegin(y), used.x, [](const FloatRgb&, const FloatRgb&) { return true; });
}

void accumulateAnchorDifferences(float maxResponse, const PyramidPreviewImage<HalfRgb>& anchor,
                                 PyramidPreviewImage<FloatRgb>& sums,
                                 PyramidPreviewImage<IntRgb>& counts) {
  anchor.upperLeft();
  sums.upperLeft();
  counts.upperLeft();
  const vigra::Diff2D used = usedPart(anchor, sums, counts);
  // Comparisons with NaN are false, so a NaN red counts as clipped and its pair is skipped.
  const auto unclipped = [maxResponse](const HalfRgb& a, const HalfRgb& b) {
    return maxResponse > float(a[0]) && maxResponse > float(b[0]);
  };
  for (int y = 0; y + 1 < used.y; ++y)
    differencesRow(anchor.rowBegin(y), anchor.rowBegin(y + 1), sums.rowBegin(y),
                   counts.rowBegin(y), used.x, unclipped);
}

int anchorMinimumCount(double noiseSuppression) {
  const double n = noiseSuppression;
  // 0.1f lies slightly above a tenth, so exact tenths stay just above their whole number: n = 2
  // gives 4.00000006, which truncates to 4, not 3. The 1e9 cap keeps the int conversion in range,
  // and a NaN setting fails count >= 1.0 and gives 1.
  const double count = n * ((n * 8.0 + 4.0) * double(0.1f));
  // Below 1 the ratio would divide by a count of 0.
  return count >= 1.0 ? int(std::min(count, 1e9)) : 1;
}

void applyAnchorImage(const SeparationSettings& panel, const SceneState& scene,
                      PyramidPreviewImage<FloatRgb>& output,
                      const PyramidPreviewImage<HalfRgb>& anchor,
                      const PyramidPreviewImage<FloatRgb>& outputSums,
                      const PyramidPreviewImage<IntRgb>& outputCounts,
                      const PyramidPreviewImage<FloatRgb>& anchorSums,
                      const PyramidPreviewImage<IntRgb>& anchorCounts,
                      const SeparationRow& anchorRow, double evLast) {
  output.upperLeft();
  anchor.upperLeft();
  // Added to every replaced channel; it is computed in double and rounded once to float.
  const float shift = float(double(evLimit) - double(scene.evHigh2));
  const int minCount = anchorMinimumCount(panel.noiseSuppression);
  // The extent is clipped to the smallest of the output's index tables and all five buffers.
  const vigra::Diff2D used(
      std::min({int(output.xIndex.size()), anchor.width(), outputSums.width(),
                outputCounts.width(), anchorSums.width(), anchorCounts.width()}),
      std::min({int(output.yIndex.size()), anchor.height(), outputSums.height(),
                outputCounts.height(), anchorSums.height(), anchorCounts.height()}));
  for (int y = 0; y < used.y; ++y) {
    FloatRgb* out = output.rowBegin(y);
    const HalfRgb* in = anchor.rowBegin(y);
    const FloatRgb* oSum = outputSums.rowBegin(y);
    const IntRgb* oCount = outputCounts.rowBegin(y);
    const FloatRgb* aSum = anchorSums.rowBegin(y);
    const IntRgb* aCount = anchorCounts.rowBegin(y);
    for (int x = 0; x < used.x; ++x) {
      float a[3] = {float(in[x][0]), float(in[x][1]), float(in[x][2])};
      toMergedIntensity(a, anchorRow, panel.autoExposure, evLast);
      // A pixel whose merged value exceeds its row's limit in any channel keeps the output value.
      if (double(a[0]) > anchorRow.limits[0] || double(a[1]) > anchorRow.limits[1] ||
          double(a[2]) > anchorRow.limits[2])
        continue;
      // minCount is at least 1, so both red counts are positive past here and neither mean divides
      // by a zero count.
      if (oCount[x][0] < minCount || aCount[x][0] < minCount) continue;
      // Example: an anchor sum of 0.3 over 10 differences and an output sum of 0.25 over 10 give
      // 0.03 / 0.025 = 1.2, so the pixel is replaced when Anchor Image Opacity exceeds 1.2. An
      // output sum of 0 gives an infinite or NaN ratio.
      const float ratio = (aSum[x][0] / float(aCount[x][0])) / (oSum[x][0] / float(oCount[x][0]));
      // Written as a negation so that a NaN ratio fails and the pixel is kept; an infinite ratio
      // also fails.
      if (!(panel.anchorOpacity > double(ratio))) continue;
      for (int c = 0; c < 3; ++c) {
        const float v = a[c] + shift;
        // A NaN value, or one at or below evFloor, is written as evFloor.
        out[x][c] = v > evFloor ? v : evFloor;
      }
    }
  }
}

}  // namespace orx
