/*
 * Builds the settings of the three exposure-blending panels (Average, Separation and Creative)
 * from a stored exposer record and the analysed images. Images are first ordered by
 * darkestFirstOrder, and each panel builds one PanelRow per image in that order, each row pointing
 * into `images`. Each state is then reset, estimated, overridden by the record (mode, presets,
 * curves and per-layer flags) and estimated again; white-balance matching always runs after the
 * layers are read. The finished states are copied into settings structs, and the included rows of
 * the active mode give the merged value range.
 */
#include "engine/blend/blendingFromRecord.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <utility>

#include "base/curveFrame.h"
#include "engine/blend/weightTable.h"
#include "engine/stats/histogramMatching.h"
#include "engine/stats/relativeExposure.h"

namespace orx {

namespace {

// Kept below every channel maximum, so that the brightest values of an image still have a
// little room on the merged scale; the rows below the first keep their limits lower.
constexpr double exposureMargin = 0.1;
// Every row after the first sets its limits this far below its own channel maxima: 1.0 for Average
// and 1.1 for Separation, both passed to resetExposures.
constexpr double averageLowerRowMargin = 1.0;
constexpr double separationLowerRowMargin = 1.1;
// The preset choice the Average panel starts from until a record's presetCurve replaces it.
constexpr int averageDefaultPreset = 3;  // "Triangle 2"
// The y range of the Creative panel's curves and the x end of its Saturation and Contrast.
constexpr double lowestWeight = 0.001;
constexpr double propertyRangeEnd = 3.0;
// The record's active name is compared with the entries from blendAverageMode to
// blendCreativeMode; a name matching none of them leaves choice.blendMode at its default.
const char* const exposerModes[] = {"Average", "Separation", "Creative", "xDOF"};

// Bins for all but the two end cells of EvCounts, so that with the under- and overflow cells the
// table has as many cells as EvCounts.
CellTable evTable() {
  const EvCounts ev;
  return CellTable(int(ev.cells.size()) - 2, ev.lower, ev.upper);
}

// The curve's points normalised to its user range, as a weight table samples them.
WeightingCurve normalised(const CurveEditorModel& editor) {
  // Example: a user x range of 0 to 4 maps a point at x = 1 to 0.25; y is mapped the same way over
  // ymin to ymax.
  WeightingCurve curve;
  const CurveFrame& u = editor.user;
  for (const auto& [x, y] : editor.points) {
    curve.x.push_back((x - u.xmin) / (u.xmax - u.xmin));
    curve.y.push_back((y - u.ymin) / (u.ymax - u.ymin));
  }
  curve.splineKind = editor.kind;
  return curve;
}

// The curve sampled at the bin centres of as many EV cells as [x0, x1] spans; the under- and
// overflow cells repeat the end bins.
std::shared_ptr<const CellTable> sampled(const CurveEditorModel& editor, double x0, double x1) {
  std::vector<double> x, y;
  for (const auto& [px, py] : editor.points) {
    x.push_back(px);
    y.push_back(py);
  }
  // The spline is built from the raw points and bounded by the editor's pad frame, not the user
  // frame that normalised uses.
  CurveSpline spline(editor.kind, x.data(), y.data(), int(x.size()));
  spline.setXRange(editor.pad.xmin, editor.pad.xmax);
  spline.setYLimits(editor.pad.ymin, editor.pad.ymax);
  const EvCellLookup ev = axisRule(EvCounts());
  // One bin per EV cell touched by [x0, x1], ends included: if x0 falls in cell 5 and x1 in cell
  // 20, the table has 16 bins.
  auto table = std::make_shared<CellTable>(ev.cell(x1) - ev.cell(x0) + 1, x0, x1);
  const int n = table->bins();
  // Cells 1 to n are the bins; cells 0 and n + 1 are written just below from the nearest bin.
  for (int i = 1; i <= n; ++i) table->cells[std::size_t(i)] = spline(table->centre(i));
  table->cells[0] = table->cells[1];
  table->cells[std::size_t(n) + 1] = table->cells[std::size_t(n)];
  return table;
}

// One row of a blending panel.
struct PanelRow {
  // Index into the caller's images, which is kept after the rows are reordered.
  int image = 0;
  // Points into the images vector, which must outlive every state built from it.
  const BlendingImage* source = nullptr;
  ExposureEstimateRow values;  // exposures, limits and channel maxima
  bool included = true;
  bool wbReference = false;
  bool anchor = false;
  // Filled only by the Auto estimate with matching, relative to the first included row.
  double channelOffset[3] = {0, 0, 0};
  double wbOffset[3] = {0, 0, 0};
  // Per-channel histogram matching tables, rebuilt by buildMatchingTables in Auto mode.
  std::array<CellTable, 3> matching{evTable(), evTable(), evTable()};
  // The weighting curve and the histogram range and scaling it is drawn over. The range is
  // single precision, as the rows draw it (a double here let GCC 12's vectoriser store the
  // device range unrounded).
  CurveEditorModel curve;
  float evMin = 0.0f, evMax = 1.0f;
  bool logAxis = false;
  // Derived from `curve` by evaluateWeights, so it goes stale whenever the curve, range or axis
  // changes without that call.
  CellTable weights = evTable();

