/*
 * Compresses luminance in the gradient domain over pyramid levels. Per level, the luminance's
 * forward differences become magnitudes, a log2 table turns them into attenuation factors, and the
 * attenuated differences are turned into a divergence. solveCoarseToFineWithPoles then runs on the
 * divergence levels, and the solved base level is copied into the tone-mapped pyramid. Differences
 * stay inside the blocks formed by a level's row and column runs, except at zenith and nadir rows,
 * where the vertical difference runs to a pole value.
 */
#include "engine/tonemap/compressor.h"

#include "engine/render/levelAreas.h"
#include "engine/tonemap/levelBlocks.h"
#include "base/cellTable.h"
#include "base/parallel.h"
#include "pyramid/levelResampling.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace orx {

namespace {

// The attenuation table's axis: 1000 bins over log2 magnitudes [-8, 4).
constexpr int magnitudeBins = 1000;
// Each bin is 12 / 1000 = 0.012 of a log2 step wide.
constexpr double magnitudeLow = -8.0, magnitudeHigh = 4.0;

// The zenith and nadir values of one level.
struct Poles {
  double zenith = 0.0, nadir = 0.0;
};

double entryOr(const std::vector<double>& values, std::size_t k, double fallback) {
  // A missing or non-finite entry falls back to the measured row mean.
  return k < values.size() && std::isfinite(values[k]) ? values[k] : fallback;
}

template <class Level>
Poles polesOf(const CompressorSettings& s, const Level& level, std::size_t k) {
  Poles p;
  // A level without row runs gets both poles at 0.
  if (level.yRuns.empty()) return p;
  if (level.flags & pyramidZenith)
    p.zenith = entryOr(s.topRowMeans, k, runRowMean(level, level.yRuns.front().first));
  if (level.flags & pyramidNadir)
    p.nadir = entryOr(s.bottomRowMeans, k, runRowMean(level, level.yRuns.back().end - 1));
  return p;
}

template <class Level>
void checkLevels(const std::vector<Level>& levels, const char* message) {
  for (const Level& level : levels) levelPixels(level, message);
}

// Magnitudes of one block row; `down` the next block row or null, `pole` the vertical
// difference's far end at a pole row.
void magnitudeRow(const float* u, const float* down, const double* upPole, const double* downPole,
                  const float* above, float* g, int w) {
  for (int x = 0; x < w; ++x) {
    // The last column of a run has no right neighbour and gets dx 0, so differences never cross a
    // run's edge.
    const float dx = x + 1 < w ? u[x + 1] - u[x] : 0.0f;
    double dy = 0.0;
    // A top pole row takes its next row minus the zenith, and a bottom pole row the nadir minus
    // its previous row. Other rows take the forward difference, and a run's last row without a
    // pole gets dy 0.
    if (upPole && down)
      dy = double(down[x]) - *upPole;
    else if (downPole && above)
      dy = *downPole - double(above[x]);
    else if (down)
      dy = double(down[x] - u[x]);
    // Example: dx 3 and dy 4 give a magnitude of 5.
    g[x] = float(std::sqrt(double(dx) * double(dx) + dy * dy));
  }
}

// Shares the rows [0, rows) out among `threads` threads in contiguous blocks; on the calling
// thread alone for one thread (the previews call the operator inside their own teams). Each
// thread first makes its worker (its scratch rows), then calls worker(y) for its rows.
template <class MakeWorker>
void forRowsOf(int rows, int threads, MakeWorker&& makeWorker) {
  // With one thread, or fewer than two rows, a single worker runs on the calling thread.
  if (threads <= 1 || rows < 2) {
    auto worker = makeWorker();
    for (int y = 0; y < rows; ++y) worker(y);
    return;
  }
  // No more tiles than rows are asked for.
  forEachTile(rows, std::min(threads, rows), makeWorker);
}

// The block row that buffer row `y` of a level lies in: its row run's index, or -1.
std::vector<int> rowRunOfRows(const LevelGeometry& level, int rows) {
  // Rows outside every run keep -1; run bounds are clipped to [0, rows).
  std::vector<int> run(std::size_t(std::max(rows, 0)), -1);
  for (std::size_t r = 0; r < level.yRuns.size(); ++r)
    for (int y = std::max(level.yRuns[r].first, 0); y < std::min(level.yRuns[r].end, rows); ++y)
      run[std::size_t(y)] = int(r);
  return run;
}

// Widest column run of a level.
int widestRun(const LevelGeometry& level) {
  int w = 0;
  for (const IndexRun& x : level.xRuns) w = std::max(w, x.end - x.first);
  return w;
}

// The attenuation of one level, row by row: each row's magnitudes (computeGradientMagnitude's,
// 0 outside the blocks) looked up in the band's table at once, without a magnitude level.
template <class Level>
void attenuateLevel(const Level& input, const AttenuationTable& table, double zenith,
                    double nadir, PyramidPreviewImage<float>& out, int threads) {
  const auto in = levelPixels(input, "computeAttenuationPyramid(): an input level has no pixels");
  vigra_precondition(sameBlocks(input, out),
                     "computeAttenuationPyramid(): the levels must have the same run lists");
  const bool hasZenith = input.flags & pyramidZenith, hasNadir = input.flags & pyramidNadir;
  // g spans the output's full width and is indexed by absolute column.
  const int rows = out.height(), width = out.width();
  const int rowRuns = int(input.yRuns.size());
  const std::vector<int> runOf = rowRunOfRows(input, rows);
  forRowsOf(rows, threads, [&] {
    // Each worker owns its g row, which starts at 0; cells outside the column runs stay 0 and are
    // looked up as magnitude 0.
    return [&, g = std::vector<float>(std::size_t(width), 0.0f)](int y) mutable {
      const int r = runOf[std::size_t(y)];
      if (r >= 0) {
        const IndexRun& run = input.yRuns[std::size_t(r)];
        const int by = y - run.first, h = run.end - run.first;
        // Only the first row of the first row run sees the zenith, and only the last row of the
        // last run sees the nadir.
        const bool top = by == 0 && r == 0 && hasZenith;
        const bool bottom = by + 1 == h && r == rowRuns - 1 && hasNadir;
        for (const IndexRun& x : input.xRuns) {
          const float* u = in.pixels + std::ptrdiff_t(y) * in.rowStride + x.first;
          const float* down = by + 1 < h ? u + in.rowStride : nullptr;
          const float* above = by > 0 ? u - in.rowStride : nullptr;
          // A top row that has a row below takes the zenith difference, so the nadir is passed
          // only otherwise.
          magnitudeRow(u, down, top ? &zenith : nullptr,
                       bottom && !(top && down) ? &nadir : nullptr, above, g.data() + x.first,
                       x.end - x.first);
        }
      }
      float* p = out.rowBegin(y);
      // Every output row is written, including rows outside the runs.
      for (int x = 0; x < width; ++x) p[x] = table[std::size_t(attenuationBin(g[x]))];
      // Only the cells a run wrote are reset, which leaves g at 0 for the next row.
      if (r >= 0)
        for (const IndexRun& x : input.xRuns) std::fill(g.data() + x.first, g.data() + x.end, 0.0f);
    };
  });
}

// One row of a divergence level: the attenuated differences of the row (and of the row above
// for its upper flux) formed in scratch rows, in the order a whole block's would be.
struct DivergenceRows {
  // rx and ry hold the attenuated rightward and downward differences of the row; up holds the
  // downward differences of the row above.
  std::vector<float> rx, ry, up;
  explicit DivergenceRows(int width)
      : rx(std::size_t(width)), ry(std::size_t(width)), up(std::size_t(width)) {}
};

template <class Level>
void divergenceLevel(const Level& input, const PyramidPreviewImage<float>& attenuation,
                     PyramidPreviewImage<float>& divergence, double zenith, double nadir,
                     int threads) {
  const auto in = levelPixels(input, "computeDivergence(): the input has no pixels");
  const auto a = levelPixels(attenuation, "computeDivergence(): no attenuation level");
  const auto out = levelPixels(divergence, "computeDivergence(): no output level");
  vigra_precondition(sameBlocks(input, attenuation) && sameBlocks(input, divergence),
                     "computeDivergence(): the levels must have the same run lists");
  const bool hasZenith = input.flags & pyramidZenith, hasNadir = input.flags & pyramidNadir;
  const int rowRuns = int(input.yRuns.size());
  // Rows up to the end of the last row run are visited.
  const int rows = rowRuns ? input.yRuns.back().end : 0;
  const std::vector<int> runOf = rowRunOfRows(input, rows);
  const int widest = widestRun(input);
  forRowsOf(rows, threads, [&] {
    // The scratch rows are sized to the widest run, since each run is written from index 0.
    return [&, s = DivergenceRows(widest)](int y) mutable {
      const int r = runOf[std::size_t(y)];
      // Rows outside the runs leave the divergence untouched.
      if (r < 0) return;
      const IndexRun& run = input.yRuns[std::size_t(r)];
      const int by = y - run.first, h = run.end - run.first;
      for (const IndexRun& xr : input.xRuns) {
        const int w = xr.end - xr.first;
        const float* u = in.pixels + std::ptrdiff_t(y) * in.rowStride + xr.first;
        const float* p = a.pixels + std::ptrdiff_t(y) * a.rowStride + xr.first;
        float* o = out.pixels + std::ptrdiff_t(y) * out.rowStride + xr.first;
        float* rx = s.rx.data();
        float* ry = s.ry.data();
        // Each difference is weighted by the attenuation at its left or upper pixel.
        for (int x = 0; x + 1 < w; ++x) rx[x] = (u[x + 1] - u[x]) * p[x];
        // No flux leaves a run's right edge.
        rx[w - 1] = 0.0f;
        if (by + 1 < h) {
          const float* d = u + in.rowStride;
          for (int x = 0; x < w; ++x) ry[x] = (d[x] - u[x]) * p[x];
        } else if (r == rowRuns - 1 && hasNadir) {
          // The nadir flux at the last row is not attenuated.
          for (int x = 0; x < w; ++x) ry[x] = float(nadir - double(u[x]));
        } else {
          std::fill(ry, ry + w, 0.0f);
        }
        if (by == 0) {
          // The divergence is the x flux's backward difference plus the flux below, minus the flux
          // from above, which is 0 at a run's first row.
          o[0] = ry[0] + rx[0];
          for (int x = 1; x < w; ++x) o[x] = (rx[x] - rx[x - 1]) + ry[x];
          // At the zenith row the flux from above is u - zenith.
          if (r == 0 && hasZenith)
            for (int x = 0; x < w; ++x) o[x] = float(double(o[x]) - (double(u[x]) - zenith));
        } else {
          const float* above = u - in.rowStride;
          const float* pa = p - a.rowStride;
          float* upper = s.up.data();
          // The row above's flux is rebuilt with that row's attenuation, so it equals the ry that
          // row computed for itself.
          for (int x = 0; x < w; ++x) upper[x] = (u[x] - above[x]) * pa[x];
          o[0] = (ry[0] + rx[0]) - upper[0];
          for (int x = 1; x < w; ++x) o[x] = ((rx[x] - rx[x - 1]) + ry[x]) - upper[x];
        }
      }
    };
  });
}

}  // namespace

