#include "engine/blend/creativeBlending.h"

#include "base/evRange.h"
#include "engine/blend/quickCellLookup.h"
#include "engine/render/levelAreas.h"
#include "engine/tonemap/poissonSolver.h"

#include <algorithm>
#include <cmath>

namespace orx {

namespace {

// The three panel tables, looked up by their axis (no virtual call per sample).
struct PanelTables {
  QuickCellLookup intensity;
  QuickCellLookup saturation;
  QuickCellLookup contrast;
};

// One buffer row of the working sums of a level.
struct SumRow {
  float *gx, *gy, *wx, *wy, *cr, *cb, *ws;
};

// The sums of one row that only its own divergence reads, and the mean vertical gradients of
// the row above; the colour sums lie in the level-sized pyramids.
struct GradientRows {
  std::vector<float> gx, gy, wx, wy, ws, gyAbove;

  explicit GradientRows(int width)
      : gx(std::size_t(width)), gy(gx), wx(gx), wy(gx), ws(gx), gyAbove(gx) {}

  // The colour sums `cr` and `cb` are rows of the level-sized buffers, cleared here too.
  SumRow cleared(float* cr, float* cb) {
    for (std::vector<float>* v : {&gx, &gy, &wx, &wy, &ws}) std::fill(v->begin(), v->end(), 0.0f);
    std::fill(cr, cr + gx.size(), 0.0f);
    std::fill(cb, cb + gx.size(), 0.0f);
    return {gx.data(), gy.data(), wx.data(), wy.data(), cr, cb, ws.data()};
  }
};

// One source row's greens as floats and the row table's weight of each: every row is read
// as the row at hand and as the one below, and converted once.
struct GreenRow {
  std::vector<float> green;
  std::vector<double> weight;

  explicit GreenRow(int width) : green(std::size_t(width)), weight(std::size_t(width)) {}