  // A limit never exceeds its channel's maximum, so channelMaximum must be set first: with a
  // maximum of 12.9, a value of 14 gives 12.9.
  void setLimit(int c, double value) {
    values.channelLimit[c] = std::min(value, values.channelMaximum[c]);
  }
  void evaluateWeights() {
    evaluateWeightTable(normalised(curve), evMin, evMax, logAxis, weights);
  }
};

using Rows = std::vector<PanelRow>;

// One row per entry of `order`, in that order; every index in `order` must be valid for `images`.
Rows panelRows(const std::vector<BlendingImage>& images, const std::vector<int>& order) {
  Rows rows;
  for (int k : order) {
    PanelRow row;
    row.image = k;
    row.source = &images[std::size_t(k)];
    const BlendingImage& image = *row.source;
    for (int c = 0; c < 3; ++c) {
      row.values.counts[c] = image.counts[c];
      row.values.cellRule[c] = image.cellRule[c];
      row.values.maximum[c] = image.maximum[c];
      // A fresh row shows 16 EV on every channel.
      row.values.relativeEv[c] = 16.0;
    }
    row.values.lightValue = image.lightValue;
    row.values.redBalance = image.redBalance;
    row.values.blueBalance = image.blueBalance;
    rows.push_back(std::move(row));
  }
  return rows;
}

// FLT_MAX marks an image without a light value; an empty list counts as having them all.
bool hasLightValues(const std::vector<PanelRow*>& rows) {
  for (const PanelRow* row : rows)
    if (row->source->lightValue == FLT_MAX) return false;
  return true;
}

std::vector<PanelRow*> allRows(Rows& rows) {
  std::vector<PanelRow*> all;
  for (PanelRow& row : rows) all.push_back(&row);
  return all;
}

// The pointers stay valid only while `rows` is not resized.
std::vector<PanelRow*> includedRows(Rows& rows) {
  std::vector<PanelRow*> included;
  for (PanelRow& row : rows)
    if (row.included) included.push_back(&row);
  return included;
}

// Every row included with the first image's maxima as its exposure and its limits below its
// own maxima.
void resetExposures(Rows& rows, double lowerRowMargin) {
  // With no rows the loop does not run, so rows[0] is read only when it exists.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    PanelRow& r = rows[i];
    r.included = true;
    r.wbReference = false;
    for (int c = 0; c < 3; ++c) {
      // All rows start at the first row's maxima: a first maximum of 13.0 gives every row a
      // relative EV of 12.9.
      r.values.relativeEv[c] = rows[0].source->maximum[c] - exposureMargin;
      r.values.channelMaximum[c] = r.source->maximum[c] - exposureMargin;
      // The first row's limit equals its maximum; for a lower Average row with a maximum of 12.0
      // the limit is 11.0 against a channel maximum of 11.9.
      r.setLimit(c, r.source->maximum[c] - (i == 0 ? exposureMargin : lowerRowMargin));
    }
  }
}

// The estimation over the included rows, `preferred` the reference of the Auto matching.
void estimate(const std::vector<PanelRow*>& rows, const PanelRow* preferred, bool exif,
              bool matching) {
  // Without included rows nothing changes, not even the offsets.
  if (rows.empty()) return;
  std::vector<ExposureEstimateRow> plain;
  for (const PanelRow* row : rows) plain.push_back(row->values);
  const auto found = std::find(rows.begin(), rows.end(), preferred);
  // The reference is the preferred row's position among the included rows, or 0 when it is null or
  // not among them.
  const std::size_t reference =
      preferred && found != rows.end() ? std::size_t(found - rows.begin()) : 0;
  SilentReport report;
  if (exif) estimateExposureExif(plain, reference, exposureMargin, report);
  else estimateExposureAuto(plain, reference, exposureMargin, report);
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (int c = 0; c < 3; ++c) {
      rows[i]->values.channelMaximum[c] = plain[i].channelMaximum[c];
      rows[i]->values.relativeEv[c] = plain[i].relativeEv[c];
      rows[i]->setLimit(c, plain[i].channelLimit[c]);
    }
  // Exif estimates and calls without matching leave the matching tables and channel offsets as
  // they were.
  if (exif || !matching) return;
  std::vector<ExposureEstimateRow> estimated;
  std::vector<std::array<CellTable, 3>*> tables;
  for (PanelRow* row : rows) {
    estimated.push_back(row->values);
    tables.push_back(&row->matching);
  }
  buildMatchingTables(estimated, tables);
  // The offsets are measured against estimated[0], the first included row, which therefore gets
  // its offsets against itself.
  for (PanelRow* row : rows) channelOffsets(estimated[0], row->values, row->channelOffset);
}

// All offsets are cleared first, so without a WB reference every row ends at zero; with several
// references the last one wins.
void matchWhiteBalance(Rows& rows) {
  const PanelRow* reference = nullptr;
  for (PanelRow& row : rows) {
    std::fill(std::begin(row.wbOffset), std::end(row.wbOffset), 0.0);
    if (row.wbReference) reference = &row;
  }
  if (!reference) return;
  // Copied before the loop, since the reference row itself is also given offsets (against itself).
  const ExposureEstimateRow referenceValues = reference->values;
  for (PanelRow& row : rows) whiteBalanceOffsets(referenceValues, row.values, row.wbOffset);
}

// The layer of each row: by "Path" when a layer's path is one of the rows' images, else by
// position.
std::vector<std::pair<PanelRow*, const BlendingLayerRecord*>> pairLayers(
    Rows& rows, const BlendingLayers& layers) {
  // emplace keeps the first layer of a repeated path.
  std::map<std::string, const BlendingLayerRecord*> byPath;
  for (const std::optional<BlendingLayerRecord>& layer : layers)
    if (layer && layer->path) byPath.emplace(*layer->path, &*layer);
  bool keyed = false;
  // A single matching path switches every row to path keying, and a row whose path is missing then
  // gets no layer even if one sits at its position.
  for (const PanelRow& row : rows) keyed = keyed || byPath.count(row.source->path) != 0;
  std::vector<std::pair<PanelRow*, const BlendingLayerRecord*>> pairs;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const BlendingLayerRecord* layer = nullptr;
    if (keyed) {
      const auto found = byPath.find(rows[i].source->path);
      if (found != byPath.end()) layer = found->second;
    } else if (i < layers.size() && layers[i]) {
      layer = &*layers[i];
    }
    if (layer) pairs.emplace_back(&rows[i], layer);
  }
  return pairs;
}

