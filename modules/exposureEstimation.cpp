/*
 * Runs the engine's exposure estimation, curve matching and white-balance matching on plain copies
 * of a panel's rows, then puts the results back into the rows. plainRows copies each row's image
 * statistics and row values into engine rows in the same order. writeBack returns only
 * channelMaximum, relativeEv and channelLimit, through the rows' setters. The matching curves,
 * channel offsets and white-balance offsets are computed from fresh copies and written straight
 * into each row's fields. blendingImage turns an image's data into the engine's BlendingImage, and
 * publishValueRange uses only the extremes of the first and last rows.
 */
#include "modules/exposureEstimation.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>

#include "base/evRange.h"
#include "engine/SceneState.h"
#include "engine/stats/histogramMatching.h"
#include "image/model/Image.h"
#include "engine/stats/relativeExposure.h"
#include "image/model/ImageData.h"

namespace {

using orx::ExposureEstimateRow;
using orx::ExposureRowData;
using orx::ExposureRows;
using orx::SilentReport;

// The position of `preferred` in `rows`, or 0 when it is null or not listed; for rows {a, b, c}, c
// gives 2 and an unlisted d gives 0.
size_t referenceIndex(const ExposureRows& rows, const ExposureRowData* preferred) {
  const auto found = std::find(rows.begin(), rows.end(), preferred);
  return preferred && found != rows.end() ? size_t(found - rows.begin()) : 0;
}

// The engine's copy of a row: the image's counts with their cell rule, the row's values.
std::vector<ExposureEstimateRow> plainRows(const ExposureRows& rows) {
  // Sized and indexed like `rows`, so writeBack can pair plain[i] with rows[i].
  std::vector<ExposureEstimateRow> plain(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const ExposureRowData& row = *rows[i];
    // The whole image is converted, including its histogram cells, but only counts, cell rules,
    // maxima, light value and balances are kept.
    const orx::BlendingImage image = orx::blendingImage(row.imageData());
    ExposureEstimateRow& p = plain[i];
    for (int c = 0; c < 3; ++c) {
      p.counts[c] = image.counts[c];
      p.cellRule[c] = image.cellRule[c];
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

// The other copied fields are inputs to the engine only and are not written back; `plain` must
// hold at least rows.size() entries, as plainRows gives.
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

namespace {

// The image's channel extremes and extreme pixels alone.
BlendingImage valueExtremes(const ImageData& image) {
  // Counts, cell rules, balances and path keep their default values here.
  BlendingImage plain;
  for (int c = 0; c < 3; ++c) {
    plain.minimum[c] = image.minimum[c];
    plain.maximum[c] = image.maximum[c];
  }
  plain.darkestValue = image.darkestValue;
  plain.brightestValue = image.brightestValue;
  plain.darkestX = image.darkestX;
  plain.darkestY = image.darkestY;
  plain.brightestX = image.brightestX;
  plain.brightestY = image.brightestY;
  return plain;
}

}  // namespace

BlendingImage blendingImage(const ImageData& image) {
  BlendingImage plain = valueExtremes(image);
  for (int c = 0; c < 3; ++c) {
    const Orx_Histogram& h = image.histograms[c];
    // Copies exactly GetNcells() values, with the axis range and the (scale, offset, count) cell
    // rule beside them.
    plain.counts[c].cells.assign(h.GetArray(), h.GetArray() + h.GetNcells());
    plain.counts[c].lower = h.GetXaxis()->GetXmin();
    plain.counts[c].upper = h.GetXaxis()->GetXmax();
    plain.cellRule[c] = {h.scale(), h.offset(), h.GetNcells()};
  }
  plain.lightValue = image.lightValue;
  plain.redBalance = image.redBalance;
  plain.blueBalance = image.blueBalance;
  return plain;
}

// Keeps the input order; the path is set after conversion because blendingImage leaves it empty.
std::vector<BlendingImage> blendingImages(const std::vector<Image>& images) {
  std::vector<BlendingImage> plain;
  for (const Image& image : images) {
    plain.push_back(blendingImage(*image.data));
    plain.back().path = image.fileName();
  }
  return plain;
}

void estimateExposureAuto(ExposureRows& rows, const ExposureRowData* preferred, double margin) {
  std::vector<ExposureEstimateRow> plain = plainRows(rows);
  // The report is local and dropped when the call returns.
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
  const std::vector<ExposureEstimateRow> plain = plainRows(rows);
  // Sized once before any address is taken, so the pointers pushed into `tables` stay valid while
  // the engine writes through them.
  std::vector<std::array<CellTable, 3>> cells(rows.size());
  std::vector<std::array<CellTable, 3>*> tables;
  for (size_t i = 0; i < rows.size(); ++i) {
    // Each row's current curves are the starting tables the engine reads and overwrites.
    for (int c = 0; c < 3; ++c) cells[i][size_t(c)] = rows[i]->matchingCurve[c].cellTable();
    tables.push_back(&cells[i]);
  }
  orx::buildMatchingTables(plain, tables);
  // Written in place: a render still reading a table never meets freed cells.
  for (size_t i = 0; i < rows.size(); ++i)
    for (int c = 0; c < 3; ++c) {
      Orx_Histogram& curve = rows[i]->matchingCurve[c];
      const CellTable& table = cells[i][size_t(c)];
      // The copy writes table.cells.size() values into the curve's array, so the curve must have
      // at least that many cells.
      curve.shiftRange(table.upper);
      std::copy(table.cells.begin(), table.cells.end(), curve.GetArray());
    }
}

void computeChannelOffsets(ExposureRows& rows) {
  if (rows.empty()) return;
  const std::vector<ExposureEstimateRow> plain = plainRows(rows);
  // Every row is measured against plain[0], the first row itself included.
  for (size_t i = 0; i < rows.size(); ++i)
    orx::channelOffsets(plain[0], plain[i], rows[i]->channelOffset);
}

void matchWhiteBalance(ExposureRows& rows) {
  const ExposureRowData* reference = nullptr;
  for (ExposureRowData* row : rows) {
    // Cleared on every row first, so without a reference all offsets stay 0; the loop leaves the
    // last row with WB Ref. on as the reference.
    std::fill(std::begin(row->whiteBalanceOffset), std::end(row->whiteBalanceOffset), 0.0);
    if (row->isWhiteBalanceReference()) reference = row;
  }
  if (!reference) return;
  const std::vector<ExposureEstimateRow> plain = plainRows(rows);
  // The reference came from `rows`, so find always lands on a listed index.
  const ExposureEstimateRow& ref = plain[size_t(std::find(rows.begin(), rows.end(), reference) -
                                                rows.begin())];
  for (size_t i = 0; i < rows.size(); ++i)
    orx::whiteBalanceOffsets(ref, plain[i], rows[i]->whiteBalanceOffset);
}

float exposureSpan(const ExposureRows& rows, float& maximum, float& minimum, float& span) {
  maximum = minimum = span = 0.0f;
  if (rows.empty()) return span;
  maximum = -FLT_MAX;
  minimum = FLT_MAX;
  for (const ExposureRowData* row : rows) {
    // Only the green channel counts; relative EVs 2, 0 and -3 give maximum 2, minimum -3 and span
    // 5.
    const float ev = float(row->relativeEv(1));
    maximum = std::max(maximum, ev);
    minimum = std::min(minimum, ev);
  }
  span = maximum - minimum;
  return span;
}

void publishValueRange(const ExposureRows& rows, SceneState& state) {
  if (rows.empty()) {
    // No rows: the range is merged from no images with a step of 0.
    publishValueRange(mergedValueRange(nullptr, nullptr, 0.0f), state);
    return;
  }
  const BlendingImage top = valueExtremes(rows.front()->imageData());
  const BlendingImage bottom = valueExtremes(rows.back()->imageData());
  // Green relativeEv of the first row minus that of the last; 4 and -2 give a step of 6.
  const float step = float(rows.front()->relativeEv(1) - rows.back()->relativeEv(1));
  publishValueRange(mergedValueRange(&top, &bottom, step), state);
}

}  // namespace orx