  void read(const HalfRgb* row, int width, const QuickCellLookup& rowTable) {
    for (int x = 0; x < width; ++x) {
      green[std::size_t(x)] = float(row[x][1]);
      weight[std::size_t(x)] = rowTable(double(green[std::size_t(x)]));
    }
  }
};

// Adds one source row. `below` is the next row, or the row itself at the last one. Weight
// products and gradient sums are formed in double and stored in float; the colour sums stay
// in float.
void accumulateRow(const HalfRgb* colours, const GreenRow& row, const GreenRow& below, int width,
                   const PanelTables& t, const SumRow& s) {
  const float* green = row.green.data();
  const double* weights = row.weight.data();
  for (int x = 0; x < width; ++x) {
    const int right = std::min(x + 1, width - 1);
    const float g = green[x];
    const float dx = green[right] - g, dy = below.green[std::size_t(x)] - g;
    const double a = t.intensity(double(g)) * t.contrast(double(std::sqrt(dy * dy + dx * dx)));
    const double wg = weights[x];
    const double wx = wg * weights[right] * a;
    const double wy = wg * below.weight[std::size_t(x)] * a;
    s.wx[x] = float(double(s.wx[x]) + wx);
    s.wy[x] = float(double(s.wy[x]) + wy);
    s.gx[x] = float(double(s.gx[x]) + double(dx) * wx);
    s.gy[x] = float(double(s.gy[x]) + double(dy) * wy);
    const float dR = float(colours[x][0]) - g, dB = float(colours[x][2]) - g;
    const float saturation = float(double(std::fabs(dR) + std::fabs(dB)) * 0.5);
    const float ws = float(double(float(t.saturation(double(saturation)))) * wg);
    s.cr[x] += ws * dR;
    s.cb[x] += ws * dB;
    s.ws[x] += ws;
  }
}

// Sums become means where their weight is not 0 (a NaN weight divides too).
void meanRow(const SumRow& s, int width) {
  for (int x = 0; x < width; ++x) {
    if (s.ws[x] != 0.0f) {
      s.cr[x] /= s.ws[x];
      s.cb[x] /= s.ws[x];
    }
    if (s.wx[x] != 0.0f) s.gx[x] /= s.wx[x];
    if (s.wy[x] != 0.0f) s.gy[x] /= s.wy[x];
  }
}

// The divergence of the mean gradients: backward differences, none before the first column
// or above the first row. `gyAbove` is null on the first row.
void divergenceRow(const float* gx, const float* gy, const float* gyAbove, float* f, int width) {
  for (int x = 0; x < width; ++x) {
    float v = (x == 0 ? gx[0] : gx[x] - gx[x - 1]) + gy[x];
    if (gyAbove) v -= gyAbove[x];
    f[x] = v;
  }
}

void outputRow(const float* u, const float* cr, const float* cb, float shift, FloatRgb* out,
               int x0, int x1) {
  for (int x = x0; x < x1; ++x) out[x] = FloatRgb((u[x] + cr[x]) + shift, u[x] + shift,
                                                  (u[x] + cb[x]) + shift);
}

// The rows taking part, top first, with their source pyramids.
template <class HalfLevel>
void layersOf(const CreativeSettings& panel, const SourcePyramids<HalfLevel>& images,
              std::vector<const ExposeRow*>& layers,
              std::vector<std::vector<HalfLevel>*>& pyramids) {
  for (const ExposeRow& row : panel.rows) {
    if (!row.included) continue;
    const auto found = std::find_if(images.begin(), images.end(), [&](const auto& p) {
      return p.image == row.image;
    });
    if (found == images.end()) continue;  // a hidden row has no source image
    layers.push_back(&row);
    pyramids.push_back(found->levels);
  }
}

// The sources' levels of level k's size, checked before anything is written.
template <class HalfLevel>
std::vector<const PyramidPreviewImage<HalfRgb>*> sourcesOfLevel(
    const std::vector<const ExposeRow*>& layers,
    const std::vector<std::vector<HalfLevel>*>& pyramids, const LevelGeometry& level) {
  const int width = int(level.xIndex.size()), height = int(level.yIndex.size());
  std::vector<const PyramidPreviewImage<HalfRgb>*> sources;
  for (std::size_t m = 0; m < layers.size(); ++m) {
    vigra_precondition(layers[m]->weights != nullptr, "blendCreative(): a row has no weight table");
    const auto from = findLevelOfSize(*pyramids[m], level);
    vigra_precondition(from != pyramids[m]->end(),
                       "blendCreative(): a source pyramid has no level of the output's size");
    const PyramidPreviewImage<HalfRgb>& source = *from;
    source.upperLeft();
    vigra_precondition(source.width() >= width && source.height() >= height,
                       "blendCreative(): a source level is not placed like the output level");
    sources.push_back(&source);
  }
  return sources;
}

// Level k's right-hand side and mean colour differences over its bordered area, one buffer
// row at a time: every included image is added into the row's sums, which become means, and
// the row's divergence follows from them and from the row above.
void rightHandSideOfLevel(const std::vector<const ExposeRow*>& layers,
                          const std::vector<const PyramidPreviewImage<HalfRgb>*>& sources,
                          const PanelTables& tables, PyramidPreviewImage<float>& cr,
                          PyramidPreviewImage<float>& cb, PyramidPreviewImage<float>& rhs) {
  const int width = int(rhs.xIndex.size()), height = int(rhs.yIndex.size());
  GradientRows sums(width);
  std::vector<QuickCellLookup> rowTables;
  for (const ExposeRow* layer : layers) rowTables.emplace_back(*layer->weights);
  // Each source's greens and weights of the row at hand and of the one below.
  std::vector<GreenRow> rows(layers.size(), GreenRow(width)), rowsBelow = rows;
  for (std::size_t m = 0; m < layers.size(); ++m)
    rows[m].read(sources[m]->rowBegin(0), width, rowTables[m]);
  for (int y = 0; y < height; ++y) {
    const SumRow row = sums.cleared(cr.rowBegin(y), cb.rowBegin(y));
    const int below = std::min(y + 1, height - 1);
    for (std::size_t m = 0; m < layers.size(); ++m) {
      GreenRow& next = below == y ? rows[m] : rowsBelow[m];
      if (below != y) next.read(sources[m]->rowBegin(below), width, rowTables[m]);
      accumulateRow(sources[m]->rowBegin(y), rows[m], next, width, tables, row);
      std::swap(rows[m], rowsBelow[m]);
    }
    meanRow(row, width);
    divergenceRow(sums.gx.data(), sums.gy.data(), y > 0 ? sums.gyAbove.data() : nullptr,
                  rhs.rowBegin(y), width);
    sums.gy.swap(sums.gyAbove);
  }
}

// The working pyramids of one thread, kept from call to call: the tiles of a pass have
// levels of the same sizes, whose buffers are then reused instead of being mapped and
// cleared anew for every tile.
struct CreativeWork {
  FloatLevels rhs, cr, cb, u;
};

template <class FloatLevel>
void placeLike(FloatLevels& levels, const std::vector<FloatLevel>& output) {
  levels.resize(output.size());
  for (std::size_t k = 0; k < output.size(); ++k)
    levels[k].assignGeometry(static_cast<const LevelGeometry&>(output[k]));
}

}  // namespace

std::vector<const ExposeRow*> creativeLayers(const CreativeSettings& panel,
                                             const std::vector<int>& shown) {
  std::vector<const ExposeRow*> layers;
  for (const ExposeRow& row : panel.rows)
    if (row.included && std::find(shown.begin(), shown.end(), row.image) != shown.end())
      layers.push_back(&row);
  return layers;
}

template <class HalfLevel, class FloatLevel>
void blendCreative(const CreativeSettings& panel, const SceneState& scene,
                   const SourcePyramids<HalfLevel>& images, std::vector<FloatLevel>& output) {
  if (output.empty()) return;
  std::vector<const ExposeRow*> layers;
  std::vector<std::vector<HalfLevel>*> pyramids;
  layersOf(panel, images, layers, pyramids);
  if (layers.empty()) {
    fillPyramid(output, FloatRgb(0.0f, 0.0f, 0.0f));
    return;
  }
  vigra_precondition(panel.intensityWeights && panel.saturationWeights && panel.contrastWeights,
                     "blendCreative(): the panel has no weight tables");
  for (FloatLevel& level : output) level.upperLeft();
  const PanelTables tables{QuickCellLookup(*panel.intensityWeights),
                           QuickCellLookup(*panel.saturationWeights),
                           QuickCellLookup(*panel.contrastWeights)};

  std::vector<std::vector<const PyramidPreviewImage<HalfRgb>*>> sources;
  for (const FloatLevel& level : output) sources.push_back(sourcesOfLevel(layers, pyramids, level));
  thread_local CreativeWork work;
  FloatLevels &rhs = work.rhs, &cr = work.cr, &cb = work.cb, &u = work.u;
  for (FloatLevels* levels : {&rhs, &cr, &cb, &u}) placeLike(*levels, output);
  for (std::size_t k = 0; k < output.size(); ++k)
    rightHandSideOfLevel(layers, sources[k], tables, cr[k], cb[k], rhs[k]);

  // The solution starts from zero; the right-hand sides and colour differences were written
  // over every sample the solver and the output read.
  for (PyramidPreviewImage<float>& level : u)
    std::fill(level.data(), level.data() + std::size_t(level.stride()) * level.height(), 0.0f);
  const std::vector<unsigned> sweeps(output.size(), creativeSweeps);
  solveCoarseToFine(u, rhs, 0, unsigned(output.size() - 1), sweeps);

  const float shift = float(double(evLimit) - double(scene.evHigh2));
  for (std::size_t k = 0; k < output.size(); ++k) {
    BufferRect area = ownArea(output[k]);
    area.x1 = std::min(area.x1, int(output[k].xIndex.size()));
    area.y1 = std::min(area.y1, int(output[k].yIndex.size()));
    for (int y = area.y0; y < area.y1; ++y)
      outputRow(u[k].rowBegin(y), cr[k].rowBegin(y), cb[k].rowBegin(y), shift,
                output[k].rowBegin(y), area.x0, area.x1);
  }
}

template void blendCreative(const CreativeSettings&, const SceneState&,
                            const SourcePyramids<PyramidPreviewImage<HalfRgb>>&,
                            std::vector<PyramidPreviewImage<FloatRgb>>&);
template void blendCreative(const CreativeSettings&, const SceneState&,
                            const SourcePyramids<PyramidPreviewImageView<HalfRgb>>&,
                            std::vector<PyramidPreviewImageView<FloatRgb>>&);

}  // namespace orx
