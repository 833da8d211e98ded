#include "engine/tonemap/poissonSolver.h"

#include "base/parallel.h"
#include "engine/tonemap/levelBlocks.h"
#include "pyramid/levelResampling.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace orx {

namespace {

// 1 / n for n neighbours, as the sweep multiplies; index 0 is never used.
constexpr float inverse[5] = {0.0f, 1.0f, 0.5f, 0.33333334f, 0.25f};

// The neighbours of a row sample other than its left and right ones.
struct Vertical {
  const float* up = nullptr;    // the row above in the block, or null
  const float* down = nullptr;  // the row below in the block, or null
  const double* upPole = nullptr;    // the zenith value in place of `up`
  const double* downPole = nullptr;  // the nadir value in place of `down`
  bool poles() const { return upPole || downPole; }
};

// One row of a sweep in single precision. `Count` vertical neighbours (0, 1 or 2), summed
// into `v` up then down before the right and left ones are added.
template <int Count>
inline float verticalSum(const Vertical& n, int x) {
  if constexpr (Count == 2)
    return n.up[x] + n.down[x];
  else
    return n.up ? n.up[x] : n.down[x];
}

template <int Count>
void sweepRow(float* u, const float* f, int w, const Vertical& n) {
  if (w == 1) {
    if constexpr (Count > 0) u[0] = (verticalSum<Count>(n, 0) - f[0]) * inverse[Count];
    return;
  }
  constexpr float edge = inverse[Count + 1];
  constexpr float inner = Count + 2 <= 4 ? inverse[Count + 2] : 0.0f;
  if constexpr (Count > 0)
    u[0] = ((verticalSum<Count>(n, 0) + u[1]) - f[0]) * edge;
  else
    u[0] = (u[1] - f[0]) * edge;
  // The left neighbour is the value just computed: kept in a register, so that the chain
  // of dependent samples does not pass through a store and a load.
  float left = u[0];
  for (int x = 1; x < w - 1; ++x) {
    if constexpr (Count > 0)
      left = (((verticalSum<Count>(n, x) + u[x + 1]) + left) - f[x]) * inner;
    else
      left = ((u[x + 1] + left) - f[x]) * inner;
    u[x] = left;
  }
  if constexpr (Count > 0)
    u[w - 1] = ((verticalSum<Count>(n, w - 1) + u[w - 2]) - f[w - 1]) * edge;
  else
    u[w - 1] = (u[w - 2] - f[w - 1]) * edge;
}

// A row with a pole neighbour: the same sum in the same order, in double precision, divided
// by the double value of the single-precision factor.
void sweepPoleRow(float* u, const float* f, int w, const Vertical& n) {
  for (int x = 0; x < w; ++x) {
    double s = 0.0;
    int count = 0;
    const auto add = [&](double v) {
      s = count == 0 ? v : s + v;
      ++count;
    };
    if (n.upPole)
      add(*n.upPole);
    else if (n.up)
      add(n.up[x]);
    if (n.downPole)
      add(*n.downPole);
    else if (n.down)
      add(n.down[x]);
    if (x + 1 < w) add(u[x + 1]);
    if (x > 0) add(u[x - 1]);
    u[x] = float((s - double(f[x])) * double(inverse[count]));
  }
}

void sweepRowOf(float* u, const float* f, int w, const Vertical& n) {
  if (n.poles())
    sweepPoleRow(u, f, w, n);
  else if (n.up && n.down)
    sweepRow<2>(u, f, w, n);
  else if (n.up || n.down)
    sweepRow<1>(u, f, w, n);
  else
    sweepRow<0>(u, f, w, n);
}

// Rows inside a block are interleaved this many at a time (see sweepInnerRows).
constexpr int interleavedRows = 8;

// Sample x of an inner row (neighbours up and down) of width w >= 2, as sweepRow<2> gives it.
inline void sweepInnerSample(float* u, const float* f, const float* up, const float* down,
                             int w, int x) {
  const float v = up[x] + down[x];
  if (x == 0)
    u[0] = ((v + u[1]) - f[0]) * inverse[3];
  else if (x == w - 1)
    u[x] = ((v + u[x - 1]) - f[x]) * inverse[3];
  else
    u[x] = (((v + u[x + 1]) + u[x - 1]) - f[x]) * inverse[4];
}

// `interleavedRows` inner rows of a block at once, each one sample behind the row above: row r
// takes sample t - r in step t. Each sample then reads the new values above and left of it
// and the old ones right and below, as the rows one after another give it, bit for bit; but
// the rows' chains of dependent additions overlap instead of waiting for each other.
void sweepInnerRows(float* u, std::ptrdiff_t su, const float* f, std::ptrdiff_t sf, int w) {
  constexpr int K = interleavedRows;
  const auto step = [&](int r, int x) {
    float* row = u + r * su;
    sweepInnerSample(row, f + r * sf, row - su, row + su, w, x);
  };
  // The first and last steps meet an edge; the ones between only inner samples of every row.
  const int inner0 = K, inner1 = w - 1;  // steps t with 1 <= t - r <= w - 2 for every r
  for (int t = 0; t < std::min(inner0, w + K - 1); ++t)
    for (int r = 0; r < K; ++r)
      if (t - r >= 0 && t - r < w) step(r, t - r);
  // Between them each row's last value, which is also the upper neighbour of the row below
  // in the next step, stays in a register instead of passing through a store and a load.
  if (inner0 < inner1) {
    float last[K];  // row r's value at sample t - 1 - r
#pragma GCC unroll 8
    for (int r = 0; r < K; ++r) last[r] = u[r * su + inner0 - 1 - r];
    for (int t = inner0; t < inner1; ++t) {
      float next[K];
#pragma GCC unroll 8
      for (int r = 0; r < K; ++r) {
        const float* p = u + r * su + t - r;
        const float up = r == 0 ? p[-su] : last[r - 1];
        next[r] = ((((up + p[su]) + p[1]) + last[r]) - f[r * sf + t - r]) * inverse[4];
      }
#pragma GCC unroll 8
      for (int r = 0; r < K; ++r) {
        last[r] = next[r];
        u[r * su + t - r] = next[r];
      }
    }
  }
  for (int t = std::max(inner0, inner1); t < w + K - 1; ++t)
    for (int r = 0; r < K; ++r)
      if (t - r >= 0 && t - r < w) step(r, t - r);
}

// One sweep of one block; `top` and `bottom` the pole values of its first and last row, or
// null.
void sweepBlock(float* u, int su, const float* f, int sf, const LevelBlock& b, const double* top,
                const double* bottom) {
  for (int y = 0; y < b.height;) {
    float* row = u + std::ptrdiff_t(y) * su;
    const float* rhs = f + std::ptrdiff_t(y) * sf;
    if (y > 0 && y + interleavedRows < b.height && b.width >= 2) {
      sweepInnerRows(row, su, rhs, sf, b.width);
      y += interleavedRows;
      continue;
    }
    Vertical n;
    if (y > 0) n.up = row - su;
    if (y + 1 < b.height) n.down = row + su;
    if (y == 0) n.upPole = top;
    if (y + 1 == b.height) n.downPole = bottom;
    sweepRowOf(row, rhs, b.width, n);
    ++y;
  }
}

// The pole value of one kind for this sweep (see PoleSweeps).
double poleValue(const PyramidPreviewImage<float>& u, int row, PoleTable::Pole pole,
                 unsigned band, unsigned sweep, const PoleSweeps& poles) {
  const double stored = poles.table ? poles.table->value(pole, band, sweep) : 0.0;
  if (stored != 0.0) return stored;
  const double mean = runRowMean(u, row);
  if (poles.table && poles.measure) {
    const double first = poles.table->storeFirst(pole, band, sweep, mean);
    if (first != 0.0) return first;
  }
  return mean;
}

void checkSweep(const PyramidPreviewImage<float>& u, const PyramidPreviewImage<float>& f) {
  vigra_precondition(sameBlocks(u, f),
                     "relaxPoisson(): the right-hand side must have the solution's run lists");
}

void sweepLevel(PyramidPreviewImage<float>& u, const PyramidPreviewImage<float>& f,
                const double* zenith, const double* nadir) {
  const PreviewRunIterator<float> pu = levelPixels(u, "relaxPoisson(): the solution has no pixels");
  const PreviewRunIterator<const float> pf =
      levelPixels(f, "relaxPoisson(): the right-hand side has no pixels");
  forEachBlock(u, [&](const LevelBlock& b) {
    sweepBlock(pu.pixels + std::ptrdiff_t(b.y0) * pu.rowStride + b.x0, pu.rowStride,
               pf.pixels + std::ptrdiff_t(b.y0) * pf.rowStride + b.x0, pf.rowStride, b,
               b.firstRowRun ? zenith : nullptr, b.lastRowRun ? nadir : nullptr);
  });
}

// The pole values of a level for one sweep, null where the level has no pole.
struct LevelPoles {
  double zenith = 0.0, nadir = 0.0;
  bool hasZenith = false, hasNadir = false;
};

LevelPoles levelPoles(const PyramidPreviewImage<float>& u, unsigned band, unsigned sweep,
                      const PoleSweeps& poles) {
  LevelPoles p;
  if (u.yRuns.empty()) return p;
  p.hasZenith = (u.flags & pyramidZenith) != 0;
  p.hasNadir = (u.flags & pyramidNadir) != 0;
  if (p.hasZenith)
    p.zenith = poleValue(u, u.yRuns.front().first, PoleTable::zenith, band, sweep, poles);
  if (p.hasNadir)
    p.nadir = poleValue(u, u.yRuns.back().end - 1, PoleTable::nadir, band, sweep, poles);
  return p;
}

void checkSolve(const FloatLevels& u, const FloatLevels& f, unsigned first, unsigned last,
                const std::vector<unsigned>& iterations) {
  vigra_precondition(first <= last && last < u.size() && u.size() == f.size(),
                     "solveCoarseToFine(): levels first .. last must exist in both pyramids");
  vigra_precondition(iterations.size() > last,
                     "solveCoarseToFine(): every solved level needs an iteration count");
  for (unsigned k = first; k <= last; ++k) {
    checkSweep(u[k], f[k]);
    levelPixels(u[k], "solveCoarseToFine(): a solution level has no pixels");
    levelPixels(f[k], "solveCoarseToFine(): a right-hand-side level has no pixels");
  }
}

// One buffer row of a level in one sweep: its stretch in every block of its row run.
void sweepLevelRow(const PreviewRunIterator<float>& pu, const PreviewRunIterator<const float>& pf,
                   const LevelGeometry& level, const IndexRun& rowRun, int r) {
  float* row = pu.pixels + std::ptrdiff_t(r) * pu.rowStride;
  const float* rhs = pf.pixels + std::ptrdiff_t(r) * pf.rowStride;
  for (const IndexRun& x : level.xRuns) {
    Vertical n;
    if (r > rowRun.first) n.up = row + x.first - pu.rowStride;
    if (r + 1 < rowRun.end) n.down = row + x.first + pu.rowStride;
    sweepRowOf(row + x.first, rhs + x.first, x.end - x.first, n);
  }
}

// The buffer rows in sweep order, each with its row run.
struct SweepRow {
  int row;
  const IndexRun* run;
};

void pipelinedSweeps(PyramidPreviewImage<float>& u, const PyramidPreviewImage<float>& f,
                     unsigned sweeps, int threads) {
  const PreviewRunIterator<float> pu = levelPixels(u, "relaxPoisson(): the solution has no pixels");
  const PreviewRunIterator<const float> pf =
      levelPixels(f, "relaxPoisson(): the right-hand side has no pixels");
  std::vector<SweepRow> rows;
  for (const IndexRun& y : u.yRuns)
    for (int r = y.first; r < y.end; ++r) rows.push_back({r, &y});
  const int count = int(rows.size());
  // done[s]: rows that sweep s has finished.
  std::vector<std::atomic<int>> done(sweeps);
  for (std::atomic<int>& d : done) d.store(0, std::memory_order_relaxed);
  inTeam(threads, [&] {
    const int team = omp_get_num_threads();
    for (unsigned s = unsigned(omp_get_thread_num()); s < sweeps; s += unsigned(team))
      for (int i = 0; i < count; ++i) {
        // Sweep s - 1 must have left rows i - 1 .. i + 1 (it reads i - 1 .. i + 1 itself).
        if (s > 0)
          while (done[s - 1].load(std::memory_order_acquire) < std::min(i + 2, count))
            std::this_thread::yield();
        sweepLevelRow(pu, pf, u, *rows[std::size_t(i)].run, rows[std::size_t(i)].row);
        done[s].store(i + 1, std::memory_order_release);
      }
  });
}

// Level k is swept exactly iterations[k] times, sweep numbers 0, 1, ...
template <class Sweep>
void solve(FloatLevels& u, const FloatLevels& f, unsigned first, unsigned last,
           const std::vector<unsigned>& iterations, int threads, Sweep&& sweep) {
  checkSolve(u, f, first, last, iterations);
  for (unsigned k = first; k <= last; ++k) {
    if (k > first) resampleLevel(u[k], u[k - 1]);
    if (threads > 1 && iterations[k] > 1 && sweep.pipelines(u[k])) {
      pipelinedSweeps(u[k], f[k], iterations[k], threads);
      continue;
    }
    for (unsigned i = 0; i < iterations[k]; ++i) sweep(k, i);
  }
}

struct PlainSweep {
  FloatLevels& u;
  const FloatLevels& f;
  bool pipelines(const LevelGeometry&) const { return true; }
  void operator()(unsigned k, unsigned) const { relaxPoisson(u[k], f[k]); }
};

struct PoleSweep {
  FloatLevels& u;
  const FloatLevels& f;
  const PoleSweeps& poles;
  bool pipelines(const LevelGeometry& level) const {
    return (level.flags & (pyramidZenith | pyramidNadir)) == 0;
  }
  void operator()(unsigned k, unsigned i) const { relaxPoissonWithPoles(u[k], f[k], k, i, poles); }
};

}  // namespace