// Include and WB Ref. of the paired layers; then the last row read with WB Ref. on keeps it
// alone and the rows are matched. Nothing when no row was read.
template <class Each>
void applyLayers(Rows& rows, const std::optional<BlendingLayers>& layers, Each each) {
  if (!layers) return;
  PanelRow *reference = nullptr, *last = nullptr;
  for (const auto& [row, layer] : pairLayers(rows, *layers)) {
    if (layer->visibility) row->included = *layer->visibility;
    if (layer->whiteBalanceReference) row->wbReference = *layer->whiteBalanceReference;
    // The last paired row that ends with WB Ref. on becomes the reference; a row switched off by
    // its layer does not.
    if (row->wbReference) reference = row;
    each(*row, *layer);
    last = row;
  }
  if (!reference && !last) return;
  PanelRow* chosen = reference ? reference : last;
  // With no reference, `last` is chosen but its flag is off, so the other rows keep their WB Ref.
  // flags.
  if (chosen->wbReference)
    for (PanelRow& row : rows)
      if (&row != chosen) row.wbReference = false;
  matchWhiteBalance(rows);
}

void applyWeightingCurve(PanelRow& row, const BlendingLayerRecord& layer) {
  // The weights are re-evaluated only when setStoredPoints accepts the stored points.
  if (layer.weightingCurve && row.curve.setStoredPoints(*layer.weightingCurve))
    row.evaluateWeights();
}

