/*
 * Finds per-image tripod shifts by comparing images one pair at a time. The images are first
 * sorted by mean green EV, and each image is matched against the next darker one. For each pair, a
 * percentile is picked at which both green histograms fall inside a usable EV band. Each image
 * gets an alignment pyramid: its full window plus coarser levels, each with green counts. Every
 * level is turned into a bit map by thresholding green at that percentile. Coarse to fine, the
 * search tries the 3x3 neighbourhood of the current shift, counts differing bits with XOR and
 * popcount, and doubles the winner as the start for the next finer level. Pair shifts add up along
 * the chain, and progress is reported in weighted units throughout.
 */
#include "engine/align/tripodAlignment.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

#include "base/parallel.h"
#include "base/workReport.h"
#include "pyramid/previewPyramid.h"

namespace orx {

namespace {

// Work below this many words (or pixels) is not worth a thread team.
constexpr long long parallelWork = 1 << 15;

// Progress units of one pyramid build.
long long pyramidUnits(int levels) { return (1LL << levels) - 1; }

void advance(WorkReport& report, double units, int steps) {
  for (int i = 0; i < steps; ++i) report.advance(units);
}

// Word w of a bitmap row moved by dx bits towards higher columns, zeros shifted in.
inline std::uint64_t shiftedWord(const std::uint64_t* row, int words, int w, int dx) {
  // Words outside the row read as zero, so bits shifted in from beyond either edge are zero.
  auto at = [&](int i) { return i >= 0 && i < words ? row[i] : std::uint64_t(0); };
  if (dx >= 0) {
    // q is the move in whole words and r the rest in bits; for dx = 70, q = 1 and r = 6, so word w
    // is word w-1 moved up 6 bits plus the top 6 bits of word w-2.
    const int q = dx >> 6, r = dx & 63;
    const std::uint64_t high = at(w - q) << r;
    // When r is 0 the second word is skipped, because shifting a 64-bit value by 64 is undefined
    // in C++.
    return r ? high | (at(w - q - 1) >> (64 - r)) : high;
  }
  const int q = (-dx) >> 6, r = (-dx) & 63;
  const std::uint64_t low = at(w + q) >> r;
  return r ? low | (at(w + q + 1) << (64 - r)) : low;
}

// Counts the bits that differ between reference row y and moving row y - dy moved by dx. When that
// source row lies outside the moving bitmap, it counts as all zeros, so every set reference bit
// counts.
long long rowDifference(const ThresholdBitmap& reference, const ThresholdBitmap& moving, int y,
                        int dx, int dy, std::uint64_t lastMask) {
  const std::uint64_t* r = reference.row(y);
  const int words = reference.words;
  long long count = 0;
  const int source = y - dy;
  if (source < 0 || source >= moving.height) {
    for (int w = 0; w < words; ++w) count += __builtin_popcountll(r[w]);
    return count;
  }
  const std::uint64_t* m = moving.row(source);
  for (int w = 0; w < words; ++w) {
    std::uint64_t shifted = shiftedWord(m, moving.words, w, dx);
    // Moving up can push real bits past the width into the last word's padding; the mask clears
    // them so padding never counts as a difference.
    if (w == words - 1) shifted &= lastMask;
    count += __builtin_popcountll(r[w] ^ shifted);
  }
  return count;
}

std::uint64_t lastWordMask(int width) {
  // For width 100, 100 % 64 = 36, so only the low 36 bits are kept; for width 128 the whole last
  // word is valid.
  return width % 64 ? (std::uint64_t(1) << (width % 64)) - 1 : ~std::uint64_t(0);
}

// Differences of the nine moves (sx + dx, sy + dy), dx outer and dy inner from -1 to 1, in
// one pass over the rows. Whole counts add exactly, so the threads' sums merge in any order.
std::array<long long, 9> neighbourDifferences(const ThresholdBitmap& reference,
                                              const ThresholdBitmap& moving, int sx, int sy) {
  const std::uint64_t mask = lastWordMask(reference.width);
  const bool parallel = (long long)reference.height * reference.words * 9 > parallelWork;
  const std::array<long long, 9> none{};
  const auto partials = rowsInParallel(
      reference.height, none,
      [&](int y, std::array<long long, 9>& counts) {
        // k / 3 gives the dx offset and k % 3 the dy offset, each from -1 to 1; k = 4 is the
        // current estimate itself.
        for (int k = 0; k < 9; ++k)
          counts[std::size_t(k)] +=
              rowDifference(reference, moving, y, sx + k / 3 - 1, sy + k % 3 - 1, mask);
      },
      parallel);
  std::array<long long, 9> counts{};
  addPartialCounts(partials, counts);
  return counts;
}

void checkRows(const RgbHalfRows& rows, const std::string& what) {
  // Empty rows are accepted; a non-empty size must come with an origin.
  if (rows.width < 0 || rows.height < 0 || (rows.width > 0 && rows.height > 0 && !rows.origin))
    throw std::runtime_error("alignTripod(): " + what + " has no pixels");
}

void checkSources(const std::vector<TripodSource>& sources, int levels) {
  if (levels < 0 || levels > alignmentLevelCount)
    throw std::runtime_error("alignTripod(): " + std::to_string(levels) +
                             " levels asked for; 0 to 7 are possible");
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const TripodSource& s = sources[i];
    const std::string image = "image " + std::to_string(i);
    if (s.green.cells.size() < 3)
      throw std::runtime_error("alignTripod(): " + image + " has no green counts");
    // Level 0 is the full window, so levels - 1 coarser windows are needed.
    if (levels > 0 && int(s.coarser.size()) < levels - 1)
      throw std::runtime_error("alignTripod(): " + image + " has " +
                               std::to_string(s.coarser.size()) + " coarser levels; " +
                               std::to_string(levels - 1) + " are needed");
    checkRows(s.full, image);
    for (const RgbHalfRows& rows : s.coarser) checkRows(rows, image);
  }
}

}  // namespace

