#include "engine/tonemap/mappingHistogram.h"

#include "engine/render/levelAreas.h"
#include "plot/TSpline3.h"
#include "plot/histogramMath.h"

namespace orx {

namespace {

constexpr int mappingBins = 4097;

std::shared_ptr<TH1D> newMappingHistogram(double S) {
  auto h = std::make_shared<TH1D>("", "", mappingBins, -S, 0.0);
  std::string name;
  pointerName(name, h.get());
  h->SetName(name);
  return h;
}

double rowMean(const PyramidPreviewImage<float>& level, int row, const BufferRect& area) {
  double sum = 0.0;
  const float* p = level.rowBegin(row);
  for (int x = area.x0; x < area.x1; ++x) sum += p[x];
  return sum / area.width();
}

}  // namespace

void computeLevelStatistics(SceneState& state,
                            std::vector<PyramidPreviewImage<float>>& luminance) {
  state.topRowMeans.clear();
  state.bottomRowMeans.clear();
  for (const PyramidPreviewImage<float>& level : luminance) {
    level.upperLeft();
    const BufferRect area = windowArea(level);
    state.topRowMeans.push_back(rowMean(level, area.y0, area));
    state.bottomRowMeans.push_back(rowMean(level, area.y1 - 1, area));
  }
}

std::shared_ptr<TH1D> mappingCurveTable(double S, double mean) {
  const double x[3] = {-S, mean, 0.0};
  const double y[3] = {-S, -0.4 * S, 0.0};
  TSpline3 curve("", x, y, 3);
  curve.SetXRange(-S, 0.0);
  curve.SetYLimits(-S, 0.0);
  std::shared_ptr<TH1D> table = newMappingHistogram(S);
  double* cells = table->GetArray();
  for (int i = 1; i <= mappingBins; ++i) cells[i] = curve.Eval(table->GetBinCenter(i));
  cells[0] = cells[1];
  cells[mappingBins + 1] = cells[mappingBins];
  return table;
}

void updateMappingHistogram(MappingTables& tables, const SceneState& scene,
                            const PyramidPreviewImage<float>& level,
                            MappingHistogramDisplay* display) {
  const double S = double(scene.evHigh2) - double(scene.evLow2);
  level.upperLeft();
  const BufferRect area = windowArea(level);

  float lo = level.rowBegin(area.y0)[area.x0];
  float hi = lo;
  for (int y = area.y0; y < area.y1; ++y) {
    const float* p = level.rowBegin(y);
    for (int x = area.x0; x < area.x1; ++x) {
      if (p[x] < lo) lo = p[x];
      if (p[x] > hi) hi = p[x];
    }
  }
  const double mappedMin = lo;
  const double mappedMax = hi;

  // A flat window rescales to NaN, which lands in the overflow: the bins stay empty.
  std::shared_ptr<TH1D> histogram = newMappingHistogram(S);
  for (int y = area.y0; y < area.y1; ++y) {
    const float* p = level.rowBegin(y);
    for (int x = area.x0; x < area.x1; ++x)
      histogram->AddBinContent(
          histogram->FindBin((double(p[x]) - mappedMin) / (mappedMax - mappedMin) * S - S));
  }
  const double mean = histogram->GetMean();

  MappingTables next{mappedMin, mappedMax, histogram, mappingCurveTable(S, mean)};
  if (display) display->showMappingHistogram(histogram, mean + S - 0.1, mean + 0.1);
  tables = std::move(next);
}

}  // namespace orx