// Excluded rows keep their curve and weights; the preset numbers depend on how many rows are
// included.
void applyPresetCurves(Rows& rows, int choice) {
  const std::vector<PanelRow*> included = includedRows(rows);
  const std::vector<int> numbers = presetCurveNumbers(int(included.size()), choice);
  for (std::size_t i = 0; i < numbers.size(); ++i) included[i]->curve.setPreset(numbers[i]);
  for (PanelRow* row : included) row->evaluateWeights();
}

// The range a weighted row's histogram is drawn over: the device's range in single
// precision, as the rows have always drawn it, at the image's top unless the input is
// integer.
void setDisplayRange(PanelRow& row, const BlendingInputs& inputs, float top) {
  const float minimum = float(inputs.minResponse), maximum = float(inputs.maxResponse);
  if (inputs.integerInput) {
    row.evMin = minimum;
    row.evMax = maximum;
  } else {
    // Example: a response of -8 to 8 with a top of 12.5 gives evMin -3.5 and evMax 12.5.
    row.evMin = top - (maximum - minimum);
    row.evMax = top;
  }
}

// ---- Average ----

struct AverageState {
  Rows rows;
  bool exif = false;
  bool colorPlus = false;
  int preset = averageDefaultPreset;

  void recompute(const PanelRow* preferred) {
    if (rows.empty()) return;
    const std::vector<PanelRow*> included = includedRows(rows);
    // Exif is used only if chosen and every included row has a light value; otherwise Auto runs
    // with matching.
    estimate(included, preferred, exif && hasLightValues(included), true);
  }
};

AverageState averageState(const std::vector<BlendingImage>& images, const std::vector<int>& order,
                          const BlendingInputs& inputs, const std::optional<AverageRecord>& record) {
  AverageState s;
  s.rows = panelRows(images, order);
  if (!s.rows.empty()) {
    // Exif is offered only when every image has a light value and they differ.
    bool differ = false;
    // Example: light values 10, 10 and 12 differ, so Exif is offered if none of them is FLT_MAX.
    for (const PanelRow& r : s.rows) differ |= r.source->lightValue != s.rows[0].source->lightValue;
    s.exif = differ && hasLightValues(allRows(s.rows));
  }
  resetExposures(s.rows, averageLowerRowMargin);
  // The display top is the image's maximum on the row's current channel.
  for (PanelRow& r : s.rows) setDisplayRange(r, inputs, r.source->maximum[r.values.currentChannel]);
  applyPresetCurves(s.rows, s.preset);
  s.recompute(nullptr);
  if (!record) return s;
  if (record->exposure) {
    // Any stored value other than "Auto" asks for Exif, which recompute still drops without light
    // values.
    s.exif = *record->exposure != "Auto";
    s.recompute(nullptr);
  }
  if (record->colorPlus) s.colorPlus = *record->colorPlus;
  if (record->presetCurve) {
    s.preset = *record->presetCurve;
    // Preset curves are applied before the layers, so a layer's own weighting curve replaces its
    // preset.
    applyPresetCurves(s.rows, s.preset);
  }
  applyLayers(s.rows, record->layers, applyWeightingCurve);
  return s;
}

