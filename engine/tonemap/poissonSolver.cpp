#include "engine/tonemap/poissonSolver.h"

#include "engine/tonemap/levelBlocks.h"
#include "pyramid/levelResampling.h"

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
  for (int x = 1; x < w - 1; ++x) {
    if constexpr (Count > 0)
      u[x] = (((verticalSum<Count>(n, x) + u[x + 1]) + u[x - 1]) - f[x]) * inner;
    else
      u[x] = ((u[x + 1] + u[x - 1]) - f[x]) * inner;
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

// One sweep of one block; `top` and `bottom` the pole values of its first and last row, or
// null.
void sweepBlock(float* u, int su, const float* f, int sf, const LevelBlock& b, const double* top,
                const double* bottom) {
  for (int y = 0; y < b.height; ++y) {
    float* row = u + std::ptrdiff_t(y) * su;
    Vertical n;
    if (y > 0) n.up = row - su;
    if (y + 1 < b.height) n.down = row + su;
    if (y == 0) n.upPole = top;
    if (y + 1 == b.height) n.downPole = bottom;
    sweepRowOf(row, f + std::ptrdiff_t(y) * sf, b.width, n);
  }
}

// Mean of one buffer row over every column run, divided by the index table's length.
double rowMean(const PyramidPreviewImage<float>& u, int row) {
  const PreviewRunIterator<const float> p = levelPixels(u, "rowMean(): the level has no pixels");
  const float* r = p.pixels + std::ptrdiff_t(row) * p.rowStride;
  double sum = 0.0;
  for (const IndexRun& x : u.xRuns)
    for (int c = x.first; c < x.end; ++c) sum += r[c];
  return sum / double(u.xIndex.size());
}

// The pole value of one kind for this sweep (see PoleSweeps).
double poleValue(const PyramidPreviewImage<float>& u, int row, PoleTable::Pole pole,
                 unsigned band, unsigned sweep, const PoleSweeps& poles) {
  const double stored = poles.table ? poles.table->value(pole, band, sweep) : 0.0;
  if (stored != 0.0) return stored;
  const double mean = rowMean(u, row);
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

template <class Sweep>
void solve(FloatLevels& u, const FloatLevels& f, unsigned first, unsigned last,
           const std::vector<unsigned>& iterations, Sweep&& sweep) {
  checkSolve(u, f, first, last, iterations);
  for (unsigned k = first; k <= last; ++k) {
    if (k > first) resampleLevel(u[k], u[k - 1]);
    for (unsigned i = 0; i < iterations[k]; ++i) sweep(k, i);
  }
}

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

void solveCoarseToFine(FloatLevels& u, const FloatLevels& f, unsigned first, unsigned last,
                       const std::vector<unsigned>& iterations) {
  solve(u, f, first, last, iterations, [&](unsigned k, unsigned) { relaxPoisson(u[k], f[k]); });
}

void solveCoarseToFineWithPoles(FloatLevels& u, const FloatLevels& f, unsigned first,
                                unsigned last, const std::vector<unsigned>& iterations,
                                const PoleSweeps& poles) {
  solve(u, f, first, last, iterations,
        [&](unsigned k, unsigned i) { relaxPoissonWithPoles(u[k], f[k], k, i, poles); });
}

}  // namespace orx
