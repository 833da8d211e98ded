#include "engine/tonemap/mappingHistogram.h"

#include "base/naturalCubic.h"
#include "base/parallel.h"
#include "engine/render/levelAreas.h"

namespace orx {

namespace {

constexpr int mappingBins = 4097;

std::shared_ptr<CellTable> newMappingHistogram(double S) {
  return std::make_shared<CellTable>(mappingBins, -S, 0.0);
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

std::shared_ptr<CellTable> mappingCurveTable(double S, double mean) {
  const double x[3] = {-S, mean, 0.0};
  const double y[3] = {-S, -0.4 * S, 0.0};
  const NaturalCubic curve(x, y, 3);
  // Flat outside [-S, 0] and never leaving it, as the curve editor shows the curve.
  const auto eval = [&](double u) {
    double v = curve(u <= -S ? -S : (u >= 0.0 ? 0.0 : u));
    if (v < -S) v = -S;
    if (v > 0.0) v = 0.0;
    return v;
  };
  std::shared_ptr<CellTable> table = newMappingHistogram(S);
  std::vector<double>& cells = table->cells;
  for (int i = 1; i <= mappingBins; ++i) cells[std::size_t(i)] = eval(table->centre(i));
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

  // Both passes share the rows out: the extremes and whole counts do not depend on the order
  // (a first pixel that is not a number stays the extremes, as in one scan).
  struct Range {
    float lo, hi;
  };
  const float firstValue = level.rowBegin(area.y0)[area.x0];
  Range range{firstValue, firstValue};
  for (const Range& part : rowsInParallel(area.height(), range, [&](int i, Range& mine) {
         const float* p = level.rowBegin(area.y0 + i);
         for (int x = area.x0; x < area.x1; ++x) {
           if (p[x] < mine.lo) mine.lo = p[x];
           if (p[x] > mine.hi) mine.hi = p[x];
         }
       })) {
    if (part.lo < range.lo) range.lo = part.lo;
    if (part.hi > range.hi) range.hi = part.hi;
  }
  const double mappedMin = range.lo;
  const double mappedMax = range.hi;

  // A flat window rescales to NaN, which lands in the overflow: the bins stay empty.
  std::shared_ptr<CellTable> histogram = newMappingHistogram(S);
  const std::vector<double> none(histogram->cells.size(), 0.0);
  const auto counts =
      rowsInParallel(area.height(), none, [&](int i, std::vector<double>& cells) {
        const float* p = level.rowBegin(area.y0 + i);
        for (int x = area.x0; x < area.x1; ++x)
          cells[std::size_t(histogram->cellOf((double(p[x]) - mappedMin) /
                                              (mappedMax - mappedMin) * S - S))] += 1.0;
      });
  addPartialCounts(counts, histogram->cells);
  MappingTables next{mappedMin, mappedMax, histogram, mappingCurveTable(S, histogram->mean())};
  if (display) showMappingTables(next, *display);
  tables = std::move(next);
}

// The histogram spans [-S, 0], so its width is S.
void showMappingTables(const MappingTables& tables, MappingHistogramDisplay& display) {
  const CellTable& histogram = *tables.mappingHistogram;
  const double mean = histogram.mean();
  const double S = histogram.upper - histogram.lower;
  display.showMappingHistogram(tables.mappingHistogram, mean + S - 0.1, mean + 0.1);
}

}  // namespace orx