// Every row is copied, excluded ones too; the weight table is copied into a new shared table, so
// the settings do not follow later changes to the state.
AverageSettings averageSettings(const AverageState& s) {
  AverageSettings settings;
  settings.colorPlus = s.colorPlus;
  for (const PanelRow& r : s.rows) {
    ExposeRow copy;
    copy.image = r.image;
    copy.included = r.included;
    copy.relativeEv = r.values.relativeEv[r.values.currentChannel];
    copy.wbReference = r.wbReference;
    std::copy(std::begin(r.wbOffset), std::end(r.wbOffset), copy.wbOffsets);
    copy.weights = std::make_shared<const CellTable>(r.weights);
    settings.rows.push_back(std::move(copy));
  }
  return settings;
}

// ---- Separation ----

struct SeparationState {
  Rows rows;
  bool exifAllowed = false;
  bool exif = false;
  double transitionRange = panelDefaults::transitionRange;
  double anchorOpacity = panelDefaults::anchorOpacity;
  double noiseSuppression = panelDefaults::noiseSuppression;

  // Unlike Average, all rows (not just the included ones) must have light values, and the inputs
  // must allow Exif.
  bool exifUsable() { return exifAllowed && hasLightValues(allRows(rows)); }
  // The moved row serves as the Auto reference when it is included.
  void recompute(const PanelRow* moved) {
    const std::vector<PanelRow*> included = includedRows(rows);
    estimate(included, moved, exif, true);
  }
  void resetAnchors() {
    for (PanelRow& r : rows) r.anchor = false;
  }
};

// A slider's value brought into its range; one that is not finite is refused.
void setSliderValue(double& value, double v, double lo, double hi) {
  // Example: an anchor opacity of 7 becomes 6; NaN keeps the default.
  if (std::isfinite(v)) value = std::clamp(v, lo, hi);
}

SeparationState separationState(const std::vector<BlendingImage>& images,
                                const std::vector<int>& order, const BlendingInputs& inputs,
                                const std::optional<SeparationRecord>& record) {
  SeparationState s;
  s.exifAllowed = inputs.separationExif;
  s.rows = panelRows(images, order);
  if (!s.rows.empty()) {
    // Exif is on by default whenever it is usable.
    s.exif = s.exifUsable();
    resetExposures(s.rows, separationLowerRowMargin);
    s.resetAnchors();
  }
  s.recompute(nullptr);
  if (!record) return s;
  if (record->exposure) {
    s.exif = *record->exposure != "Auto" && s.exifUsable();
    s.resetAnchors();
    s.recompute(nullptr);
  }
  if (record->transitionRange) setSliderValue(s.transitionRange, *record->transitionRange, 0, 1);
  if (record->anchorOpacity) setSliderValue(s.anchorOpacity, *record->anchorOpacity, 0, 6);
  // Rounded before clamping: 2.6 becomes 3, and 0.2 becomes 0 and then 1.
  if (record->noiseSuppression)
    setSliderValue(s.noiseSuppression, std::round(*record->noiseSuppression), 1, 5);
  if (!record->layers) return s;
  PanelRow *reference = nullptr, *anchor = nullptr, *last = nullptr;
  for (const auto& [row, layer] : pairLayers(s.rows, *record->layers)) {
    if (layer->visibility) row->included = *layer->visibility;
    if (layer->whiteBalanceReference) row->wbReference = *layer->whiteBalanceReference;
    if (row->wbReference) reference = row;
    // An anchor is kept only in Exif mode.
    if (layer->anchor) row->anchor = *layer->anchor && s.exif;
    if (row->anchor) anchor = row;
    // A limit is bounded above by its channel's maximum only; no merged value lies below
    // -evLimit.
    for (int c = 0; c < 3; ++c)
      if (layer->limits[c]) row->setLimit(c, std::max(*layer->limits[c], -double(evLimit)));
    last = row;
  }
  // With no paired layer the state stays as first estimated.
  if (!last) return s;
  // Once for all rows, as after the last row's slider moved.
  PanelRow* toggled = anchor ? anchor : last;
  if (toggled->anchor)
    for (PanelRow& r : s.rows)
      if (&r != toggled) r.anchor = false;
  // Estimated again so that inclusion and limits read from the layers take effect, with the last
  // paired row as the Auto reference.
  s.recompute(last);
  PanelRow* chosen = reference ? reference : last;
  if (chosen->wbReference)
    for (PanelRow& r : s.rows)
      if (&r != chosen) r.wbReference = false;
  // The reference is chosen as in applyLayers.
  matchWhiteBalance(s.rows);
  return s;
}

