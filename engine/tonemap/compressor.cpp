#include "engine/tonemap/compressor.h"

#include "engine/render/levelAreas.h"
#include "engine/tonemap/levelBlocks.h"
#include "base/cellTable.h"
#include "pyramid/levelResampling.h"

#include <cmath>

namespace orx {

namespace {

// The attenuation table's axis: 1000 bins over log2 magnitudes [-8, 4).
constexpr int magnitudeBins = 1000;
constexpr double magnitudeLow = -8.0, magnitudeHigh = 4.0;

// The zenith and nadir values of one level.
struct Poles {
  double zenith = 0.0, nadir = 0.0;
};

double entryOr(const std::vector<double>& values, std::size_t k, double fallback) {
  return k < values.size() && std::isfinite(values[k]) ? values[k] : fallback;
}

template <class Level>
Poles polesOf(const CompressorSettings& s, const Level& level, std::size_t k) {
  Poles p;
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
    const float dx = x + 1 < w ? u[x + 1] - u[x] : 0.0f;
    double dy = 0.0;
    if (upPole && down)
      dy = double(down[x]) - *upPole;
    else if (downPole && above)
      dy = *downPole - double(above[x]);
    else if (down)
      dy = double(down[x] - u[x]);
    g[x] = float(std::sqrt(double(dx) * double(dx) + dy * dy));
  }
}

}  // namespace

AttenuationTable attenuationTable(double gain, double factor) {
  AttenuationTable table;
  const double slope = double(float((factor * -2.0) / 12.0));
  for (int bin = 0; bin < int(table.size()); ++bin) {
    const double centre = axisCentre(bin, magnitudeBins, magnitudeLow, magnitudeHigh);
    const float e = float(centre * slope - factor / 3.0);
    table[std::size_t(bin)] = std::pow(2.0f, e) * float(gain);
  }
  return table;
}

int attenuationBin(float magnitude) {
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
  const auto in = levelPixels(input, "computeDivergence(): the input has no pixels");
  const auto a = levelPixels(attenuation, "computeDivergence(): no attenuation level");
  const auto out = levelPixels(divergence, "computeDivergence(): no output level");
  vigra_precondition(sameBlocks(input, attenuation) && sameBlocks(input, divergence),
                     "computeDivergence(): the levels must have the same run lists");
  const bool hasZenith = input.flags & pyramidZenith, hasNadir = input.flags & pyramidNadir;
  std::vector<float> gx, gy;  // the block's attenuated differences, row-major
  forEachBlock(input, [&](const LevelBlock& b) {
    const int w = b.width, h = b.height;
    gx.assign(std::size_t(w) * std::size_t(h), 0.0f);
    gy.assign(std::size_t(w) * std::size_t(h), 0.0f);
    const auto row = [&](const auto& p, int y) { return p.pixels + std::ptrdiff_t(b.y0 + y) * p.rowStride + b.x0; };
    for (int y = 0; y < h; ++y) {
      const float* u = row(in, y);
      const float* p = row(a, y);
      float* rx = &gx[std::size_t(y) * std::size_t(w)];
      float* ry = &gy[std::size_t(y) * std::size_t(w)];
      for (int x = 0; x + 1 < w; ++x) rx[x] = (u[x + 1] - u[x]) * p[x];
      if (y + 1 < h) {
        const float* d = u + in.rowStride;
        for (int x = 0; x < w; ++x) ry[x] = (d[x] - u[x]) * p[x];
      } else if (b.lastRowRun && hasNadir) {
        for (int x = 0; x < w; ++x) ry[x] = float(nadir - double(u[x]));
      }
    }
    for (int y = 0; y < h; ++y) {
      const float* rx = &gx[std::size_t(y) * std::size_t(w)];
      const float* ry = &gy[std::size_t(y) * std::size_t(w)];
      float* o = row(out, y);
      if (y == 0) {
        o[0] = ry[0] + rx[0];
        for (int x = 1; x < w; ++x) o[x] = (rx[x] - rx[x - 1]) + ry[x];
      } else {
        const float* up = ry - w;
        o[0] = (ry[0] + rx[0]) - up[0];
        for (int x = 1; x < w; ++x) o[x] = ((rx[x] - rx[x - 1]) + ry[x]) - up[x];
      }
    }
    if (b.firstRowRun && hasZenith) {
      const float* u = row(in, 0);
      float* o = row(out, 0);
      for (int x = 0; x < w; ++x) o[x] = float(double(o[x]) - (double(u[x]) - zenith));
    }
  });
}