RgbHalfRows wholeLevel(PyramidPreviewImage<HalfRgb>& level) {
  RgbHalfRows rows;
  if (level.data() == nullptr || level.levelSize.x <= 0) return rows;
  // The origin is the red half of the first pixel inside the border, and the stride counts halves,
  // three per pixel.
  rows.origin = &level(-level.borderLo.x, -level.borderLo.y)[0];
  rows.rowStride = std::ptrdiff_t(level.stride()) * 3;
  rows.width = level.levelSize.x;
  rows.height = level.levelSize.y;
  return rows;
}

int alignmentLevels(std::vector<PyramidPreviewImage<HalfRgb>>& pyramid) {
  const auto base = findBaseLevel(pyramid);
  if (base == pyramid.end()) return 0;
  int levels = 0;
  // Walks from the base level toward coarser levels (lower indices). It stops at the first empty
  // level, at the front of the pyramid, or at alignmentLevelCount.
  for (auto level = base; levels < alignmentLevelCount; --level) {
    if (level->data() == nullptr || level->levelSize.x <= 0 || level->levelSize.y <= 0) break;
    ++levels;
    if (level == pyramid.begin()) break;
  }
  return levels;
}

TripodSource tripodSource(std::vector<PyramidPreviewImage<HalfRgb>>& pyramid,
                                const RgbHalfRows& baseWindow, const EvCounts& green,
                                int levels) {
  TripodSource source;
  source.full = baseWindow;
  source.green = green;
  const auto base = findBaseLevel(pyramid);
  if (base == pyramid.end()) return source;
  const int b = int(base - pyramid.begin());
  // coarser[k-1] is the level k steps coarser than the base; the list stops early when the pyramid
  // has fewer levels.
  for (int k = 1; k < levels && k <= b; ++k)
    source.coarser.push_back(wholeLevel(pyramid[std::size_t(b - k)]));
  return source;
}

// Starts at the median and accepts it if no median lies outside [lo, hi]. Otherwise it bisects
// toward 1 (a median below lo) or toward 0 (a median above hi). The loop tests p = 0.5 again, then
// 0.75, 0.875 and so on, up to 1 - 2^-9; 1 - 2^-10 is above 0.999, so the search then fails.
bool findThresholdPercentile(const EvCounts& darker, const EvCounts& brighter, double lo,
                             double hi, double& percentile) {
  double p = 0.5;
  const double medianA = quantileEv(darker, p), medianB = quantileEv(brighter, p);
  double target;
  if (lo > medianA || lo > medianB) {
    target = 1;
  } else if (medianA > hi || medianB > hi) {
    target = 0;
  } else {
    percentile = p;
    return true;
  }
  for (;;) {
    if (p < 0.001 || p > 0.999) return false;
    const double qa = quantileEv(darker, p), qb = quantileEv(brighter, p);
    if (lo < qa && qa < hi && lo < qb && qb < hi) {
      percentile = p;
      return true;
    }
    p = (target + p) / 2;
  }
}