SeparationSettings separationSettings(const SeparationState& s, const BlendingInputs& inputs) {
  SeparationSettings settings;
  // Matching tables are copied only in Auto mode; Exif rows keep empty table pointers.
  settings.autoExposure = !s.exif;
  settings.mask = false;
  settings.transitionRange = s.transitionRange;
  settings.anchorOpacity = s.anchorOpacity;
  settings.noiseSuppression = s.noiseSuppression;
  settings.maxResponse = float(inputs.maxResponse);
  for (const PanelRow& r : s.rows) {
    SeparationRow copy;
    copy.image = r.image;
    copy.included = r.included;
    copy.anchor = r.anchor;
    // Separation always uses the green relative EV, whatever the row's current channel.
    copy.relativeEv = r.values.relativeEv[1];
    for (int c = 0; c < 3; ++c) {
      copy.limits[c] = r.values.channelLimit[c];
      copy.channelOffsets[c] = r.channelOffset[c];
      copy.wbOffsets[c] = r.wbOffset[c];
      if (settings.autoExposure) copy.matching[c] = std::make_shared<const CellTable>(r.matching[c]);
    }
    settings.rows.push_back(std::move(copy));
  }
  return settings;
}

// ---- Creative ----

struct CreativeState {
  Rows rows;
  int preset = 0;
  CurveEditorModel intensity, saturation, contrast;
  std::shared_ptr<const CellTable> intensityWeights, saturationWeights, contrastWeights;

  // Intensity is sampled over its pad x range; saturation and contrast over 0 to propertyRangeEnd.
  void rebuildIntensity() { intensityWeights = sampled(intensity, intensity.pad.xmin, intensity.pad.xmax); }
  void rebuildAll() {
    rebuildIntensity();
    saturationWeights = sampled(saturation, 0, propertyRangeEnd);
    contrastWeights = sampled(contrast, 0, propertyRangeEnd);
  }
};

