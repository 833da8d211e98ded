// Tripod alignment: the integer translation of every image of a bracket that lines it up with
// the darkest one. Neighbouring exposures are reduced to black-and-white bitmaps of their
// green channel, thresholded at a common percentile, and compared level by level from 1/64
// of the size up to full resolution by counting the pixels in which they differ.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "image/model/Image.h"
#include "image/model/pixelEncoding.h"
#include "plot/Orx_Histogram.h"

namespace orx {

// Levels of an alignment pyramid when the image has them all: full resolution down to 1/64.
inline constexpr int alignmentLevelCount = 7;

// One image of a run, or one level of its pyramid.
struct AlignmentImage {
  Image image;                               // set in image entries only
  RgbHalfRows level;                         // the level's pixels
  std::shared_ptr<Orx_Histogram> histogram;  // green values of the level
  int shiftX = 0, shiftY = 0;
};

// Entry 0 is the full-resolution level; entry k holds the image's level k steps coarser.
// Empty: not built.
using AlignmentPyramid = std::vector<AlignmentImage>;

// Threshold bitmap, one bit per pixel, rows packed into 64-bit words (bit u % 64 of word
// u / 64); the bits past the width are 0.
struct ThresholdBitmap {
  int width = 0, height = 0, words = 0;
  std::vector<std::uint64_t> bits;
  const std::uint64_t* row(int y) const { return bits.data() + std::size_t(y) * words; }
};

// Rows of the whole of pyramid level `index` of an image placed for its full size.
RgbHalfRows wholeLevel(ImageData& data, int index);
// Levels usable for the alignment of `data`: the base level and up to six coarser ones.
int alignmentLevels(ImageData& data);

// Percentile at which both images' green quantiles lie inside (lo, hi): the median when it
// does (band limits included), else halving towards 1 (medians too dark) or 0 (too bright)
// while strictly inside is not reached. False when none of 0.001 .. 0.999 fits.
bool findThresholdPercentile(const AlignmentImage& darker, const AlignmentImage& brighter,
                             double lo, double hi, double& percentile);
// Builds the pyramid of an image entry (its own histograms for the coarser levels) when it
// is empty; `levels` entries at most. Progress: 2^levels - 1 units (a full-resolution level
// counts 2^(levels - 1)).
void buildAlignmentPyramid(const AlignmentImage& entry, AlignmentPyramid& pyramid,
                           int levels = alignmentLevelCount);
// Empties the histogram and counts every pixel of `region`'s channel into it.
void fillGreenHistogram(const RgbHalfRows& region, int channel, Orx_Histogram& histogram);
// Bit set where the green value is above the entry's `percentile` quantile (NaN counts as
// above).
void thresholdBitmap(const AlignmentImage& entry, double percentile, ThresholdBitmap& bitmap);
// Pixels in which `moving`, moved by (dx, dy), differs from `reference`; pixels that the moved
// bitmap does not cover count as 0.
long long bitmapDifference(const ThresholdBitmap& reference, const ThresholdBitmap& moving,
                           int dx, int dy);
// Coarse to fine: each level tries the nine shifts around twice the coarser result and keeps
// the one with fewest differing pixels (ties keep the unmoved one, then the earliest tried).
// Leaves every level's result in the moving pyramid, the full-resolution one in entry 0.
// Progress: 29 steps per level, of 2^(levels - 1 - level) units.
void searchShift(const AlignmentPyramid& reference, AlignmentPyramid& moving, double percentile);
void clearAlignmentPyramid(AlignmentPyramid& pyramid);

// Progress units of a run over `images` images of `levels` levels (with no skipped pair).
long long alignmentProgressTotal(int images, int levels = alignmentLevelCount);

// Stores every image's tripod shift relative to the darkest image of the set (by mean of the
// green histogram). `minResponseLog2` is log2 of the device's smallest usable response on
// the 0..65535 scale; the band in which thresholds may lie reaches that far below the
// darkest image's green maximum. Runs as a background task; fewer than two images do nothing.
void alignTripodImages(const std::vector<Image>& images, double minResponseLog2);

}  // namespace orx