EvCounts countGreen(const RgbHalfRows& region) {
  const std::vector<std::uint16_t> table = halfCellTable(evCellLookup());
  const std::vector<std::uint32_t> none(evCountCells, 0);
  const bool parallel = (long long)region.width * region.height > parallelWork;
  const auto partials = rowsInParallel(
      region.height, none,
      [&](int y, std::vector<std::uint32_t>& counts) {
        // The +1 offset selects green in each RGB triple; the table maps a half's bit pattern to
        // its EV cell.
        const half* pixel = region.row(y) + 1;
        for (int x = 0; x < region.width; ++x) ++counts[table[pixel[3 * x].bits()]];
      },
      parallel);
  EvCounts counts;
  addPartialCounts(partials, counts.cells);
  return counts;
}

void buildAlignmentPyramid(const TripodSource& source, int levels, AlignmentPyramid& pyramid,
                           WorkReport& report) {
  // A pyramid that is already built is kept; in alignTripod, the previous pair's moving pyramid
  // becomes this pair's reference.
  if (!pyramid.empty()) return;
  pyramid.push_back({source.full, source.green});
  // Level k is weighted 2^(levels-1-k), so the finest level weighs most and the weights sum to
  // pyramidUnits; for levels = 3 that is 4 + 2 + 1 = 7.
  advance(report, double(1LL << (levels - 1)), 1);
  for (int k = 1; k < levels; ++k) {
    const RgbHalfRows& rows = source.coarser[std::size_t(k - 1)];
    pyramid.push_back({rows, countGreen(rows)});
    advance(report, double(1LL << (levels - 1 - k)), 1);
  }
}

void thresholdBitmap(const AlignmentLevel& level, double percentile, ThresholdBitmap& bitmap) {
  const float threshold = float(quantileEv(level.green, percentile));
  const RgbHalfRows& rows = level.pixels;
  bitmap.width = rows.width;
  bitmap.height = rows.height;
  bitmap.words = (rows.width + 63) / 64;
  bitmap.bits.assign(std::size_t(bitmap.words) * std::size_t(bitmap.height), 0);
  // Every half bit pattern is above the threshold or not: one table serves all pixels.
  std::vector<std::uint8_t> above(65536);
  for (unsigned bits = 0; bits < 65536; ++bits) {
    half h;
    h.setBits(std::uint16_t(bits));
    // Written as !(<=) so that NaN patterns count as above the threshold.
    above[bits] = !(float(h) <= threshold);
  }
  const bool parallel = (long long)rows.width * rows.height > parallelWork;
  forEachRow(
      rows.height,
      [&](int y) {
        const half* pixel = rows.row(y) + 1;
        std::uint64_t* out = bitmap.bits.data() + std::size_t(y) * bitmap.words;
        // A word is gathered in a register and stored once: or-ing each bit into memory
        // makes every pixel wait for the store of the one before it.
        for (int w = 0; w < bitmap.words; ++w) {
          // The last word stops at the width, leaving its padding bits zero, which rowDifference
          // relies on.
          const int end = std::min(rows.width, (w + 1) * 64);
          std::uint64_t word = 0;
          for (int x = w * 64; x < end; ++x)
            word |= std::uint64_t(above[pixel[3 * x].bits()]) << (x & 63);
          out[w] = word;
        }
      },
      parallel);
}

long long bitmapDifference(const ThresholdBitmap& reference, const ThresholdBitmap& moving,
                           int dx, int dy) {
  const std::uint64_t mask = lastWordMask(reference.width);
  long long count = 0;
  for (int y = 0; y < reference.height; ++y)
    count += rowDifference(reference, moving, y, dx, dy, mask);
  return count;
}