CreativeState creativeState(const std::vector<BlendingImage>& images,
                            const std::vector<int>& order, const BlendingInputs& inputs,
                            const std::optional<CreativeRecord>& record) {
  CreativeState s;
  // User frame: x from 0 to propertyRangeEnd and y from lowestWeight to 1.
  s.saturation.setUserRange({0, lowestWeight, propertyRangeEnd, 1});
  s.contrast.setUserRange({0, lowestWeight, propertyRangeEnd, 1});
  s.rows = panelRows(images, order);
  for (PanelRow& r : s.rows) setDisplayRange(r, inputs, r.source->maximum[1]);
  applyPresetCurves(s.rows, s.preset);
  // The union of the rows' display ranges: -3.5 to 12.5 and -5 to 10.5 give -5 to 12.5; with no
  // rows or an empty span the intensity keeps its own range.
  double lo = 0, hi = 0;
  bool any = false;
  for (const PanelRow& r : s.rows) {
    lo = any ? std::min(lo, double(r.evMin)) : r.evMin;
    hi = any ? std::max(hi, double(r.evMax)) : r.evMax;
    any = true;
  }
  if (any && lo < hi) s.intensity.setUserRange({lo, lowestWeight, hi, 1});
  if (record) {
    if (record->presetCurve) {
      s.preset = *record->presetCurve;
      applyPresetCurves(s.rows, s.preset);
    }
    if (record->histogramScaling)
      for (PanelRow& r : s.rows) {
        // A scaling of 1 selects the log axis and any other value linear; every row is
        // re-evaluated, excluded ones too.
        r.logAxis = *record->histogramScaling == 1;
        r.evaluateWeights();
      }
    if (record->intensityCurve) s.intensity.setStoredPoints(*record->intensityCurve);
    if (record->saturationCurve) s.saturation.setStoredPoints(*record->saturationCurve);
    if (record->contrastCurve) s.contrast.setStoredPoints(*record->contrastCurve);
    applyLayers(s.rows, record->layers, applyWeightingCurve);
  }
  // Sampled last, so the tables reflect any stored curves.
  s.rebuildAll();
  return s;
}

CreativeSettings creativeSettings(const CreativeState& s) {
  CreativeSettings settings;
  for (const PanelRow& r : s.rows) {
    ExposeRow copy;
    copy.image = r.image;
    copy.included = r.included;
    copy.weights = std::make_shared<const CellTable>(r.weights);
    settings.rows.push_back(std::move(copy));
  }
  // These tables are shared with the state, not copied.
  settings.intensityWeights = s.intensityWeights;
  settings.saturationWeights = s.saturationWeights;
  settings.contrastWeights = s.contrastWeights;
  return settings;
}

}  // namespace

// Keys are taken only when every image has a light value; otherwise the green mean alone orders
// the images. Empty keys give an empty order.
std::vector<int> darkestFirstOrder(const std::vector<ImageOrderKey>& keys) {
  bool lightValues = true;
  for (const ImageOrderKey& k : keys) lightValues &= k.lightValue != FLT_MAX;
  std::vector<int> order(keys.size());
  for (int k = 0; k < int(keys.size()); ++k) order[std::size_t(k)] = k;
  const auto key = [&](int k) {
    const ImageOrderKey& image = keys[std::size_t(k)];
    // Negated, so larger light values come first; green means sort in ascending order.
    return lightValues ? -double(image.lightValue) : image.greenMean;
  };
  // Ties fall to the green mean and then the path; complete ties keep their index order because
  // the sort is stable.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    if (key(a) != key(b)) return key(a) < key(b);
    // Equal light values (one camera's tags copied onto every frame): the mean tells what
    // the frames show.
    const ImageOrderKey& ka = keys[std::size_t(a)];
    const ImageOrderKey& kb = keys[std::size_t(b)];
    if (ka.greenMean != kb.greenMean) return ka.greenMean < kb.greenMean;
    return ka.path < kb.path;
  });
  return order;
}

