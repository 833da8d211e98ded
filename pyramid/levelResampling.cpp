#include "pyramid/levelResampling.h"

#include "pyramid/halfResampleKernels.h"
#include "base/evRange.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <type_traits>

namespace orx {

namespace {

// Channel arithmetic of each member: how a value is read, weighted, divided and written.
template <class C>
struct Channel;

template <>
struct Channel<half> {
  static float load(half v) { return v; }
  static float product(float w, float v) { return w * v; }
  static half store(float sum, float weightSum) {
    const float v = sum / weightSum;
    return half(v < halfMaximum ? v : halfMaximum);
  }
  static half copy(half v) { return v; }
};

template <>
struct Channel<float> {
  static float load(float v) { return v; }
  static float product(float w, float v) { return w * v; }
  // A weight sum of 1 (a step between consecutive samples when enlarging) divides exactly.
  static float store(float sum, float weightSum) { return weightSum == 1.0f ? sum : sum / weightSum; }
  static float copy(float v) { return v; }
};

template <>
struct Channel<int> {
  static double load(int v) { return v; }
  static double product(float w, double v) { return double(w) * v; }
  static int store(double sum, float weightSum) {
    return roundedResampleInt(weightSum == 1.0f ? sum : sum / double(weightSum));
  }
  static int copy(int v) { return v; }
};

// The half member's intermediate values are half results kept as floats (exactly), so that
// the column pass reads them without converting each of them four times.
struct HalfToMiddle {
  static float load(half v) { return v; }
  static float product(float w, float v) { return w * v; }
  static float store(float sum, float weightSum) { return Channel<half>::store(sum, weightSum); }
  static float copy(half v) { return v; }
};

struct MiddleToHalf {
  static float load(float v) { return v; }
  static float product(float w, float v) { return w * v; }
  static half store(float sum, float weightSum) { return Channel<half>::store(sum, weightSum); }
  static half copy(float v) { return half(v); }
};

// Per member: channels of a pixel, the intermediate channel type and the two passes'
// arithmetic.
template <class T>
struct Member {
  using C = T;
  using Middle = T;
  using Rows = Channel<T>;
  using Columns = Channel<T>;
  static constexpr int channels = 1;
};

template <class V>
struct Member<vigra::RGBValue<V>> {
  using C = V;
  using Middle = V;
  using Rows = Channel<V>;
  using Columns = Channel<V>;
  static constexpr int channels = 3;
};

template <>
struct Member<HalfRgb> {
  using C = half;
  using Middle = float;
  using Rows = HalfToMiddle;
  using Columns = MiddleToHalf;
  static constexpr int channels = 3;
};

// One destination row of the row pass: channel i from channel i of the tap's source rows.
template <class A, class In, class Out>
void resampleRowChannels(const ResampleTap& tap, const In* const* rows, Out* out, int count) {
  const float* w = tap.weight;
  if (tap.count == 1) {
    for (int i = 0; i < count; ++i) out[i] = A::copy(rows[0][i]);
  } else if (tap.count == 2) {
    for (int i = 0; i < count; ++i)
      out[i] =
          A::store(A::product(w[0], A::load(rows[0][i])) + A::product(w[1], A::load(rows[1][i])),
                   tap.weightSum);
  } else {
    for (int i = 0; i < count; ++i) {
      auto sum = A::product(w[0], A::load(rows[0][i])) + A::product(w[1], A::load(rows[1][i]));
      sum = sum + A::product(w[2], A::load(rows[2][i]));
      sum = sum + A::product(w[3], A::load(rows[3][i]));
      out[i] = A::store(sum, tap.weightSum);
    }
  }
}

// One row of the column pass: destination pixel k from the tap's source pixels of the row,
// whose pixel `first` is at `in`.
template <class A, int N, class In, class Out>
void resampleColumnChannels(const ResampleTap* taps, int destCount, const In* in, int first,
                            Out* out) {
  for (int k = 0; k < destCount; ++k, out += N) {
    const ResampleTap& tap = taps[k];
    const In* p0 = in + (tap.index[0] - first) * N;
    const In* p1 = in + (tap.index[1] - first) * N;
    const float* w = tap.weight;
    if (tap.count == 1) {
      for (int c = 0; c < N; ++c) out[c] = A::copy(p0[c]);
    } else if (tap.count == 2) {
      for (int c = 0; c < N; ++c)
        out[c] = A::store(A::product(w[0], A::load(p0[c])) + A::product(w[1], A::load(p1[c])),
                          tap.weightSum);
    } else {
      const In* p2 = in + (tap.index[2] - first) * N;
      const In* p3 = in + (tap.index[3] - first) * N;
      for (int c = 0; c < N; ++c) {
        auto sum = A::product(w[0], A::load(p0[c])) + A::product(w[1], A::load(p1[c]));
        sum = sum + A::product(w[2], A::load(p2[c]));
        sum = sum + A::product(w[3], A::load(p3[c]));
        out[c] = A::store(sum, tap.weightSum);
      }
    }
  }
}

void computeTaps(int sourceSize, const int* s, int n, int destSize, const int* d, int m,
                 std::vector<ResampleTap>& taps) {
  taps.assign(n > 0 ? std::size_t(m) : 0, ResampleTap());
  if (n == 0) return;
  const float r = float(sourceSize) / float(destSize);
  const int last = n - 1;
  int a = 0, b = 0, c = 0, e = 0;  // e is the fourth tap, d of the rule
  for (int k = 0; k < m; ++k) {
    ResampleTap& tap = taps[k];
    const float p = (float(d[k]) + 0.5f) * r;
    if (sourceSize < destSize) {
      // a and b play lo and hi.
      while (p > float(s[b]) + 0.5f) {
        a = b;
        if (b == last) break;
        ++b;
      }
      const float dst = float(s[b] - s[a]);
      const float wLo = dst - ((p - 0.5f) - float(s[a]));
      const float wHi = dst - ((float(s[b]) + 0.5f) - p);
      tap = ResampleTap{2, {a, b, 0, 0}, {wLo, wHi, 0.0f, 0.0f}, wHi + wLo};
    } else {
      while (p > float(s[c]) + 0.5f) {
        a = b;
        if (a == last) break;
        b = c;
        c = e;
        if (e != last) ++e;
      }
      const float dst = float(s[e] - s[a]);
      const float wa = dst - ((p - 0.5f) - float(s[a]));
      const float wb = dst - ((p - 0.5f) - float(s[b]));
      const float wc = dst - ((float(s[c]) + 0.5f) - p);
      const float wd = dst - ((float(s[e]) + 0.5f) - p);
      tap = ResampleTap{4, {a, b, c, e}, {wa, wb, wc, wd}, wb + wa + wc + wd};
    }
    if (tap.weightSum == 0.0f) tap = ResampleTap{1, {a, 0, 0, 0}, {}, 0.0f};
  }
}

// Taps from the first `sourceCount` and `destCount` entries of the tables at most.
void tapsFor(int sourceSize, const IndexTable& sourceIndex, int sourceCount, int destSize,
             const IndexTable& destIndex, int destCount, std::vector<ResampleTap>& taps) {
  computeTaps(sourceSize, sourceIndex.begin(), std::min(int(sourceIndex.size()), sourceCount),
              destSize, destIndex.begin(), std::min(int(destIndex.size()), destCount), taps);
}

// Asks for the bytes [begin, end) in cache ahead of writing them: tiles cut level rows into
// short stretches that the processor's own prefetching picks up too late.
void prefetchForWriting(const void* begin, const void* end) {
  for (const char* p = static_cast<const char*>(begin); p < end; p += 64) __builtin_prefetch(p, 1);
}

template <class T>
using Traverser = vigra::BasicImageIterator<T, T**>;
template <class T>
using ConstTraverser = vigra::ConstBasicImageIterator<T, T**>;

// The used part of a level's buffer: its index tables' extent.
template <class Level>
vigra::Diff2D usedExtent(const Level& level) {
  return vigra::Diff2D(std::min(int(level.xIndex.size()), level.width()),
                       std::min(int(level.yIndex.size()), level.height()));
}

constexpr IntRect everything{0, 0, INT_MAX, INT_MAX};

// One intermediate row from the row pass: its columns [first, first + count / channels),
// as far as the source has them; the rest of `middle` keeps its zeros. `next`, the tap of a
// later destination row if any, says which source rows to fetch ahead.
template <class T>
void middleRow(const ResampleTap& tap, const PyramidPreviewImage<T>& source, int first, int count,
               typename Member<T>::Middle* middle, const ResampleTap* next) {
  using C = typename Member<T>::C;
  const C* rows[4];
  for (int j = 0; j < 4; ++j)
    rows[j] = reinterpret_cast<const C*>(source.rowBegin(tap.index[j]) + first);
  int done = 0;
  if constexpr (std::is_same_v<T, HalfRgb>) {
    const half* ahead[2] = {rows[3], rows[3]};
    for (int j = 0; next && j < 2; ++j)
      ahead[j] = reinterpret_cast<const half*>(
          source.rowBegin(next->index[std::max(next->count - 2 + j, 0)]) + first);
    done = halfRowToMiddleFast(tap, rows, middle, count, ahead);
  }
  for (int j = 0; j < 4; ++j) rows[j] += done;
  resampleRowChannels<typename Member<T>::Rows>(tap, rows, middle + done, count - done);
}

// Destination pixels [x0, x1) of one row from the intermediate row of columns from `first`;
// the vector kernel has planned the first `planned` of them.
template <class T>
void destinationRow(const ResampleTap* taps, int x0, int x1, const HalfColumnPlan& plan,
                    const typename Member<T>::Middle* middle, int first, T* row) {
  using C = typename Member<T>::C;
  constexpr int channels = Member<T>::channels;
  C* out = reinterpret_cast<C*>(row);
  int k = x0;
  if constexpr (std::is_same_v<T, HalfRgb>) {
    middleColumnsToHalfPlanned(plan, middle, out + k * channels);
    k += plan.pixels;
  }
  resampleColumnChannels<typename Member<T>::Columns, channels>(taps + k, x1 - k, middle, first,
                                                                out + k * channels);
}

// The intermediate level of a step (the source's columns, the destination's rows) and the
// taps of both passes over the whole levels.
template <class T>
void prepareLevelStep(const PyramidPreviewImage<T>& destination,
                      const PyramidPreviewImage<T>& source,
                      ResampleScratch<typename Member<T>::Middle>& scratch) {
  const PyramidPreviewImage<T>& s = source;
  const PyramidPreviewImage<T>& d = destination;
  if (s.levelSize.y == d.levelSize.y) return;  // a copy
  LevelGeometry& t = scratch.intermediate;
  t.buildIndexTables(d.refSize, d.origin, d.window, vigra::Diff2D(s.levelSize.x, d.levelSize.y),
                     IntRect{s.borderRect.x0, d.borderRect.y0, s.borderRect.x1, d.borderRect.y1},
                     IntRect{s.wrapRect.x0, d.wrapRect.y0, s.wrapRect.x1, d.wrapRect.y1},
                     vigra::Diff2D(s.sampleRadius.x, d.sampleRadius.y), d.flags);
  tapsFor(s.levelSize.y, s.yIndex, usedExtent(s).y, d.levelSize.y, t.yIndex, INT_MAX,
          scratch.rowTaps);
  tapsFor(s.levelSize.x, t.xIndex, INT_MAX, d.levelSize.x, d.xIndex, usedExtent(d).x,
          scratch.columnTaps);
}

// The level step for the destination's buffer part `part`, one destination row at a time:
// the row pass makes one intermediate row (only the columns that the column pass reads for
// `part`), and the column pass turns it into the destination row at once.
template <class T>
void resampleLevelPart(PyramidPreviewImage<T>& destination, const PyramidPreviewImage<T>& source,
                       IntRect part, ResampleScratch<typename Member<T>::Middle>& scratch) {
  const PyramidPreviewImage<T>& s = source;
  PyramidPreviewImage<T>& d = destination;
  const vigra::Diff2D sourceExtent = usedExtent(s);
  const vigra::Diff2D destExtent = usedExtent(d);
  const int x0 = std::max(part.x0, 0);
  if (s.levelSize.y == d.levelSize.y) {
    if (&s == &d) return;
    const int x1 = std::min({part.x1, sourceExtent.x, d.width()});
    for (int y = std::max(part.y0, 0); y < std::min({part.y1, sourceExtent.y, d.height()}); ++y)
      if (x0 < x1) copyPixels(s.rowBegin(y) + x0, x1 - x0, d.rowBegin(y) + x0);
    return;
  }
  const std::vector<ResampleTap>& columnTaps = scratch.columnTaps;
  const int x1 = std::min(part.x1, int(columnTaps.size()));
  int first = INT_MAX, end = 0;  // intermediate columns that the column pass reads
  for (int k = x0; k < x1; ++k) {
    first = std::min(first, columnTaps[k].index[0]);
    end = std::max(end, columnTaps[k].index[columnTaps[k].count - 1] + 1);
  }
  if (x0 >= x1) return;
  if constexpr (std::is_same_v<T, HalfRgb>)
    planMiddleColumns(columnTaps.data() + x0, x1 - x0, first, scratch.plan);
  constexpr int channels = Member<T>::channels;
  const int count = std::max(std::min(end, sourceExtent.x) - first, 0) * channels;
  // Zeros past the source's columns, as in a fresh intermediate level, and spare floats that
  // the vector kernels read.
  scratch.row.assign(std::size_t(end - first) * channels + 16, 0);
  const int y1 = std::min({part.y1, int(scratch.rowTaps.size()), destExtent.y});
  for (int k = std::max(part.y0, 0); k < y1; ++k) {
    const ResampleTap& tap = scratch.rowTaps[k];
    // The source rows come in two destination rows ahead: one row's computing time is not
    // always enough when all processors share the memory.
    const ResampleTap* next = k + 1 < y1 ? &scratch.rowTaps[k + 1] : nullptr;
    const ResampleTap* ahead = k + 2 < y1 ? &scratch.rowTaps[k + 2] : next;
    if (next) prefetchForWriting(d.rowBegin(k + 1) + x0, d.rowBegin(k + 1) + x1);
    middleRow(tap, s, first, count, scratch.row.data(), ahead);
    destinationRow(columnTaps.data(), x0, x1, scratch.plan, scratch.row.data(), first,
                   d.rowBegin(k));
  }
}


}  // namespace

void computeResampleTaps(int sourceSize, const IndexTable& sourceIndex, int destSize,
                         const IndexTable& destIndex, std::vector<ResampleTap>& taps) {
  computeTaps(sourceSize, sourceIndex.begin(), int(sourceIndex.size()), destSize, destIndex.begin(),
              int(destIndex.size()), taps);
}

// The separate passes over 2-D ranges: every destination row (column) of the shared extent.
// The passes and the level step are one template for every member, the half one included.
template <class T>
void resampleRows(int sourceSize, const IndexTable& sourceIndex, ConstTraverser<T> sul,
                  ConstTraverser<T> slr, int destSize, const IndexTable& destIndex,
                  Traverser<T> dul, Traverser<T> dlr) {
  using C = typename Member<T>::C;
  const vigra::Diff2D sourceExtent = slr - sul, destExtent = dlr - dul;
  std::vector<ResampleTap> taps;
  tapsFor(sourceSize, sourceIndex, sourceExtent.y, destSize, destIndex, destExtent.y, taps);
  const int count = std::min(sourceExtent.x, destExtent.x) * Member<T>::channels;
  for (std::size_t k = 0; k < taps.size(); ++k) {
    const C* rows[4];
    for (int j = 0; j < 4; ++j) rows[j] = reinterpret_cast<const C*>(sul[taps[k].index[j]]);
    resampleRowChannels<Channel<C>>(taps[k], rows, reinterpret_cast<C*>(dul[int(k)]), count);
  }
}

template <class T>
void resampleColumns(int sourceSize, const IndexTable& sourceIndex, ConstTraverser<T> sul,
                     ConstTraverser<T> slr, int destSize, const IndexTable& destIndex,
                     Traverser<T> dul, Traverser<T> dlr) {
  using C = typename Member<T>::C;
  const vigra::Diff2D sourceExtent = slr - sul, destExtent = dlr - dul;
  std::vector<ResampleTap> taps;
  tapsFor(sourceSize, sourceIndex, sourceExtent.x, destSize, destIndex, destExtent.x, taps);
  for (int y = 0; y < std::min(sourceExtent.y, destExtent.y); ++y)
    resampleColumnChannels<Channel<C>, Member<T>::channels>(taps.data(), int(taps.size()),
                                                            reinterpret_cast<const C*>(sul[y]), 0,
                                                            reinterpret_cast<C*>(dul[y]));
}

template <class T>
void resampleLevel(PyramidPreviewImage<T>& destination, const PyramidPreviewImage<T>& source) {
  ResampleScratch<typename Member<T>::Middle> scratch;
  prepareLevelStep(destination, source, scratch);
  resampleLevelPart(destination, source, everything, scratch);
}

void resampleHalfRows(int sourceSize, const IndexTable& sourceIndex,
                      HalfLevel::const_traverser sourceUpperLeft,
                      HalfLevel::const_traverser sourceLowerRight, int destSize,
                      const IndexTable& destIndex, HalfLevel::traverser destUpperLeft,
                      HalfLevel::traverser destLowerRight) {
  resampleRows<HalfRgb>(sourceSize, sourceIndex, sourceUpperLeft, sourceLowerRight, destSize,
                        destIndex, destUpperLeft, destLowerRight);
}

void resampleHalfColumns(int sourceSize, const IndexTable& sourceIndex,
                         HalfLevel::const_traverser sourceUpperLeft,
                         HalfLevel::const_traverser sourceLowerRight, int destSize,
                         const IndexTable& destIndex, HalfLevel::traverser destUpperLeft,
                         HalfLevel::traverser destLowerRight) {
  resampleColumns<HalfRgb>(sourceSize, sourceIndex, sourceUpperLeft, sourceLowerRight, destSize,
                           destIndex, destUpperLeft, destLowerRight);
}

template <class T>
void prepareLevelStepOf(const PyramidPreviewImage<T>& destination,
                        const PyramidPreviewImage<T>& source, ResampleScratch<T>& scratch) {
  prepareLevelStep(destination, source, scratch);
}

template <class T>
void resampleLevelPartOf(PyramidPreviewImage<T>& destination, const PyramidPreviewImage<T>& source,
                         IntRect part, ResampleScratch<T>& scratch) {
  resampleLevelPart(destination, source, part, scratch);
}

template void prepareLevelStepOf(const PyramidPreviewImage<float>&,
                                 const PyramidPreviewImage<float>&, ResampleScratch<float>&);
template void prepareLevelStepOf(const PyramidPreviewImage<int>&, const PyramidPreviewImage<int>&,
                                 ResampleScratch<int>&);
template void resampleLevelPartOf(PyramidPreviewImage<float>&, const PyramidPreviewImage<float>&,
                                  IntRect, ResampleScratch<float>&);
template void resampleLevelPartOf(PyramidPreviewImage<int>&, const PyramidPreviewImage<int>&,
                                  IntRect, ResampleScratch<int>&);

void reduceHalfLevel(HalfLevel& destination, const HalfLevel& source) {
  resampleLevel(destination, source);
}

void prepareHalfLevelStep(const HalfLevel& destination, const HalfLevel& source,
                          HalfResampleScratch& scratch) {
  prepareLevelStep(destination, source, scratch);
}

void reduceHalfLevelPart(HalfLevel& destination, const HalfLevel& source, IntRect part,
                         HalfResampleScratch& scratch) {
  resampleLevelPart(destination, source, part, scratch);
}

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