void relaxPoisson(PyramidPreviewImage<float>& u, const PyramidPreviewImage<float>& f) {
  checkSweep(u, f);
  sweepLevel(u, f, nullptr, nullptr);
}

void relaxPoissonWithPoles(PyramidPreviewImage<float>& u, const PyramidPreviewImage<float>& f,
                           unsigned band, unsigned sweep, const PoleSweeps& poles) {
  checkSweep(u, f);
  const LevelPoles p = levelPoles(u, band, sweep, poles);
  sweepLevel(u, f, p.hasZenith ? &p.zenith : nullptr, p.hasNadir ? &p.nadir : nullptr);
}

void relaxPoissonRepeated(PyramidPreviewImage<float>& u, const PyramidPreviewImage<float>& f,
                          unsigned sweeps, int threads) {
  checkSweep(u, f);
  if (threads > 1 && sweeps > 1)
    pipelinedSweeps(u, f, sweeps, threads);
  else
    for (unsigned i = 0; i < sweeps; ++i) sweepLevel(u, f, nullptr, nullptr);
}

void solveCoarseToFine(FloatLevels& u, const FloatLevels& f, unsigned first, unsigned last,
                       const std::vector<unsigned>& iterations, int threads) {
  solve(u, f, first, last, iterations, threads, PlainSweep{u, f});
}

void solveCoarseToFineWithPoles(FloatLevels& u, const FloatLevels& f, unsigned first,
                                unsigned last, const std::vector<unsigned>& iterations,
                                const PoleSweeps& poles, int threads) {
  solve(u, f, first, last, iterations, threads, PoleSweep{u, f, poles});
}

}  // namespace orx
