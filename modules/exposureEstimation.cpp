#include "modules/exposureEstimation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "base/evRange.h"
#include "engine/SceneState.h"
#include "image/model/ImageData.h"
#include "plot/histogramMath.h"

namespace {

using orx::ExposureRowData;
using orx::ExposureRows;

// Pixels in the cells from the underflow cell up to the cell of `ev`, inclusive.
double countUpTo(const Orx_Histogram& h, int cell) { return h.Integral(0, cell); }
double countBelow(const Orx_Histogram& h, double ev) { return countUpTo(h, h.FindBin(ev)); }

// The cell of `ev`, moved past empty cells downwards; cell 0 ends the walk.
int occupiedCellAtOrBelow(const Orx_Histogram& h, double ev) {
  int cell = h.FindBin(ev);
  while (cell > 0 && h.GetArray()[cell] == 0.0) --cell;
  return cell;
}

// The same upwards; the last cell ends the walk.
int occupiedCellAtOrAbove(const Orx_Histogram& h, double ev) {
  int cell = h.FindBin(ev);
  const int last = h.GetNcells() - 1;
  while (cell > 0 && cell < last && h.GetArray()[cell] == 0.0) ++cell;
  return cell;
}

size_t referenceIndex(const ExposureRows& rows, const ExposureRowData* preferred) {
  const auto found = std::find(rows.begin(), rows.end(), preferred);
  return preferred && found != rows.end() ? size_t(found - rows.begin()) : 0;
}

const Orx_Histogram& histogram(const ExposureRowData* row, int c) {
  return row->imageData().histograms[c];
}
double imageMaximum(const ExposureRowData* row, int c) { return row->imageData().maximum[c]; }

double log2Balance(float balance) {
  const float b = balance > 0.0f ? balance : 1.0f;
  return double(std::log(b) / orx::ln2);
}

}  // namespace

namespace orx {

void estimateExposureAuto(ExposureRows& rows, const ExposureRowData* preferred, double margin) {
  if (rows.empty()) return;
  const size_t rowCount = rows.size();
  const size_t n = referenceIndex(rows, preferred);
  std::vector<double> distance(rowCount);

  // Every slider keeps its distance below its channel's new top.
  for (int c = 0; c < 3; ++c)
    for (ExposureRowData* row : rows) {
      const double d = row->channelMaximum[c] - row->channelLimit(c);
      row->channelMaximum[c] = imageMaximum(row, c) - margin;
      row->setChannelLimit(c, row->channelMaximum[c] - d);
    }

  // The reference row cuts its three channels at the same pixel count.
  ExposureRowData* reference = rows[n];
  const int g = reference->currentChannel;
  const double count = countBelow(histogram(reference, g), reference->channelLimit(g));
  for (int c = 0; c < 3; ++c)
    if (c != g) reference->setChannelLimit(c, countQuantileEv(histogram(reference, c), count));

  for (int c = 0; c < 3; ++c) {
    for (size_t i = n + 1; i < rowCount; ++i) {
      const Orx_Histogram& h = histogram(rows[i], c);
      if (countBelow(h, rows[i]->channelLimit(c)) > count)
        rows[i]->setChannelLimit(
            c, h.GetBinCenter(occupiedCellAtOrBelow(h, countQuantileEv(h, count))));
    }
    for (size_t i = n; i-- > 0;) {
      const Orx_Histogram& h = histogram(rows[i], c);
      if (countBelow(h, rows[i]->channelLimit(c)) < count)
        rows[i]->setChannelLimit(
            c, h.GetBinCenter(occupiedCellAtOrAbove(h, countQuantileEv(h, count))));
    }
    for (size_t i = 0; i < rowCount; ++i)
      distance[i] = rows[i]->channelMaximum[c] - rows[i]->channelLimit(c);

    // Step from each row to the one before it, where both hold the same pixel count.
    const double top = imageMaximum(rows[0], c) - margin;
    double sum = 0.0;
    for (size_t i = 0; i < rowCount; ++i) {
      if (i > 0) {
        const Orx_Histogram& h = histogram(rows[i], c);
        const int cell = occupiedCellAtOrBelow(h, rows[i]->channelLimit(c));
        sum += countQuantileEv(histogram(rows[i - 1], c), countUpTo(h, cell)) -
               h.GetBinCenter(cell);
      }
      ExposureRowData* row = rows[i];
      row->setRelativeEv(c, top + sum);
      row->channelMaximum[c] = imageMaximum(row, c) - margin + sum;
      row->setChannelLimit(c, row->channelMaximum[c] - distance[i]);
    }
  }
}

bool hasLightValues(const ExposureRows& rows) {
  for (const ExposureRowData* row : rows)
    if (row->imageData().lightValue == FLT_MAX) return false;
  return true;
}

void estimateExposureExif(ExposureRows& rows, const ExposureRowData* preferred, double margin) {
  if (rows.empty()) return;
  const size_t rowCount = rows.size();
  const ExposureRowData* reference = rows[referenceIndex(rows, preferred)];

  // Sliders ordered like the relative EVs, seen from the reference row.
  for (int c = 0; c < 3; ++c) {
    const double b = reference->channelLimit(c);
    const double r = reference->relativeEv(c);
    for (ExposureRowData* row : rows) {
      const double s = row->channelLimit(c);
      const double ev = row->relativeEv(c);
      if ((r < ev && b > s) || (r > ev && b < s)) row->setChannelLimit(c, b > s ? b + 0.01 : b - 0.01);
    }
  }

  std::vector<double> distance(rowCount * 3);
  for (size_t i = 0; i < rowCount; ++i)
    for (int c = 0; c < 3; ++c)
      distance[i * 3 + c] = rows[i]->channelMaximum[c] - rows[i]->channelLimit(c);

  const ImageData& first = rows[0]->imageData();
  for (int c = 0; c < 3; ++c) {
    const double top = first.maximum[c] - margin;
    for (size_t i = 0; i < rowCount; ++i) {
      ExposureRowData* row = rows[i];
      const ImageData& image = row->imageData();
      double ev = top + (double(image.lightValue) - double(first.lightValue));
      if (c == 0) ev += log2Balance(first.redBalance) - log2Balance(image.redBalance);
      if (c == 2) ev += log2Balance(first.blueBalance) - log2Balance(image.blueBalance);
      row->setRelativeEv(c, ev);
      row->channelMaximum[c] = ev - top + (image.maximum[c] - margin);
      row->setChannelLimit(c, row->channelMaximum[c] - distance[i * 3 + c]);
    }
  }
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