AttenuationTable attenuationTable(double gain, double factor) {
  AttenuationTable table;
  // Example: factor 3 gives slope -0.5, so a magnitude near log2 0 gets 2^-1 x gain, one near log2
  // -8 gets 8 x gain and one near log2 4 gets gain / 8.
  const double slope = double(float((factor * -2.0) / 12.0));
  for (int bin = 0; bin < int(table.size()); ++bin) {
    const double centre = axisCentre(bin, magnitudeBins, magnitudeLow, magnitudeHigh);
    const float e = float(centre * slope - factor / 3.0);
    table[std::size_t(bin)] = std::pow(2.0f, e) * float(gain);
  }
  return table;
}

int attenuationBin(float magnitude) {
  // log2 is taken from natural logs in float and placed on the same axis as the table.
  return axisCell(double(std::log(magnitude) / std::log(2.0f)), magnitudeBins, magnitudeLow,
                  magnitudeHigh);
}

template <class Level>
void computeGradientMagnitude(const Level& input, PyramidPreviewImage<float>& magnitude,
                              double zenith, double nadir) {
  const auto in = levelPixels(input, "computeGradientMagnitude(): the input has no pixels");
  const auto out = levelPixels(magnitude, "computeGradientMagnitude(): no magnitude level");
  vigra_precondition(sameBlocks(input, magnitude),
                     "computeGradientMagnitude(): the levels must have the same run lists");
  const bool hasZenith = input.flags & pyramidZenith, hasNadir = input.flags & pyramidNadir;
  // This works block by block, unlike attenuateLevel's row-wise pass, with the same pole rules.
  forEachBlock(input, [&](const LevelBlock& b) {
    for (int y = 0; y < b.height; ++y) {
      const float* u = in.pixels + std::ptrdiff_t(b.y0 + y) * in.rowStride + b.x0;
      const float* down = y + 1 < b.height ? u + in.rowStride : nullptr;
      const float* above = y > 0 ? u - in.rowStride : nullptr;
      const bool top = y == 0 && b.firstRowRun && hasZenith;
      const bool bottom = y + 1 == b.height && b.lastRowRun && hasNadir;
      magnitudeRow(u, down, top ? &zenith : nullptr, bottom && !(top && down) ? &nadir : nullptr,
                   above, out.pixels + std::ptrdiff_t(b.y0 + y) * out.rowStride + b.x0,
                   b.width);
    }
  });
}