template <class Level>
FloatLevels computeAttenuationPyramid(const CompressorSettings& settings,
                                      const std::vector<Level>& input) {
  checkLevels(input, "computeAttenuationPyramid(): an input level has no pixels");
  FloatLevels attenuation = makeFloatPyramidLike(input);
  for (std::size_t k = 0; k < input.size(); ++k) {
    const Poles poles = polesOf(settings, input[k], k);
    PyramidPreviewImage<float> magnitude(static_cast<const LevelGeometry&>(input[k]));
    computeGradientMagnitude(input[k], magnitude, poles.zenith, poles.nadir);
    const AttenuationTable table = attenuationTable(settings.gain(k), settings.factor(k));
    PyramidPreviewImage<float>& out = attenuation[k];
    for (int y = 0; y < magnitude.height(); ++y) {
      const float* g = magnitude.rowBegin(y);
      float* p = out.rowBegin(y);
      for (int x = 0; x < magnitude.width(); ++x)
        p[x] = table[std::size_t(attenuationBin(g[x]))];
    }
  }
  return attenuation;
}

template <class Level>
FloatLevels computeDivergencePyramid(const CompressorSettings& settings,
                                     const std::vector<Level>& input,
                                     const FloatLevels& attenuation) {
  vigra_precondition(attenuation.size() <= input.size(),
                     "computeDivergencePyramid(): an attenuation level has no input level");
  FloatLevels divergence = makeFloatPyramidLike(attenuation);
  for (std::size_t k = 0; k < attenuation.size(); ++k) {
    const Poles poles = polesOf(settings, input[k], k);
    computeDivergence(input[k], attenuation[k], divergence[k], poles.zenith, poles.nadir);
  }
  return divergence;
}

template <class Level>
void mapCompressor(const CompressorSettings& settings, std::vector<Level>& luminance,
                   std::vector<Level>& toneMapped, int threads) {
  auto [from, to] = baseLevels(luminance, toneMapped,
                               "mapCompressor(): both pyramids need a base level");
  checkLevels(luminance, "mapCompressor(): a luminance level has no pixels");
  const FloatLevels a = computeAttenuationPyramid(settings, luminance);
  const FloatLevels b = computeDivergencePyramid(settings, luminance, a);
  FloatLevels c = makeFloatPyramidLike(luminance);
  std::vector<unsigned> sweeps(c.size());
  for (std::size_t k = 0; k < sweeps.size(); ++k) sweeps[k] = settings.sweepCount(k);
  if (!b.empty())
    solveCoarseToFineWithPoles(c, b, 0, unsigned(c.size() - 1), sweeps,
                               PoleSweeps{settings.poles.get(), settings.measurePoles}, threads);
  PyramidPreviewImage<float>& base = c[std::size_t(from - luminance.begin())];
  if (&base != &c.back()) resampleLevel(base, c.back());
  forWindowRows(base, *to,
                [](const float* in, float* out, int w) { std::copy(in, in + w, out); });
}

#define ORX_COMPRESSOR_INSTANCES(Level)                                                        \
  template void computeGradientMagnitude(const Level&, PyramidPreviewImage<float>&, double,    \
                                         double);                                              \
  template void computeDivergence(const Level&, const PyramidPreviewImage<float>&,             \
                                  PyramidPreviewImage<float>&, double, double);                \
  template FloatLevels computeAttenuationPyramid(const CompressorSettings&,                    \
                                                 const std::vector<Level>&);                   \
  template FloatLevels computeDivergencePyramid(const CompressorSettings&,                     \
                                                const std::vector<Level>&, const FloatLevels&); \
  template void mapCompressor(const CompressorSettings&, std::vector<Level>&,                  \
                              std::vector<Level>&, int);
ORX_COMPRESSOR_INSTANCES(PyramidPreviewImage<float>)
ORX_COMPRESSOR_INSTANCES(PyramidPreviewImageView<float>)
#undef ORX_COMPRESSOR_INSTANCES

}  // namespace orx
