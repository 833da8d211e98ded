#include "modules/exposureEstimation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "base/evRange.h"
#include "engine/SceneState.h"
#include "engine/stats/relativeExposure.h"
#include "image/model/ImageData.h"
#include "plot/histogramMath.h"

namespace {

using orx::ExposureEstimateRow;
using orx::ExposureRowData;
using orx::ExposureRows;
using orx::SilentReport;

size_t referenceIndex(const ExposureRows& rows, const ExposureRowData* preferred) {
  const auto found = std::find(rows.begin(), rows.end(), preferred);
  return preferred && found != rows.end() ? size_t(found - rows.begin()) : 0;
}

const Orx_Histogram& histogram(const ExposureRowData* row, int c) {
  return row->imageData().histograms[c];
}
// The engine's copy of a row: the image's counts with their cell rule, the row's values.
std::vector<ExposureEstimateRow> plainRows(const ExposureRows& rows) {
  std::vector<ExposureEstimateRow> plain(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const ExposureRowData& row = *rows[i];
    const ImageData& image = row.imageData();
    ExposureEstimateRow& p = plain[i];
    for (int c = 0; c < 3; ++c) {
      const Orx_Histogram& h = image.histograms[c];
      p.counts[c].cells.assign(h.GetArray(), h.GetArray() + h.GetNcells());
      p.counts[c].lower = h.GetXaxis()->GetXmin();
      p.counts[c].upper = h.GetXaxis()->GetXmax();
      p.cellRule[c] = {h.scale(), h.offset(), h.GetNcells()};
      p.maximum[c] = image.maximum[c];
      p.relativeEv[c] = row.relativeEv(c);
      p.channelLimit[c] = row.channelLimit(c);
      p.channelMaximum[c] = row.channelMaximum[c];
    }
    p.lightValue = image.lightValue;
    p.redBalance = image.redBalance;
    p.blueBalance = image.blueBalance;
    p.currentChannel = row.currentChannel;
  }
  return plain;
}

void writeBack(const std::vector<ExposureEstimateRow>& plain, ExposureRows& rows) {
  for (size_t i = 0; i < rows.size(); ++i)
    for (int c = 0; c < 3; ++c) {
      rows[i]->channelMaximum[c] = plain[i].channelMaximum[c];
      rows[i]->setRelativeEv(c, plain[i].relativeEv[c]);
      rows[i]->setChannelLimit(c, plain[i].channelLimit[c]);
    }
}

}  // namespace