template <class Level>
void computeDivergence(const Level& input, const PyramidPreviewImage<float>& attenuation,
                       PyramidPreviewImage<float>& divergence, double zenith, double nadir) {
  // Runs on the calling thread only.
  divergenceLevel(input, attenuation, divergence, zenith, nadir, 1);
}

template <class Level>
FloatLevels computeAttenuationPyramid(const CompressorSettings& settings,
                                      const std::vector<Level>& input, int threads) {
  checkLevels(input, "computeAttenuationPyramid(): an input level has no pixels");
  FloatLevels attenuation = makeFloatPyramidLike(input);
  for (std::size_t k = 0; k < input.size(); ++k) {
    const Poles poles = polesOf(settings, input[k], k);
    // Each level gets its own table from the settings' gain and factor for that level.
    const AttenuationTable table = attenuationTable(settings.gain(k), settings.factor(k));
    attenuateLevel(input[k], table, poles.zenith, poles.nadir, attenuation[k], threads);
  }
  return attenuation;
}

template <class Level>
FloatLevels computeDivergencePyramid(const CompressorSettings& settings,
                                     const std::vector<Level>& input,
                                     const FloatLevels& attenuation, int threads) {
  // The attenuation may cover fewer levels than the input; only those levels get a divergence.
  vigra_precondition(attenuation.size() <= input.size(),
                     "computeDivergencePyramid(): an attenuation level has no input level");
  checkLevels(input, "computeDivergence(): the input has no pixels");
  FloatLevels divergence = makeFloatPyramidLike(attenuation);
  for (std::size_t k = 0; k < attenuation.size(); ++k) {
    const Poles poles = polesOf(settings, input[k], k);
    divergenceLevel(input[k], attenuation[k], divergence[k], poles.zenith, poles.nadir,
                    threads);
  }
  return divergence;
}