void searchShift(const AlignmentPyramid& reference, AlignmentPyramid& moving, double percentile,
                 WorkReport& report) {
  const int levels = int(std::min(reference.size(), moving.size()));
  ThresholdBitmap r, m;
  // Runs from the coarsest level (levels - 1) down to the full window at 0.
  for (int n = levels - 1; n >= 0; --n) {
    // Each level makes 2 + 9 * 3 = 29 advances of these units, so a whole search totals 29 *
    // pyramidUnits(levels), the amount alignTripod shrinks for a skipped pair.
    const double units = double(1LL << (levels - 1 - n));
    thresholdBitmap(reference[std::size_t(n)], percentile, r);
    thresholdBitmap(moving[std::size_t(n)], percentile, m);
    advance(report, units, 2);
    AlignmentLevel& level = moving[std::size_t(n)];
    const int sx = level.shiftX, sy = level.shiftY;
    const std::array<long long, 9> counts = neighbourDifferences(r, m, sx, sy);
    // The unmoved candidate sets the bar, so that a tie never moves the estimate.
    long long best = counts[4];
    int bestX = sx, bestY = sy;
    for (int k = 0; k < 9; ++k) {
      if (counts[std::size_t(k)] < best) {
        best = counts[std::size_t(k)];
        bestX = sx + k / 3 - 1;
        bestY = sy + k % 3 - 1;
      }
      advance(report, units, 3);
    }
    level.shiftX = bestX;
    level.shiftY = bestY;
    if (n > 0) {
      // One coarse pixel spans two finer pixels, so the winner doubles as the finer level's start;
      // for example, (3, -1) becomes (6, -2).
      moving[std::size_t(n - 1)].shiftX = 2 * bestX;
      moving[std::size_t(n - 1)].shiftY = 2 * bestY;
    }
  }
}

long long alignmentProgressTotal(int images, int levels) {
  // Each of the images - 1 pairs is one search, and each image's pyramid is built once, whether by
  // a pair or by the closing fill loop.
  return (images - 1) * 29 * pyramidUnits(levels) + images * pyramidUnits(levels);
}

std::vector<TripodShift> alignTripod(const std::vector<TripodSource>& sources, int levels,
                                     double minResponseLog2, WorkReport& report) {
  const int n = int(sources.size());
  std::vector<TripodShift> shifts(sources.size());
  // With fewer than two images, every shift is zero: no checks are made and no progress is
  // reported.
  if (n < 2) return shifts;
  checkSources(sources, levels);
  std::vector<int> order(sources.size());
  std::vector<double> key(sources.size());
  for (int i = 0; i < n; ++i) {
    order[std::size_t(i)] = i;
    key[std::size_t(i)] = meanEv(sources[std::size_t(i)].green);
  }
  // A stable sort keeps images with equal mean EV in input order, so the chain runs from darkest
  // to brightest.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return key[std::size_t(a)] < key[std::size_t(b)];
  });
  auto source = [&](int i) -> const TripodSource& {
    return sources[std::size_t(order[std::size_t(i)])];
  };
  // order maps a chain position back to the input index, so results land at each source's original
  // place.
  auto shift = [&](int i) -> TripodShift& { return shifts[std::size_t(order[std::size_t(i)])]; };

  const double searchUnits = double(29 * pyramidUnits(levels));
  // hi is the darkest image's top green EV, capped at 15.9, and the band reaches 16 -
  // minResponseLog2 below it; for hi 15.9 and minResponseLog2 4, lo is 3.9.
  const double hi = std::min(quantileEv(source(0).green, 1.0), 15.9);
  const double lo = hi - (16 - minResponseLog2);
  AlignmentPyramid pyramids[2];
  std::vector<bool> built(sources.size(), false);
  for (int i = 1; i < n; ++i) {
    AlignmentPyramid& a = pyramids[(i - 1) % 2];
    AlignmentPyramid& b = pyramids[i % 2];
    double p = 0;
    if (levels > 0 && findThresholdPercentile(source(i - 1).green, source(i).green, lo, hi, p)) {
      buildAlignmentPyramid(source(i - 1), levels, a, report);
      buildAlignmentPyramid(source(i), levels, b, report);
      built[std::size_t(i - 1)] = built[std::size_t(i)] = true;
      searchShift(a, b, p, report);
      // The brighter image's shift is its darker neighbour's total plus the pair's finest-level
      // result, so each shift is relative to the darkest image, which stays at (0, 0).
      shift(i) = {shift(i - 1).x + b[0].shiftX, shift(i - 1).y + b[0].shiftY};
    } else {
      // If no percentile fits or no levels are asked for, the pair's search units leave the bar
      // and the image inherits its darker neighbour's shift.
      report.shrink(searchUnits);
      shift(i) = shift(i - 1);
    }
    // Only the reference is cleared; b stays built and serves as the next pair's reference.
    a.clear();
  }
  // Images whose pyramid was never needed still fill their share of the bar.
  for (int i = 0; i < n; ++i)
    if (!built[std::size_t(i)])
      for (int k = 0; k < levels; ++k) advance(report, double(1LL << (levels - 1 - k)), 1);
  return shifts;
}

}  // namespace orx
