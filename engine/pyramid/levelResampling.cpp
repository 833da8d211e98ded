/*
 * Resamples one pyramid level onto another level's placement, one axis at a time. computeTaps
 * turns a source and a destination index table into one ResampleTap per destination entry.
 * resampleRowsOf applies the taps down the rows and resampleColumnsOf applies them across the
 * columns, each channel through the Channel arithmetic of its type; for half channels, each pass
 * first hands a leading stretch to the vector kernels and finishes with the portable loop.
 * resampleLevelPart either copies (equal level heights) or chains a row pass into a caller-given
 * intermediate level with a column pass into the destination, limited to one part. The public
 * functions run it over the whole buffer or over one part.
 */
#include "levelResampling.h"

#include "halfResampleKernels.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <type_traits>

namespace orx {

namespace {

// Channel arithmetic of each member of the family.
template <class C>
struct Channel;

// Half channels are widened to float, so their products and sums take the same single-precision
// path as the float member; only store differs.
template <>
struct Channel<half> {
  static float load(half v) { return v; }
  static float product(float w, float v) { return w * v; }
  static half store(float sum, float weightSum) {
    const float v = sum / weightSum;
    // The test is false for NaN and for anything at or above 65504, so both become 65504; a
    // negative quotient is not clamped and goes to half as it is.
    return half(v < 65504.0f ? v : 65504.0f);
  }
};

template <>
struct Channel<float> {
  static float load(float v) { return v; }
  static float product(float w, float v) { return w * v; }
  static float store(float sum, float weightSum) { return sum / weightSum; }
};

// Int channels work in double: the float weight is widened before each product, so the products
// and the running sum are double.
template <>
struct Channel<int> {
  static double load(int v) { return v; }
  static double product(float w, double v) { return double(w) * v; }
  static int store(double sum, float weightSum) {
    const double q = std::round(sum / double(weightSum));  // half away from zero
    // The range checks come before the conversion because converting a double outside int's range
    // is undefined; e.g. a quotient of 3.0e9 gives INT_MAX.
    if (q >= double(INT_MAX)) return INT_MAX;
    if (q <= double(INT_MIN)) return INT_MIN;
    return int(q);
  }
};

// A pixel seen as `count` channels of type C.
template <class T>
struct PixelChannels {
  using C = T;
  static constexpr int count = 1;
};

template <class V>
struct PixelChannels<vigra::RGBValue<V>> {
  using C = V;
  // An RGB pixel counts as three channels, so the passes can walk a row, cast to C*, as a flat run
  // of 3 x width channels.
  static constexpr int count = 3;
};

// One destination row of the row pass: channel i from channel i of the tap's source rows.
template <class C>
void resampleRowChannels(const ResampleTap& tap, const C* const* rows, C* out, int count) {
  using A = Channel<C>;
  // Works on channels, not pixels; only the first tap.count entries of rows are read.
  const float* w = tap.weight;
  // A copy tap carries weightSum 0 (see computeTaps), so it must bypass store, which divides by
  // it.
  if (tap.count == 1) {
    std::copy(rows[0], rows[0] + count, out);
  } else if (tap.count == 2) {
    for (int i = 0; i < count; ++i)
      out[i] =
          A::store(A::product(w[0], A::load(rows[0][i])) + A::product(w[1], A::load(rows[1][i])),
                   tap.weightSum);
  } else {
    for (int i = 0; i < count; ++i) {
      // Products are added left to right in tap order, and float addition is not associative; the
      // half vector kernels keep this order to give the same bits. For int channels sum is a
      // double.
      auto sum = A::product(w[0], A::load(rows[0][i])) + A::product(w[1], A::load(rows[1][i]));
      sum = sum + A::product(w[2], A::load(rows[2][i]));
      sum = sum + A::product(w[3], A::load(rows[3][i]));
      out[i] = A::store(sum, tap.weightSum);
    }
  }
}

// One row of the column pass: destination pixel k from the tap's source pixels of the row.
template <class C, int N>
void resampleColumnChannels(const ResampleTap* taps, int destCount, const C* in, C* out) {
  using A = Channel<C>;
  // `in` stays at the row start because tap indices are absolute source pixel positions, scaled by
  // N to reach their first channel; `out` moves one pixel per tap.
  for (int k = 0; k < destCount; ++k, out += N) {
    const ResampleTap& tap = taps[k];
    const C* p0 = in + tap.index[0] * N;
    const C* p1 = in + tap.index[1] * N;
    const float* w = tap.weight;
    if (tap.count == 1) {
      std::copy(p0, p0 + N, out);
    } else if (tap.count == 2) {
      for (int c = 0; c < N; ++c)
        out[c] = A::store(A::product(w[0], A::load(p0[c])) + A::product(w[1], A::load(p1[c])),
                          tap.weightSum);
    } else {
      // Only four-sample taps look up the third and fourth pixels; two-sample taps leave index[2]
      // and index[3] at 0.
      const C* p2 = in + tap.index[2] * N;
      const C* p3 = in + tap.index[3] * N;
      for (int c = 0; c < N; ++c) {
        auto sum = A::product(w[0], A::load(p0[c])) + A::product(w[1], A::load(p1[c]));
        sum = sum + A::product(w[2], A::load(p2[c]));
        sum = sum + A::product(w[3], A::load(p3[c]));
        out[c] = A::store(sum, tap.weightSum);
      }
    }
  }
}

// s holds the n source level coordinates by buffer position and d the m destination ones. The
// indices a, b, c, e never move back across k, so the taps are right only when both tables rise
// with position.
void computeTaps(int sourceSize, const int* s, int n, int destSize, const int* d, int m,
                 std::vector<ResampleTap>& taps) {
  // An empty source yields no taps, and the passes, which stop at the tap count, then write
  // nothing.
  taps.assign(n > 0 ? std::size_t(m) : 0, ResampleTap());
  if (n == 0) return;
  const float r = float(sourceSize) / float(destSize);
  const int last = n - 1;
  int a = 0, b = 0, c = 0, e = 0;  // e is the fourth tap, d of the rule
  for (int k = 0; k < m; ++k) {
    ResampleTap& tap = taps[k];
    // Centre of destination entry k in source level coordinates; e.g. r = 2 and d[k] = 1 give p =
    // 3.0.
    const float p = (float(d[k]) + 0.5f) * r;
    // Enlarging: b advances until s[b] + 0.5 reaches p, with a one step behind, so p lies between
    // the centres of a and b; at the last sample both stop on it.
    if (sourceSize < destSize) {
      // a and b play lo and hi.
      while (p > float(s[b]) + 0.5f) {
        a = b;
        if (b == last) break;
        ++b;
      }
      // E.g. s[a] = 3, s[b] = 4, p = 3.75 give wLo = 0.75 and wHi = 0.25. When a and b coincide
      // dst is 0 and the weights cancel: r = 0.5, s[0] = 0, d[0] = 0 give p = 0.25, weights 0.25
      // and -0.25, sum 0.
      const float dst = float(s[b] - s[a]);
      const float wLo = dst - ((p - 0.5f) - float(s[a]));
      const float wHi = dst - ((float(s[b]) + 0.5f) - p);
      tap = ResampleTap{2, {a, b, 0, 0}, {wLo, wHi, 0.0f, 0.0f}, wHi + wLo};
    } else {
      // Reducing: the window a, b, c, e slides one sample per step until s[c] + 0.5 reaches p; e
      // stays at the last sample and the walk stops once a reaches it, so edge samples repeat.
      // With s[j] = j and r = 2, k = 0 (p = 1.0) ends at 0, 0, 1, 2 and k = 1 (p = 3.0) at 1, 2,
      // 3, 4.
      while (p > float(s[c]) + 0.5f) {
        a = b;
        if (a == last) break;
        b = c;
        c = e;
        if (e != last) ++e;
      }
      // For k = 1 above dst = 3 and the weights are 1.5, 2.5, 2.5, 1.5, sum 8, the 3, 5, 5, 3 over
      // 16 of the rule; for k = 0 they are 1.5, 1.5, 1.5, 0.5.
      const float dst = float(s[e] - s[a]);
      const float wa = dst - ((p - 0.5f) - float(s[a]));
      const float wb = dst - ((p - 0.5f) - float(s[b]));
      const float wc = dst - ((float(s[c]) + 0.5f) - p);
      const float wd = dst - ((float(s[e]) + 0.5f) - p);
      // weightSum is added b, a, c, d rather than in tap order; since every result is divided by
      // it, reordering this sum can change rounded results.
      tap = ResampleTap{4, {a, b, c, e}, {wa, wb, wc, wd}, wb + wa + wc + wd};
    }
    // A zero sum, as when all samples of the tap coincide, would divide by zero in store, so the
    // tap becomes a copy of sample a.
    if (tap.weightSum == 0.0f) tap = ResampleTap{1, {a, 0, 0, 0}, {}, 0.0f};
  }
}

// Asks for the bytes [begin, end) in cache ahead of use: tiles cut level rows into short
// stretches that the processor's own prefetching picks up too late.
void prefetch(const void* begin, const void* end, bool forWriting) {
  // One request per 64 bytes. __builtin_prefetch needs its read/write argument as a compile-time
  // constant, hence two calls instead of passing forWriting.
  for (const char* p = static_cast<const char*>(begin); p < end; p += 64) {
    if (forWriting)
      __builtin_prefetch(p, 1);
    else
      __builtin_prefetch(p, 0);
  }
}

template <class T>
using Traverser = vigra::BasicImageIterator<T, T**>;
template <class T>
using ConstTraverser = vigra::ConstBasicImageIterator<T, T**>;

// The rows [part.y0, part.y1) of the destination, each over the columns [part.x0, part.x1),
// both clipped to the ranges and the destination's index table.
template <class T>
void resampleRowsOf(int sourceSize, const IndexTable& sourceIndex, ConstTraverser<T> sul,
                    ConstTraverser<T> slr, int destSize, const IndexTable& destIndex,
                    Traverser<T> dul, Traverser<T> dlr, IntRect part) {
  using C = typename PixelChannels<T>::C;
  constexpr int channels = PixelChannels<T>::count;
  const vigra::Diff2D sourceExtent = slr - sul;
  const vigra::Diff2D destExtent = dlr - dul;
  std::vector<ResampleTap> taps;
  // Both tap counts are capped by the range heights as well as the tables, so no tap reads a
  // source row or writes a destination row outside the ranges.
  computeTaps(sourceSize, sourceIndex.begin(), std::min(int(sourceIndex.size()), sourceExtent.y),
              destSize, destIndex.begin(), std::min(int(destIndex.size()), destExtent.y), taps);
  const int x0 = std::max(part.x0, 0);
  // The row pass counts channels, not pixels: e.g. RGB columns 10 .. 29 give count = 60.
  const int count = (std::min({part.x1, sourceExtent.x, destExtent.x}) - x0) * channels;
  const int k1 = std::min(part.y1, int(taps.size()));
  for (int k = std::max(part.y0, 0); k < k1 && count > 0; ++k) {
    // Fetches the last source row the next tap reads, while the current row is computed.
    if (k + 1 < k1) {
      const T* next = sul[taps[k + 1].index[taps[k + 1].count - 1]] + x0;
      prefetch(next, next + count / channels, false);
    }
    const ResampleTap& tap = taps[k];
    const C* rows[4];
    // All four pointers are formed, but only the first tap.count are read; unused indices are 0
    // and point at row 0.
    for (int j = 0; j < 4; ++j) rows[j] = reinterpret_cast<const C*>(sul[tap.index[j]] + x0);
    C* out = reinterpret_cast<C*>(dul[k] + x0);
    int done = 0;
    // The vector kernel does a leading multiple of 8 channels, or none; the used row pointers are
    // advanced past them and the portable loop finishes count - done.
    if constexpr (std::is_same_v<C, half>) done = resampleHalfRowFast(tap, rows, out, count);
    for (int j = 0; j < tap.count; ++j) rows[j] += done;
    resampleRowChannels(tap, rows, out + done, count - done);
  }
}

template <class T>
void resampleColumnsOf(int sourceSize, const IndexTable& sourceIndex, ConstTraverser<T> sul,
                       ConstTraverser<T> slr, int destSize, const IndexTable& destIndex,
                       Traverser<T> dul, Traverser<T> dlr, IntRect part) {
  using C = typename PixelChannels<T>::C;
  constexpr int channels = PixelChannels<T>::count;
  const vigra::Diff2D sourceExtent = slr - sul;
  const vigra::Diff2D destExtent = dlr - dul;
  std::vector<ResampleTap> taps;
  computeTaps(sourceSize, sourceIndex.begin(), std::min(int(sourceIndex.size()), sourceExtent.x),
              destSize, destIndex.begin(), std::min(int(destIndex.size()), destExtent.x), taps);
  const int x0 = std::max(part.x0, 0);
  const int x1 = std::min(part.x1, int(taps.size()));
  const int y1 = std::min({part.y1, sourceExtent.y, destExtent.y});
  for (int y = std::max(part.y0, 0); y < y1 && x0 < x1; ++y) {
    if (y + 1 < y1) prefetch(dul[y + 1] + x0, dul[y + 1] + x1, true);
    // The source row is taken from its start because taps hold absolute source columns; output
    // starts at pixel k.
    const C* in = reinterpret_cast<const C*>(sul[y]);
    C* out = reinterpret_cast<C*>(dul[y]);
    int k = x0;
    if constexpr (std::is_same_v<C, half>)
      k += resampleHalfColumnsFast(taps.data() + k, x1 - k, in, out + k * channels);
    resampleColumnChannels<C, channels>(taps.data() + k, x1 - k, in, out + k * channels);
  }
}

// The used part of a level's buffer: its index tables' extent.
template <class Level>
vigra::Diff2D usedExtent(const Level& level) {
  // A buffer can be larger or smaller than its tables; per axis, only the smaller extent is used.
  return vigra::Diff2D(std::min(int(level.xIndex.size()), level.width()),
                       std::min(int(level.yIndex.size()), level.height()));
}

constexpr IntRect everything{0, 0, INT_MAX, INT_MAX};

// Writes the destination's buffer part `part` (clipped to its used extent).
template <class T>
void resampleLevelPart(PyramidPreviewImage<T>& destination, const PyramidPreviewImage<T>& source,
                       PyramidPreviewImage<T>& intermediate, IntRect part) {
  const PyramidPreviewImage<T>& s = source;
  PyramidPreviewImage<T>& d = destination;
  // Only the level heights are compared; equal heights give a straight copy, clipped to the
  // source's used extent and the destination's size.
  if (s.levelSize.y == d.levelSize.y) {
    if (&s == &d) return;
    const vigra::Diff2D extent = usedExtent(s);
    const int x0 = std::max(part.x0, 0);
    const int x1 = std::min({part.x1, extent.x, d.width()});
    for (int y = std::max(part.y0, 0); y < std::min({part.y1, extent.y, d.height()}); ++y)
      if (x0 < x1) copyPixels(s.rowBegin(y) + x0, x1 - x0, d.rowBegin(y) + x0);
    return;
  }
  // The intermediate level has the source's columns and the destination's rows.
  PyramidPreviewImage<T>& t = intermediate;
  // Placed again on every call from the source's horizontal and the destination's vertical
  // geometry, so one caller-owned level can serve any tile.
  t.configure(d.refSize, d.origin, d.window, vigra::Diff2D(s.levelSize.x, d.levelSize.y),
              IntRect{s.borderRect.x0, d.borderRect.y0, s.borderRect.x1, d.borderRect.y1},
              IntRect{s.wrapRect.x0, d.wrapRect.y0, s.wrapRect.x1, d.wrapRect.y1},
              vigra::Diff2D(s.sampleRadius.x, d.sampleRadius.y), d.flags);
  const auto tul = t.upperLeft();
  // Only rows part.y0 .. part.y1 but every column: the column pass writes destination row y from
  // intermediate row y, and its taps may reach any source column.
  resampleRowsOf<T>(s.levelSize.y, s.yIndex, s.upperLeft(), s.upperLeft() + usedExtent(s),
                    d.levelSize.y, t.yIndex, tul, tul + usedExtent(t),
                    IntRect{0, part.y0, INT_MAX, part.y1});
  const PyramidPreviewImage<T>& ct = t;
  // The intermediate's column table carries the source's columns, paired here with the source's
  // level width.
  resampleColumnsOf<T>(s.levelSize.x, t.xIndex, ct.upperLeft(), ct.upperLeft() + usedExtent(t),
                       d.levelSize.x, d.xIndex, d.upperLeft(), d.upperLeft() + usedExtent(d), part);
}

}  // namespace

// Uses the tables' full sizes, without the range caps the passes apply.
void computeResampleTaps(int sourceSize, const IndexTable& sourceIndex, int destSize,
                         const IndexTable& destIndex, std::vector<ResampleTap>& taps) {
  computeTaps(sourceSize, sourceIndex.begin(), int(sourceIndex.size()), destSize, destIndex.begin(),
              int(destIndex.size()), taps);
}

void resampleHalfRows(int sourceSize, const IndexTable& sourceIndex,
                      HalfLevel::const_traverser sourceUpperLeft,
                      HalfLevel::const_traverser sourceLowerRight, int destSize,
                      const IndexTable& destIndex, HalfLevel::traverser destUpperLeft,
                      HalfLevel::traverser destLowerRight) {
  resampleRowsOf<HalfRgb>(sourceSize, sourceIndex, sourceUpperLeft, sourceLowerRight, destSize,
                          destIndex, destUpperLeft, destLowerRight, everything);
}

void resampleHalfColumns(int sourceSize, const IndexTable& sourceIndex,
                         HalfLevel::const_traverser sourceUpperLeft,
                         HalfLevel::const_traverser sourceLowerRight, int destSize,
                         const IndexTable& destIndex, HalfLevel::traverser destUpperLeft,
                         HalfLevel::traverser destLowerRight) {
  resampleColumnsOf<HalfRgb>(sourceSize, sourceIndex, sourceUpperLeft, sourceLowerRight, destSize,
                             destIndex, destUpperLeft, destLowerRight, everything);
}

void reduceHalfLevel(HalfLevel& destination, const HalfLevel& source) {
  // A fresh intermediate level per call; reduceHalfLevelPart lets the caller reuse one.
  HalfLevel intermediate;
  resampleLevelPart(destination, source, intermediate, everything);
}

void reduceHalfLevelPart(HalfLevel& destination, const HalfLevel& source, HalfLevel& intermediate,
                         IntRect part) {
  resampleLevelPart(destination, source, intermediate, part);
}

template <class T>
void resampleRows(int sourceSize, const IndexTable& sourceIndex,
                  vigra::ConstBasicImageIterator<T, T**> sourceUpperLeft,
                  vigra::ConstBasicImageIterator<T, T**> sourceLowerRight, int destSize,
                  const IndexTable& destIndex, vigra::BasicImageIterator<T, T**> destUpperLeft,
                  vigra::BasicImageIterator<T, T**> destLowerRight) {
  resampleRowsOf<T>(sourceSize, sourceIndex, sourceUpperLeft, sourceLowerRight, destSize, destIndex,
                    destUpperLeft, destLowerRight, everything);
}

template <class T>
void resampleColumns(int sourceSize, const IndexTable& sourceIndex,
                     vigra::ConstBasicImageIterator<T, T**> sourceUpperLeft,
                     vigra::ConstBasicImageIterator<T, T**> sourceLowerRight, int destSize,
                     const IndexTable& destIndex, vigra::BasicImageIterator<T, T**> destUpperLeft,
                     vigra::BasicImageIterator<T, T**> destLowerRight) {
  resampleColumnsOf<T>(sourceSize, sourceIndex, sourceUpperLeft, sourceLowerRight, destSize,
                       destIndex, destUpperLeft, destLowerRight, everything);
}

template <class T>
void resampleLevel(PyramidPreviewImage<T>& destination, const PyramidPreviewImage<T>& source) {
  PyramidPreviewImage<T> intermediate;
  resampleLevelPart(destination, source, intermediate, everything);
}

// The templates are defined only in this file, so each member used elsewhere needs its explicit
// instantiation here.
#define ORX_INSTANTIATE_RESAMPLING(T)                                                              \
  template void resampleRows<T>(int, const IndexTable&, vigra::ConstBasicImageIterator<T, T**>,    \
                                vigra::ConstBasicImageIterator<T, T**>, int, const IndexTable&,    \
                                vigra::BasicImageIterator<T, T**>,                                 \
                                vigra::BasicImageIterator<T, T**>);                                \
  template void resampleColumns<T>(int, const IndexTable&, vigra::ConstBasicImageIterator<T, T**>, \
                                   vigra::ConstBasicImageIterator<T, T**>, int, const IndexTable&, \
                                   vigra::BasicImageIterator<T, T**>,                              \
                                   vigra::BasicImageIterator<T, T**>);                             \
  template void resampleLevel<T>(PyramidPreviewImage<T>&, const PyramidPreviewImage<T>&);

ORX_INSTANTIATE_RESAMPLING(float)
ORX_INSTANTIATE_RESAMPLING(FloatRgb)
ORX_INSTANTIATE_RESAMPLING(IntRgb)

}  // namespace orx