template <class Level>
void mapCompressor(const CompressorSettings& settings, std::vector<Level>& luminance,
                   std::vector<Level>& toneMapped, int threads) {
  auto [from, to] = baseLevels(luminance, toneMapped,
                               "mapCompressor(): both pyramids need a base level");
  checkLevels(luminance, "mapCompressor(): a luminance level has no pixels");
  const FloatLevels a = computeAttenuationPyramid(settings, luminance, threads);
  const FloatLevels b = computeDivergencePyramid(settings, luminance, a, threads);
  FloatLevels c = makeFloatPyramidLike(luminance);
  std::vector<unsigned> sweeps(c.size());
  for (std::size_t k = 0; k < sweeps.size(); ++k) sweeps[k] = settings.sweepCount(k);
  // With no divergence levels the solve is skipped and c stays as made.
  if (!b.empty())
    solveCoarseToFineWithPoles(c, b, 0, unsigned(c.size() - 1), sweeps,
                               PoleSweeps{settings.poles.get(), settings.measurePoles}, threads);
  // This is c's level at the index of luminance's base level.
  PyramidPreviewImage<float>& base = c[std::size_t(from - luminance.begin())];
  if (&base != &c.back()) resampleLevel(base, c.back());
  // Copies base row by row into *to, the tone-mapped base that baseLevels returned.
  forWindowRows(base, *to,
                [](const float* in, float* out, int w) { std::copy(in, in + w, out); });
}

#define ORX_COMPRESSOR_INSTANCES(Level)                                                        \
  template void computeGradientMagnitude(const Level&, PyramidPreviewImage<float>&, double,    \
                                         double);                                              \
  template void computeDivergence(const Level&, const PyramidPreviewImage<float>&,             \
                                  PyramidPreviewImage<float>&, double, double);                \
  template FloatLevels computeAttenuationPyramid(const CompressorSettings&,                    \
                                                 const std::vector<Level>&, int);              \
  template FloatLevels computeDivergencePyramid(const CompressorSettings&,                     \
                                                const std::vector<Level>&, const FloatLevels&, \
                                                int);                                          \
  template void mapCompressor(const CompressorSettings&, std::vector<Level>&,                  \
                              std::vector<Level>&, int);
// Instantiated for owning float levels and for views onto them.
ORX_COMPRESSOR_INSTANCES(PyramidPreviewImage<float>)
ORX_COMPRESSOR_INSTANCES(PyramidPreviewImageView<float>)
#undef ORX_COMPRESSOR_INSTANCES

}  // namespace orx