MergedValueRange mergedValueRange(const BlendingImage* top, const BlendingImage* bottom,
                                  float step) {
  constexpr float limit = evLimit;
  float lo = limit, hi = -limit, darkest = limit, brightest = -limit;
  int darkestX = 0, darkestY = 0, brightestX = 0, brightestY = 0;
  // Without both images the range is the full ±limit with pixel positions (0, 0).
  if (!top || !bottom) {
    lo = darkest = -limit;
    hi = brightest = limit;
  } else {
    const float topMax = std::max({top->maximum[0], top->maximum[1], top->maximum[2]});
    // Values at the ±limit ends count as absent and leave the starting bounds.
    if (topMax > -limit) hi = topMax;
    if (top->brightestValue > -limit) {
      brightest = top->brightestValue;
      brightestX = top->brightestX;
      brightestY = top->brightestY;
    }
    const float bottomMin = std::min({bottom->minimum[0], bottom->minimum[1], bottom->minimum[2]});
    if (bottomMin < limit) lo = bottomMin;
    if (bottom->darkestValue < limit) {
      darkest = bottom->darkestValue;
      darkestX = bottom->darkestX;
      darkestY = bottom->darkestY;
    }
    // Example: a bottom minimum of -10 with a step of 4 gives lo = -14.
    lo -= step;
    darkest -= step;
  }
  // lo is kept within imageRangeLimit below hi: with hi 12 and an imageRangeLimit of 20, lo -14
  // becomes -8.
  lo = std::max(lo, hi - imageRangeLimit);
  darkest = std::max(darkest, brightest - imageRangeLimit);
  return {lo, hi, darkest, brightest, darkestX, darkestY, brightestX, brightestY};
}

// evLow and evHigh take the channel bounds; evLow2 and evHigh2 take the darkest and brightest
// pixel values.
void publishValueRange(const MergedValueRange& range, SceneState& state) {
  state.evLow = range.evLow;
  state.evHigh = range.evHigh;
  state.evLow2 = range.evLow2;
  state.evHigh2 = range.evHigh2;
  state.darkestPixel = vigra::Diff2D(range.darkestX, range.darkestY);
  state.brightestPixel = vigra::Diff2D(range.brightestX, range.brightestY);
}

BlendingChoice blendingFromRecord(const ExposerRecord& exposer, const WhiteBalanceRecord* balance,
                                  const std::vector<BlendingImage>& images,
                                  const BlendingInputs& inputs) {
  std::vector<ImageOrderKey> keys;
  for (const BlendingImage& image : images)
    keys.push_back({image.lightValue, meanEv(image.counts[1]), image.path});
  const std::vector<int> order = darkestFirstOrder(keys);
  BlendingChoice choice;
  if (exposer.active)
    for (int m = blendAverageMode; m <= blendCreativeMode; ++m)
      if (*exposer.active == exposerModes[m]) choice.blendMode = m;

  // All three states are built whatever the active mode, so each setting reflects the record.
  const AverageState average = averageState(images, order, inputs, exposer.average);
  const SeparationState separation = separationState(images, order, inputs, exposer.separation);
  const CreativeState creative = creativeState(images, order, inputs, exposer.creative);
  choice.average = averageSettings(average);
  choice.separation = separationSettings(separation, inputs);
  choice.creative = creativeSettings(creative);
  choice.shownRows = order;

  bool anchored = false;
  for (const PanelRow& r : separation.rows) anchored = anchored || r.anchor;
  // Creative mode, and Separation with any anchored row, need pyramid levels from the reference.
  if (choice.blendMode == blendCreativeMode ||
      (choice.blendMode == blendSeparationMode && anchored))
    choice.minimumPreviewLevels = pyramidFromReference;

  const Rows& shown = choice.blendMode == blendSeparationMode ? separation.rows
                      : choice.blendMode == blendCreativeMode  ? creative.rows
                                                               : average.rows;
  const PanelRow* first = nullptr;
  const PanelRow* last = nullptr;
  // The first and last included rows in darkest-first order give the range's top and bottom
  // images.
  for (const PanelRow& r : shown)
    if (r.included) {
      if (!first) first = &r;
      last = &r;
    }
  // The step is the green relative EV of the first included row minus that of the last.
  choice.range = first ? mergedValueRange(first->source, last->source,
                                          float(first->values.relativeEv[1] -
                                                last->values.relativeEv[1]))
                       : mergedValueRange(nullptr, nullptr, 0.0f);

  // Only the channels present in the record override the default white balance.
  if (balance) {
    if (balance->red) choice.whiteBalance.red = *balance->red;
    if (balance->blue) choice.whiteBalance.blue = *balance->blue;
  }
  return choice;
}

}  // namespace orx
