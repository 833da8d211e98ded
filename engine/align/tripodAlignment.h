// Tripod alignment: the integer translation of every image of a bracket that lines it up with
// the darkest one. Neighbouring exposures are reduced to black-and-white bitmaps of their
// green channel, thresholded at a common percentile, and compared level by level from 1/64
// of the size up to full resolution by counting the pixels in which they differ.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/stats/evCounts.h"
#include "pyramid/PyramidPreviewImage.h"
#include "pyramid/RgbHalfRows.h"

// Pixels are log2 RGB halves; only green is read. Shifts are in pixels of the level they
// belong to: the content of the moving image at (u, v) matches the reference at
// (u + shift). Progress goes to the WorkReport in units where a full-resolution level counts
// 2^(levels - 1) and each coarser level half of the finer one; the report is called on the
// caller's thread. Bad input raises std::runtime_error before any work starts.
namespace orx {

class WorkReport;

// Levels of an alignment pyramid when the image has them all: full resolution down to 1/64.
inline constexpr int alignmentLevelCount = 7;

// What the alignment reads of one image.
struct TripodSource {
  RgbHalfRows full;                  // the full-resolution window
  EvCounts green;                    // its green counts, as the image's statistics hold them
  std::vector<RgbHalfRows> coarser;  // entry k - 1: the whole level k steps coarser
};

// One level of an image's alignment pyramid and the shift found for it.
struct AlignmentLevel {
  RgbHalfRows pixels;
  EvCounts green;
  int shiftX = 0, shiftY = 0;
};

// Entry 0 is the full-resolution level; entry k holds the level k steps coarser.
using AlignmentPyramid = std::vector<AlignmentLevel>;

// Threshold bitmap, one bit per pixel, rows packed into 64-bit words (bit u % 64 of word
// u / 64); the bits past the width are 0.
struct ThresholdBitmap {
  int width = 0, height = 0, words = 0;
  std::vector<std::uint64_t> bits;
  const std::uint64_t* row(int y) const { return bits.data() + std::size_t(y) * words; }
};

struct TripodShift {
  int x = 0, y = 0;
};

// Rows of the whole of a placed level (its border left out); empty rows for an empty level.
RgbHalfRows wholeLevel(PyramidPreviewImage<HalfRgb>& level);
// Levels usable for the alignment of an image's pyramid (coarsest first, base level last):
// the base level and up to six coarser ones.
int alignmentLevels(std::vector<PyramidPreviewImage<HalfRgb>>& pyramid);
// The source of an image from its pyramid with `levels` levels: the base window, `green`,
// and the whole coarser levels.
TripodSource tripodSource(std::vector<PyramidPreviewImage<HalfRgb>>& pyramid,
                                const RgbHalfRows& baseWindow, const EvCounts& green,
                                int levels);

// Percentile at which both counts' quantiles lie inside (lo, hi): the median when it does
// (band limits included), else halving towards 1 (medians too dark) or 0 (too bright) while
// strictly inside is not reached. False when none of 0.001 .. 0.999 fits.
bool findThresholdPercentile(const EvCounts& darker, const EvCounts& brighter, double lo,
                             double hi, double& percentile);
// Counts the green value of every pixel of `region` on the standard EV axis.
EvCounts countGreen(const RgbHalfRows& region);
// Builds the pyramid of `levels` levels of a source when `pyramid` is empty; the coarser
// levels get their own counts. Progress: 2^levels - 1 units.
void buildAlignmentPyramid(const TripodSource& source, int levels, AlignmentPyramid& pyramid,
                           WorkReport& report);
// Bit set where the green value is above the level's `percentile` quantile (NaN counts as
// above).
void thresholdBitmap(const AlignmentLevel& level, double percentile, ThresholdBitmap& bitmap);
// Pixels in which `moving`, moved by (dx, dy), differs from `reference`; pixels that the moved
// bitmap does not cover count as 0.
long long bitmapDifference(const ThresholdBitmap& reference, const ThresholdBitmap& moving,
                           int dx, int dy);
// Coarse to fine: each level tries the nine shifts around twice the coarser result and keeps
// the one with fewest differing pixels (ties keep the unmoved one, then the earliest tried).
// Leaves every level's result in the moving pyramid, the full-resolution one in entry 0.
// Progress: 29 steps per level, of 2^(levels - 1 - level) units.
void searchShift(const AlignmentPyramid& reference, AlignmentPyramid& moving, double percentile,
                 WorkReport& report);

// Progress units of a run over `images` images of `levels` levels (with no skipped pair).
long long alignmentProgressTotal(int images, int levels = alignmentLevelCount);

// The shift of every source relative to the darkest one (by mean green EV), in the order
// given, aligning each image to its darker neighbour over `levels` levels (0 .. 7).
// `minResponseLog2` is log2 of the device's smallest usable response on the 0..65535 scale;
// thresholds may lie that far below the darkest image's green maximum. A pair without a
// common threshold keeps the chain: the brighter image stays where its darker neighbour is,
// and its search leaves the announced total. Fewer than two sources give zero shifts and
// report nothing.
std::vector<TripodShift> alignTripod(const std::vector<TripodSource>& sources, int levels,
                                     double minResponseLog2, WorkReport& report);

}  // namespace orx
