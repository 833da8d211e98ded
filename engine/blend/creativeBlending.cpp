#include "engine/blend/creativeBlending.h"

#include "base/evRange.h"
#include "engine/render/levelAreas.h"
#include "engine/tonemap/poissonSolver.h"

#include <algorithm>
#include <cmath>

namespace orx {

namespace {

// The three panel tables, looked up by their axis (no virtual call per sample).
struct PanelTables {
  const CellTable& intensity;
  const CellTable& saturation;
  const CellTable& contrast;
};

inline double cellOf(const CellTable& table, double v) {
  return table.cells[table.cellOf(v)];
}

// One buffer row of the working sums of a level.
struct SumRow {
  float *gx, *gy, *wx, *wy, *cr, *cb, *ws;
};

// The weighted sums of a level: gradients and their weights, colour differences and theirs.
struct LevelSums {
  FloatLevels gx, gy, wx, wy, cr, cb, ws;

  template <class FloatLevel>
  explicit LevelSums(const std::vector<FloatLevel>& like)
      : gx(makeFloatPyramidLike(like)), gy(makeFloatPyramidLike(like)),
        wx(makeFloatPyramidLike(like)), wy(makeFloatPyramidLike(like)),
        cr(makeFloatPyramidLike(like)), cb(makeFloatPyramidLike(like)),
        ws(makeFloatPyramidLike(like)) {}

  SumRow row(std::size_t k, int y) {
    return {gx[k].rowBegin(y), gy[k].rowBegin(y), wx[k].rowBegin(y), wy[k].rowBegin(y),
            cr[k].rowBegin(y), cb[k].rowBegin(y), ws[k].rowBegin(y)};
  }
};

// Adds one source row. `below` is the next row, or the row itself at the last one. Weight
// products and gradient sums are formed in double and stored in float; the colour sums stay in
// float.
void accumulateRow(const HalfRgb* row, const HalfRgb* below, int width,
                   const CellTable& rowTable, const PanelTables& t, const SumRow& s) {
  const double* w = rowTable.cells.data();
  for (int x = 0; x < width; ++x) {
    const float g = float(row[x][1]);
    const float gr = float(row[std::min(x + 1, width - 1)][1]);
    const float gd = float(below[x][1]);
    const float dx = gr - g, dy = gd - g;
    const double a =
        cellOf(t.intensity, double(g)) * cellOf(t.contrast, double(std::sqrt(dy * dy + dx * dx)));
    const double wg = w[rowTable.cellOf(double(g))];
    const double wx = wg * w[rowTable.cellOf(double(gr))] * a;
    const double wy = wg * w[rowTable.cellOf(double(gd))] * a;
    s.wx[x] = float(double(s.wx[x]) + wx);
    s.wy[x] = float(double(s.wy[x]) + wy);
    s.gx[x] = float(double(s.gx[x]) + double(dx) * wx);
    s.gy[x] = float(double(s.gy[x]) + double(dy) * wy);
    const float dR = float(row[x][0]) - g, dB = float(row[x][2]) - g;
    const float saturation = float(double(std::fabs(dR) + std::fabs(dB)) * 0.5);
    const float ws = float(double(float(cellOf(t.saturation, double(saturation)))) * wg);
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

// Accumulates every included image into level k of the sums over the level's bordered area,
// then turns the sums into means.
template <class HalfLevel>
void accumulateLevel(const std::vector<const ExposeRow*>& layers,
                     const std::vector<std::vector<HalfLevel>*>& pyramids,
                     const LevelGeometry& level, const PanelTables& tables, LevelSums& sums,
                     std::size_t k) {
  const int width = int(level.xIndex.size()), height = int(level.yIndex.size());
  for (std::size_t m = 0; m < layers.size(); ++m) {
    vigra_precondition(layers[m]->weights != nullptr, "blendCreative(): a row has no weight table");
    const auto from = findLevelOfSize(*pyramids[m], level);
    vigra_precondition(from != pyramids[m]->end(),
                       "blendCreative(): a source pyramid has no level of the output's size");
    const PyramidPreviewImage<HalfRgb>& source = *from;
    source.upperLeft();
    vigra_precondition(source.width() >= width && source.height() >= height,
                       "blendCreative(): a source level is not placed like the output level");
    for (int y = 0; y < height; ++y)
      accumulateRow(source.rowBegin(y), source.rowBegin(std::min(y + 1, height - 1)), width,
                    *layers[m]->weights, tables, sums.row(k, y));
  }
  for (int y = 0; y < height; ++y) meanRow(sums.row(k, y), width);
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
  const PanelTables tables{*panel.intensityWeights, *panel.saturationWeights,
                           *panel.contrastWeights};

  LevelSums sums(output);
  FloatLevels rhs = makeFloatPyramidLike(output);
  for (std::size_t k = 0; k < output.size(); ++k) {
    accumulateLevel(layers, pyramids, output[k], tables, sums, k);
    const int width = int(output[k].xIndex.size()), height = int(output[k].yIndex.size());
    for (int y = 0; y < height; ++y)
      divergenceRow(sums.gx[k].rowBegin(y), sums.gy[k].rowBegin(y),
                    y > 0 ? sums.gy[k].rowBegin(y - 1) : nullptr, rhs[k].rowBegin(y), width);
  }
  // Only the means of the colour differences outlive the right-hand sides.
  for (FloatLevels* spent : {&sums.gx, &sums.gy, &sums.wx, &sums.wy, &sums.ws}) spent->clear();

  FloatLevels u = makeFloatPyramidLike(output);
  const std::vector<unsigned> sweeps(output.size(), creativeSweeps);
  solveCoarseToFine(u, rhs, 0, unsigned(output.size() - 1), sweeps);

  const float shift = float(double(evLimit) - double(scene.evHigh2));
  for (std::size_t k = 0; k < output.size(); ++k) {
    BufferRect area = ownArea(output[k]);
    area.x1 = std::min(area.x1, int(output[k].xIndex.size()));
    area.y1 = std::min(area.y1, int(output[k].yIndex.size()));
    for (int y = area.y0; y < area.y1; ++y)
      outputRow(u[k].rowBegin(y), sums.cr[k].rowBegin(y), sums.cb[k].rowBegin(y), shift,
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