namespace orx {

void estimateExposureAuto(ExposureRows& rows, const ExposureRowData* preferred, double margin) {
  std::vector<ExposureEstimateRow> plain = plainRows(rows);
  SilentReport report;
  orx::estimateExposureAuto(plain, referenceIndex(rows, preferred), margin, report);
  writeBack(plain, rows);
}

bool hasLightValues(const ExposureRows& rows) {
  for (const ExposureRowData* row : rows)
    if (row->imageData().lightValue == FLT_MAX) return false;
  return true;
}

void estimateExposureExif(ExposureRows& rows, const ExposureRowData* preferred, double margin) {
  std::vector<ExposureEstimateRow> plain = plainRows(rows);
  SilentReport report;
  orx::estimateExposureExif(plain, referenceIndex(rows, preferred), margin, report);
  writeBack(plain, rows);
}

void buildMatchingCurves(ExposureRows& rows) {
  if (rows.size() < 2) return;
  const size_t last = rows.size() - 1;
  for (int c = 0; c < 3; ++c) {
    const Orx_Histogram& first = histogram(rows[0], c);
    const TAxis& axis = *first.GetXaxis();
    Orx_Histogram series(Orx_Histogram::evCells, axis.GetXmin(), axis.GetXmax());
    const double r0 = rows[0]->relativeEv(c);
    spliceHistograms(first, histogram(rows[1], c), rows[1]->channelLimit(c),
                     r0 - rows[1]->relativeEv(c), series);
    matchHistograms(first, series, rows[0]->matchingCurve[c]);
    for (size_t i = 1; i < last; ++i) {
      spliceHistograms(series, histogram(rows[i + 1], c), rows[i + 1]->channelLimit(c),
                       r0 - rows[i + 1]->relativeEv(c), series);
      matchHistograms(histogram(rows[i], c), series, rows[i]->matchingCurve[c]);
    }
    matchHistograms(histogram(rows[last], c), series, rows[last]->matchingCurve[c]);
  }
}

void computeChannelOffsets(ExposureRows& rows) {
  if (rows.empty()) return;
  const ExposureRowData* first = rows[0];
  for (ExposureRowData* row : rows) {
    const int g = row->currentChannel;
    const double step = first->relativeEv(g) - row->relativeEv(g);
    for (int c = 0; c < 3; ++c)
      row->channelOffset[c] = (first->relativeEv(c) - row->relativeEv(c)) - step;
  }
}

void matchWhiteBalance(ExposureRows& rows) {
  const ExposureRowData* reference = nullptr;
  for (ExposureRowData* row : rows) {
    std::fill(std::begin(row->whiteBalanceOffset), std::end(row->whiteBalanceOffset), 0.0);
    if (row->isWhiteBalanceReference()) reference = row;
  }
  if (!reference) return;
  for (ExposureRowData* row : rows) {
    const int g = row->currentChannel;
    for (int c = 0; c < 3; ++c)
      row->whiteBalanceOffset[c] = (row->relativeEv(c) - row->relativeEv(g)) -
                                   (reference->relativeEv(c) - reference->relativeEv(g));
  }
}

float exposureSpan(const ExposureRows& rows, float& maximum, float& minimum, float& span) {
  maximum = minimum = span = 0.0f;
  if (rows.empty()) return span;
  maximum = -FLT_MAX;
  minimum = FLT_MAX;
  for (const ExposureRowData* row : rows) {
    const float ev = float(row->relativeEv(1));
    maximum = std::max(maximum, ev);
    minimum = std::min(minimum, ev);
  }
  span = maximum - minimum;
  return span;
}

MergedValueRange mergedValueRange(const ExposureRows& rows) {
  constexpr float limit = evLimit;
  float lo = limit, hi = -limit, darkest = limit, brightest = -limit;
  int darkestX = 0, darkestY = 0, brightestX = 0, brightestY = 0;
  if (rows.empty()) {
    lo = darkest = -limit;
    hi = brightest = limit;
  } else {
    const ImageData& top = rows.front()->imageData();
    const float topMax = std::max({top.maximum[0], top.maximum[1], top.maximum[2]});
    if (topMax > -limit) hi = topMax;
    if (top.brightestValue > -limit) {
      brightest = top.brightestValue;
      brightestX = top.brightestX;
      brightestY = top.brightestY;
    }
    const ImageData& bottom = rows.back()->imageData();
    const float bottomMin = std::min({bottom.minimum[0], bottom.minimum[1], bottom.minimum[2]});
    if (bottomMin < limit) lo = bottomMin;
    if (bottom.darkestValue < limit) {
      darkest = bottom.darkestValue;
      darkestX = bottom.darkestX;
      darkestY = bottom.darkestY;
    }
    // On the first row's exposure scale.
    const float d = float(rows.front()->relativeEv(1) - rows.back()->relativeEv(1));
    lo -= d;
    darkest -= d;
  }
  lo = std::max(lo, hi - imageRangeLimit);
  darkest = std::max(darkest, brightest - imageRangeLimit);
  return {lo, hi, darkest, brightest, darkestX, darkestY, brightestX, brightestY};
}

void publishValueRange(const ExposureRows& rows, SceneState& state) {
  const MergedValueRange range = mergedValueRange(rows);
  state.evLow = range.evLow;
  state.evHigh = range.evHigh;
  state.evLow2 = range.evLow2;
  state.evHigh2 = range.evHigh2;
  state.darkestPixel = vigra::Diff2D(range.darkestX, range.darkestY);
  state.brightestPixel = vigra::Diff2D(range.brightestX, range.brightestY);
}

}  // namespace orx
