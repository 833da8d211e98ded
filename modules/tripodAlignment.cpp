/*
 * Computes tripod shifts for a bracket. alignTripodImages sorts images by mean green and walks
 * neighbouring pairs from darkest to brightest: findThresholdPercentile picks a percentile both
 * can share, buildAlignmentPyramid gathers the full-resolution and coarser levels with their
 * histograms, and searchShift thresholds each level into bitmaps and refines the shift coarse to
 * fine by counting differing bits. Each image's shift is its darker neighbour's plus the pair's,
 * so shifts chain back to the darkest image at (0, 0). Two pyramids alternate, so the brighter
 * image's pyramid serves again as the darker one of the next pair, and one Progress bar counts
 * units per level.
 */
#include "modules/tripodAlignment.h"

#include <algorithm>
#include <cmath>

#include <omp.h>

#include "base/i18n.h"
#include "base/parallel.h"
#include "pyramid/previewPyramid.h"
#include "image/model/ImageData.h"
#include "modules/refreshHistograms.h"
#include "plot/histogramMath.h"
#include "toolkit/Progress.h"

namespace orx {

namespace {

// Work below this many words (or pixels) is not worth a parallel region.
constexpr long long parallelWork = 1 << 15;

// Progress units of one pyramid build, and the step size of a search level.
long long pyramidUnits(int levels) { return (1LL << levels) - 1; }

// Advances the shared bar by count steps of size units each.
void takeSteps(Progress* progress, double size, int count) {
  progress->step_size = size;
  for (int i = 0; i < count; ++i) progress->step();
}

// Word w of a bitmap row moved by dx bits towards higher columns, zeros shifted in.
inline std::uint64_t shiftedWord(const std::uint64_t* row, int words, int w, int dx) {
  // Words outside the row read as zero, so bits shifted in from beyond either edge are 0.
  auto at = [&](int i) { return i >= 0 && i < words ? row[i] : std::uint64_t(0); };
  if (dx >= 0) {
    // Example: dx = 70 gives q = 1 and r = 6, so word w is row[w - 1] << 6 joined with the top 6
    // bits of row[w - 2].
    const int q = dx >> 6, r = dx & 63;
    const std::uint64_t high = at(w - q) << r;
    // When r is 0 the neighbour word is skipped, because shifting a 64-bit value by 64 is
    // undefined in C++.
    return r ? high | (at(w - q - 1) >> (64 - r)) : high;
  }
  const int q = (-dx) >> 6, r = (-dx) & 63;
  const std::uint64_t low = at(w + q) >> r;
  return r ? low | (at(w + q + 1) << (64 - r)) : low;
}

}  // namespace

RgbHalfRows wholeLevel(ImageData& data, int index) {
  auto& level = data.levels[std::size_t(index)];
  RgbHalfRows rows;
  if (level.data() == nullptr || level.levelSize.x <= 0) return rows;
  rows.origin = &level(-level.borderLo.x, -level.borderLo.y)[0];
  // Each pixel holds three half values, so the stride in halves is the level's stride times three;
  // a missing or empty level returns default rows.
  rows.rowStride = std::ptrdiff_t(level.stride()) * 3;
  rows.width = level.levelSize.x;
  rows.height = level.levelSize.y;
  return rows;
}

int alignmentLevels(ImageData& data) {
  const auto base = findBaseLevel(data.levels);
  if (base == data.levels.end()) return 0;
  int levels = 0;
  // Coarser levels sit at lower indices, so the walk goes down from the base and stops at the
  // first level without pixels, at the vector's start, or at seven levels; with the base at index
  // 3 and all present it counts 4.
  for (auto level = base; levels < alignmentLevelCount; --level) {
    if (level->data() == nullptr || level->levelSize.x <= 0 || level->levelSize.y <= 0) break;
    ++levels;
    if (level == data.levels.begin()) break;
  }
  return levels;
}

bool findThresholdPercentile(const AlignmentImage& darker, const AlignmentImage& brighter,
                             double lo, double hi, double& percentile) {
  const Orx_Histogram& a = *darker.histogram;
  const Orx_Histogram& b = *brighter.histogram;
  double p = 0.5;
  const double medianA = quantileEv(a, p), medianB = quantileEv(b, p);
  double target;
  // When one median is below lo and another above hi, the first test wins and the search moves
  // towards 1.
  if (lo > medianA || lo > medianB) {
    target = 1;
  } else if (medianA > hi || medianB > hi) {
    target = 0;
  } else {
    percentile = p;
    return true;
  }
  // The first pass re-tests the median with strict bounds; each later pass halves the distance to
  // the target, e.g. 0.75, 0.875, 0.9375, and after 0.998046875 the next value 0.9990234375 is out
  // of range, so at most nine percentiles are tried.
  for (;;) {
    if (p < 0.001 || p > 0.999) return false;
    const double qa = quantileEv(a, p), qb = quantileEv(b, p);
    if (lo < qa && qa < hi && lo < qb && qb < hi) {
      percentile = p;
      return true;
    }
    p = (target + p) / 2;
  }
}

// Each thread counts its own band of rows into a private vector through the half-to-cell table,
// and the bands are summed serially afterwards, so no two threads write the same counter.
void fillGreenHistogram(const RgbHalfRows& region, int channel, Orx_Histogram& histogram) {
  histogram.Reset();
  std::vector<std::uint16_t> table;
  halfCellTable(histogram, table);
  const int threads = workerThreadCount();
  std::vector<std::vector<std::uint32_t>> partial(static_cast<std::size_t>(threads));
  const bool parallel = (long long)region.width * region.height > parallelWork;
#pragma omp parallel num_threads(threads) if (parallel)
  {
    const int t = omp_get_thread_num(), n = omp_get_num_threads();
    // Example: height 10 on 3 threads gives rows 0-3, 3-6 and 6-10. Without a parallel region only
    // partial[0] is filled, and the other vectors stay empty and add nothing.
    const int y0 = int(std::int64_t(region.height) * t / n);
    const int y1 = int(std::int64_t(region.height) * (t + 1) / n);
    partial[std::size_t(t)].assign(std::size_t(histogram.GetNcells()), 0);
    countHalfCells(region, channel, y0, y1, table, partial[std::size_t(t)]);
  }
  double* cells = histogram.GetArray();
  for (const std::vector<std::uint32_t>& counts : partial)
    for (std::size_t c = 0; c < counts.size(); ++c) cells[c] += counts[c];
}

void buildAlignmentPyramid(const AlignmentImage& entry, AlignmentPyramid& pyramid, int levels) {
  if (!pyramid.empty()) return;
  Progress* progress = Progress::instance();
  pyramid.push_back(entry);
  // Entry 0 is the image entry itself, sharing its histogram. levels must be at least 1, since the
  // shift by levels - 1 would be undefined at 0; alignTripodImages checks that. With 7 levels the
  // units run 64, 32, ... 1, which makes 127.
  takeSteps(progress, double(1LL << (levels - 1)), 1);
  ImageData& data = *entry.image.data;
  const int base = int(findBaseLevel(data.levels) - data.levels.begin());
  for (int k = 1; k < levels; ++k) {
    AlignmentImage level;
    level.level = wholeLevel(data, base - k);
    level.histogram = std::make_shared<Orx_Histogram>(Orx_Histogram::evHistogram());
    fillGreenHistogram(level.level, 1, *level.histogram);
    pyramid.push_back(std::move(level));
    takeSteps(progress, double(1LL << (levels - 1 - k)), 1);
  }
}

void thresholdBitmap(const AlignmentImage& entry, double percentile, ThresholdBitmap& bitmap) {
  const float threshold = float(quantileEv(*entry.histogram, percentile));
  const RgbHalfRows& level = entry.level;
  if (bitmap.width != level.width || bitmap.height != level.height) {
    bitmap.width = level.width;
    bitmap.height = level.height;
    // Example: width 100 needs 2 words, and bits 100 to 127 stay 0.
    bitmap.words = (level.width + 63) / 64;
  }
  bitmap.bits.assign(std::size_t(bitmap.words) * std::size_t(bitmap.height), 0);
  // Every half bit pattern is above the threshold or not: one table serves all pixels.
  std::vector<std::uint8_t> above(65536);
  for (unsigned bits = 0; bits < 65536; ++bits) {
    half h;
    h.setBits(std::uint16_t(bits));
    // Writing the test as not-at-most makes NaN patterns count as above.
    above[bits] = !(float(h) <= threshold);
  }
  const bool parallel = (long long)level.width * level.height > parallelWork;
#pragma omp parallel for schedule(static) num_threads(workerThreadCount()) if (parallel)
  for (int y = 0; y < level.height; ++y) {
    // The offset of one and the stride of three read the green value of each RGB triple; each
    // thread writes only its own rows' words.
    const half* pixel = level.row(y) + 1;
    std::uint64_t* out = bitmap.bits.data() + std::size_t(y) * bitmap.words;
    for (int x = 0; x < level.width; ++x)
      out[x >> 6] |= std::uint64_t(above[pixel[3 * x].bits()]) << (x & 63);
  }
}

namespace {

long long rowDifference(const ThresholdBitmap& reference, const ThresholdBitmap& moving, int y,
                        int dx, int dy, std::uint64_t lastMask) {
  const std::uint64_t* r = reference.row(y);
  const int words = reference.words;
  long long count = 0;
  const int source = y - dy;
  // A reference row with no source row under the move is compared against zeros, so all its set
  // bits count.
  if (source < 0 || source >= moving.height) {
    for (int w = 0; w < words; ++w) count += __builtin_popcountll(r[w]);
    return count;
  }
  const std::uint64_t* m = moving.row(source);
  for (int w = 0; w < words; ++w) {
    std::uint64_t shifted = shiftedWord(m, moving.words, w, dx);
    // The mask drops bits moved past the width: with width 100 and dx = 5, column 97 lands at 102
    // and is cleared by the mask of the low 36 bits.
    if (w == words - 1) shifted &= lastMask;
    count += __builtin_popcountll(r[w] ^ shifted);
  }
  return count;
}

std::uint64_t lastWordMask(int width) {
  // A width that is a multiple of 64 keeps the whole last word, avoiding a shift by 64.
  return width % 64 ? (std::uint64_t(1) << (width % 64)) - 1 : ~std::uint64_t(0);
}

// Differences of the nine moves (sx + dx, sy + dy), dx outer and dy inner from -1 to 1, in
// one pass over the rows.
void neighbourDifferences(const ThresholdBitmap& reference, const ThresholdBitmap& moving,
                          int sx, int sy, long long (&counts)[9]) {
  const std::uint64_t mask = lastWordMask(reference.width);
  long long c0 = 0, c1 = 0, c2 = 0, c3 = 0, c4 = 0, c5 = 0, c6 = 0, c7 = 0, c8 = 0;
  // Nine scalar sums let the reduction combine per-thread totals, and each row is read once for
  // all nine moves; entry k is the move (sx + k / 3 - 1, sy + k % 3 - 1).
  const bool parallel = (long long)reference.height * reference.words * 9 > parallelWork;
#pragma omp parallel for schedule(static) num_threads(workerThreadCount()) if (parallel) \
    reduction(+ : c0, c1, c2, c3, c4, c5, c6, c7, c8)
  for (int y = 0; y < reference.height; ++y) {
    c0 += rowDifference(reference, moving, y, sx - 1, sy - 1, mask);
    c1 += rowDifference(reference, moving, y, sx - 1, sy, mask);
    c2 += rowDifference(reference, moving, y, sx - 1, sy + 1, mask);
    c3 += rowDifference(reference, moving, y, sx, sy - 1, mask);
    c4 += rowDifference(reference, moving, y, sx, sy, mask);
    c5 += rowDifference(reference, moving, y, sx, sy + 1, mask);
    c6 += rowDifference(reference, moving, y, sx + 1, sy - 1, mask);
    c7 += rowDifference(reference, moving, y, sx + 1, sy, mask);
    c8 += rowDifference(reference, moving, y, sx + 1, sy + 1, mask);
  }
  const long long all[9] = {c0, c1, c2, c3, c4, c5, c6, c7, c8};
  std::copy(all, all + 9, counts);
}

}  // namespace

long long bitmapDifference(const ThresholdBitmap& reference, const ThresholdBitmap& moving,
                           int dx, int dy) {
  const std::uint64_t mask = lastWordMask(reference.width);
  long long count = 0;
  // A serial sum over the reference rows for a single move.
  for (int y = 0; y < reference.height; ++y)
    count += rowDifference(reference, moving, y, dx, dy, mask);
  return count;
}

void searchShift(const AlignmentPyramid& reference, AlignmentPyramid& moving, double percentile) {
  Progress* progress = Progress::instance();
  const int levels = int(std::min(reference.size(), moving.size()));
  ThresholdBitmap r, m;
  // Levels run from the coarsest down to 0; the coarsest starts from the shift its entry holds, 0
  // in a freshly built pyramid.
  for (int n = levels - 1; n >= 0; --n) {
    // Level n weighs 2^(levels - 1 - n) units, and 2 threshold steps plus 9 × 3 candidate steps
    // make the 29 per level used in the totals.
    const double units = double(1LL << (levels - 1 - n));
    thresholdBitmap(reference[std::size_t(n)], percentile, r);
    thresholdBitmap(moving[std::size_t(n)], percentile, m);
    takeSteps(progress, units, 2);
    AlignmentImage& entry = moving[std::size_t(n)];
    const int sx = entry.shiftX, sy = entry.shiftY;
    long long counts[9];
    neighbourDifferences(r, m, sx, sy, counts);
    // The unmoved candidate sets the bar, so that a tie never moves the estimate.
    long long best = counts[4];
    int bestX = sx, bestY = sy;
    // Only a strictly smaller count replaces the best, so among equal counts below the unmoved one
    // the earliest k wins.
    for (int k = 0; k < 9; ++k) {
      if (counts[k] < best) {
        best = counts[k];
        bestX = sx + k / 3 - 1;
        bestY = sy + k % 3 - 1;
      }
      takeSteps(progress, units, 3);
    }
    entry.shiftX = bestX;
    entry.shiftY = bestY;
    if (n > 0) {
      // Halving the size doubles the coordinates, so the finer level starts at twice this result;
      // over seven levels the shift can reach 1 + 2 + ... + 64 = 127 pixels per axis.
      moving[std::size_t(n - 1)].shiftX = 2 * bestX;
      moving[std::size_t(n - 1)].shiftY = 2 * bestY;
    }
  }
}

void clearAlignmentPyramid(AlignmentPyramid& pyramid) { pyramid.clear(); }

long long alignmentProgressTotal(int images, int levels) {
  // Example: three images of 7 levels give 2 × 29 × 127 + 3 × 127 = 7747 units.
  return (images - 1) * 29 * pyramidUnits(levels) + images * pyramidUnits(levels);
}

void alignTripodImages(const std::vector<Image>& images, double minResponseLog2) {
  const int n = int(images.size());
  if (n < 2) return;
  struct Keyed {
    double key;
    AlignmentImage entry;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(images.size());
  int levels = alignmentLevelCount;
  for (const Image& image : images) {
    Keyed k;
    k.entry.image = image;
    k.entry.level = image.data->baseWindow();
    // The entry gets its own copy of the image's green histogram, and its mean is the sort key;
    // stable sorting keeps equal means in input order.
    k.entry.histogram = std::make_shared<Orx_Histogram>(image.data->histograms[1]);
    k.key = k.entry.histogram->GetMean();
    keyed.push_back(std::move(k));
    // All pyramids of a run share the smallest level count found among the images.
    levels = std::min(levels, alignmentLevels(*image.data));
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const Keyed& a, const Keyed& b) { return a.key < b.key; });

  Progress* progress = Progress::instance();
  const long long searchUnits = 29 * pyramidUnits(levels);
  long long total = alignmentProgressTotal(n, levels);
  progress->label = _("Aligning images...");
  progress->total = double(total);
  progress->ticks = double(std::min(total, 10LL));
  progress->step_size = 1;
  progress->start();

  // The band ends at the darkest image's green maximum, capped at 15.9. Example: hi 15.9 and
  // minResponseLog2 4 give lo = 3.9.
  const double hi = std::min(quantileEv(*keyed[0].entry.histogram, 1.0), 15.9);
  const double lo = hi - (16 - minResponseLog2);
  keyed[0].entry.image.data->tripodShiftX = 0;
  keyed[0].entry.image.data->tripodShiftY = 0;
  AlignmentPyramid pyramids[2];
  std::vector<bool> built(std::size_t(n), false);
  for (int i = 1; i < n; ++i) {
    AlignmentPyramid& a = pyramids[(i - 1) % 2];
    AlignmentPyramid& b = pyramids[i % 2];
    ImageData& previous = *keyed[std::size_t(i - 1)].entry.image.data;
    ImageData& current = *keyed[std::size_t(i)].entry.image.data;
    double p = 0;
    // With no usable levels every pair takes the skip path.
    if (levels > 0 &&
        findThresholdPercentile(keyed[std::size_t(i - 1)].entry, keyed[std::size_t(i)].entry, lo,
                                hi, p)) {
      buildAlignmentPyramid(keyed[std::size_t(i - 1)].entry, a, levels);
      buildAlignmentPyramid(keyed[std::size_t(i)].entry, b, levels);
      built[std::size_t(i - 1)] = built[std::size_t(i)] = true;
      searchShift(a, b, p);
      current.tripodShiftX = previous.tripodShiftX + b[0].shiftX;
      current.tripodShiftY = previous.tripodShiftY + b[0].shiftY;
    } else {
      // A pair without a common threshold keeps the chain: the brighter image stays where
      // its darker neighbour is.
      total = std::max(0LL, total - searchUnits);
      progress->total = double(total);
      current.tripodShiftX = previous.tripodShiftX;
      current.tripodShiftY = previous.tripodShiftY;
    }
    // The darker image's pyramid is no longer needed; b stays filled and becomes the next pair's
    // reference.
    clearAlignmentPyramid(a);
  }
  // Images whose pyramid was never needed still fill their share of the bar.
  for (int i = 0; i < n; ++i)
    if (!built[std::size_t(i)])
      for (int k = 0; k < levels; ++k) takeSteps(progress, double(1LL << (levels - 1 - k)), 1);
  // By now every image's pyramid units and every searched pair's units have been counted.
  progress->finish();
}

}  // namespace orx
