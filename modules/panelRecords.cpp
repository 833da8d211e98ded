/*
 * Turns the aligner and exposer panels' state into records and applies records back to the panels.
 * The record functions read panel-wide values and, through panelLayers, one layer per row in row
 * order. The apply functions set panel-wide values first, pair stored layers with rows through
 * pairLayers, set each paired row, and then make one white-balance match (Separation also makes
 * one anchor and slider update). Modes are stored by name, Tripod or Handheld for the aligner and
 * the names in exposerModes for the exposer.
 */
#include "modules/panelRecords.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "base/evRange.h"

#include "modules/ORXAlignerUI.h"
#include "modules/ORXExposerUI.h"
#include "modules/Orx_Expose_Layer.h"
#include "modules/Orx_TripodAlignment_Layer.h"
#include "modules/TripodAlignmentUI.h"
#include "modules/averageBlendingUI.h"
#include "modules/creativeBlendingUI.h"
#include "modules/separationBlendingUI.h"
#include "modules/xDOFBlendingUI.h"
#include "plot/OrxCurves.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Input_Slider.h"
#include "toolkit/Orx_Value_Input.h"

namespace orx {

namespace {

// Indexed by the exposer's activeMode; an unknown stored name matches none of these and leaves the
// mode unchanged.
const char* const exposerModes[] = {"Average", "Separation", "Creative", "xDOF"};

template <class Panel, class RowWriter>
BlendingLayers panelLayers(const Panel& panel, RowWriter writeRow) {
  BlendingLayers layers;
  for (int i = 0; i < panel.rowCount(); ++i) {
    Orx_Expose_Layer* row = panel.row(i);
    BlendingLayerRecord layer;
    layer.visibility = row->isIncluded();
    writeRow(row, layer);
    layer.path = row->fileName;
    layers.push_back(std::move(layer));
  }
  return layers;
}

void takeWeightingCurve(const Orx_Expose_Layer* row, BlendingLayerRecord& layer) {
  layer.whiteBalanceReference = row->whiteBalanceReference->value() != 0;
  // Points are saved only while the preset is 0; under any other preset the field stays empty, so
  // a later apply keeps that row's curve.
  if (row->weightingCurve->preset() == 0) layer.weightingCurve = row->weightingCurve->storedPoints();
}

// The layer of each row: by "Path" when a layer's path is one of the rows' images, else by
// position, below the number of images. The layers of a template copied into a project of
// other images pair by position, as both are stored in the rows' order, darkest first.
template <class Panel>
std::vector<std::pair<Orx_Expose_Layer*, const BlendingLayerRecord*>> pairLayers(
    const Panel& panel, const BlendingLayers& layers, std::size_t imageCount) {
  std::map<std::string, const BlendingLayerRecord*> byPath;
  for (const std::optional<BlendingLayerRecord>& layer : layers)
    if (layer && layer->path) byPath.emplace(*layer->path, &*layer);
  bool keyed = false;
  // One matching file name makes the pairing by path for all rows: with layers for a.jpg and b.jpg
  // and rows b.jpg and c.jpg, b.jpg is paired and c.jpg gets no layer.
  for (int i = 0; i < panel.rowCount() && !keyed; ++i)
    keyed = byPath.count(panel.row(i)->fileName) != 0;
  std::vector<std::pair<Orx_Expose_Layer*, const BlendingLayerRecord*>> pairs;
  for (int i = 0; i < panel.rowCount(); ++i) {
    Orx_Expose_Layer* row = panel.row(i);
    const BlendingLayerRecord* layer = nullptr;
    if (keyed) {
      const auto found = byPath.find(row->fileName);
      if (found != byPath.end()) layer = found->second;
    } else if (std::size_t(i) < layers.size() && std::size_t(i) < imageCount && layers[i]) {
      layer = &*layers[i];
    }
    if (layer) pairs.emplace_back(row, layer);
  }
  return pairs;
}

// `reference` becomes the row when its WB Ref. is on after the read.
void applyIncludeAndReference(Orx_Expose_Layer* row, const BlendingLayerRecord& layer,
                              Orx_Expose_Layer*& reference) {
  // Fields absent from the record leave the row as it is.
  if (layer.visibility) row->setIncluded(*layer.visibility);
  if (layer.whiteBalanceReference) row->whiteBalanceReference->value(*layer.whiteBalanceReference);
  // Each later row with WB Ref. on replaces the earlier one, so the last such row wins.
  if (row->isWhiteBalanceReference()) reference = row;
}

// After the layers are applied, once: the last row read with WB Ref. on keeps it alone, as
// when each row is taken in turn, and the rows are matched. Nothing when no row was read.
void matchLoadedWhiteBalance(OrxBlendingPanel& panel, Orx_Expose_Layer* reference,
                             Orx_Expose_Layer* last) {
  // Without a reference row, the last row read is passed instead.
  if (reference || last) panel.onWhiteBalanceReference(reference ? reference : last);
}

void applyWeightingCurve(Orx_Expose_Layer* row, const BlendingLayerRecord& layer) {
  // The curve is re-evaluated only when setStoredPoints accepts the points.
  if (layer.weightingCurve && row->weightingCurve->setStoredPoints(*layer.weightingCurve))
    row->evaluateWeightingCurve();
}

template <class Panel>
void applyExposure(Panel& panel, const std::optional<std::string>& exposure) {
  if (!exposure) return;
  // Any stored value other than "Auto" selects Exif.
  if (*exposure == "Auto") panel.selectAutoExposure();
  else panel.selectExifExposure();
}

void applyAverage(averageBlendingUI& average, const AverageRecord& record,
                  std::size_t imageCount) {
  applyExposure(average, record.exposure);
  if (record.colorPlus) average.setColorPlus(*record.colorPlus ? 1 : 0);
  if (record.presetCurve) {
    average.setPresetCurveIndex(*record.presetCurve);
    average.applyPresetCurves();
  }
  // Without layers only the panel-wide settings change and no white-balance match is made.
  if (!record.layers) return;
  Orx_Expose_Layer *reference = nullptr, *last = nullptr;
  for (const auto& [row, layer] : pairLayers(average, *record.layers, imageCount)) {
    applyIncludeAndReference(row, *layer, reference);
    applyWeightingCurve(row, *layer);
    last = row;
  }
  matchLoadedWhiteBalance(average, reference, last);
}

void applySeparation(separationBlendingUI& separation, const SeparationRecord& record,
                     std::size_t imageCount) {
  applyExposure(separation, record.exposure);
  if (record.transitionRange) separation.setTransitionRange(*record.transitionRange);
  if (record.anchorOpacity) separation.setAnchorOpacity(*record.anchorOpacity);
  if (record.noiseSuppression) separation.setNoiseSuppression(*record.noiseSuppression);
  if (!record.layers) return;
  Orx_Expose_Layer *reference = nullptr, *anchor = nullptr, *last = nullptr;
  for (const auto& [row, layer] : pairLayers(separation, *record.layers, imageCount)) {
    applyIncludeAndReference(row, *layer, reference);
    if (layer->anchor) separation.setAnchor(row, *layer->anchor);
    if (separation.isAnchor(row)) anchor = row;
    // setChannelLimit bounds a limit above only; no merged value lies below -evLimit.
    for (int c = 0; c < 3; ++c)
      if (layer->limits[c]) row->setChannelLimit(c, std::max(*layer->limits[c], -double(evLimit)));
    last = row;
  }
  if (!last) return;
  // Once for all rows, as after the last row's slider moved: estimating after each row
  // would make the load quadratic in the rows.
  separation.onAnchorToggled(anchor ? anchor : last);
  separation.onSeparationSliderMoved(last);
  matchLoadedWhiteBalance(separation, reference, last);
}

void applyCreative(creativeBlendingUI& creative, const CreativeRecord& record,
                   std::size_t imageCount) {
  if (record.presetCurve) {
    creative.setPresetCurveIndex(*record.presetCurve);
    creative.applyPresetCurves();
  }
  if (record.histogramScaling) {
    creative.setHistogramScalingIndex(*record.histogramScaling);
    creative.applyHistogramScaling();
  }
  // setCurveTab does not change the shown curve, so showCurveOfTab runs even when no tab is
  // stored.
  if (record.curveTab) creative.setCurveTab(*record.curveTab);
  creative.showCurveOfTab();
  // Stored points are set after the preset and scaling are applied, so they are the curves' final
  // state.
  if (record.intensityCurve) creative.intensityCurve()->setStoredPoints(*record.intensityCurve);
  if (record.saturationCurve) creative.saturationCurve()->setStoredPoints(*record.saturationCurve);
  if (record.contrastCurve) creative.contrastCurve()->setStoredPoints(*record.contrastCurve);
  // One rebuild after all three curves are set, so the tables sample the final curves.
  creative.rebuildAllWeights();
  if (!record.layers) return;
  Orx_Expose_Layer *reference = nullptr, *last = nullptr;
  for (const auto& [row, layer] : pairLayers(creative, *record.layers, imageCount)) {
    applyIncludeAndReference(row, *layer, reference);
    applyWeightingCurve(row, *layer);
    last = row;
  }
  matchLoadedWhiteBalance(creative, reference, last);
}

}  // namespace

AlignerRecord alignerRecord(ORXAlignerUI& aligner, const std::vector<std::string>& images) {
  AlignerRecord record;
  // Mode 1 is stored as "Handheld"; any other mode as "Tripod".
  record.active = aligner.activeMode() == 1 ? "Handheld" : "Tripod";
  std::vector<std::optional<TripodLayerRecord>>& layers = record.tripodLayers.emplace();
  const TripodAlignmentUI& tripod = *aligner.tripod();
  std::unordered_map<std::string, const Orx_TripodAlignment_Layer*> rows;
  // Rows keyed by file name; when two rows share a name, the first is kept.
  for (int i = 0; i < tripod.rowCount(); ++i) rows.emplace(tripod.row(i)->fileName, tripod.row(i));
  for (const std::string& image : images) {
    const auto found = rows.find(image);
    // An image without a row adds no layer.
    if (found == rows.end()) continue;
    const Orx_TripodAlignment_Layer* row = found->second;
    layers.push_back(TripodLayerRecord{row->isIncluded(), row->horizontal->input->value(),
                                       row->vertical->input->value()});
  }
  return record;
}

void applyAlignerRecord(ORXAlignerUI& aligner, const AlignerRecord& record,
                        const std::vector<std::string>& images) {
  if (record.active) {
    if (*record.active == "Tripod") aligner.setActiveMode(0);
    else if (*record.active == "Handheld") aligner.setActiveMode(1);
  }
  if (!record.tripodLayers) return;
  const auto& layers = *record.tripodLayers;
  TripodAlignmentUI& tripod = *aligner.tripod();
  // Layer i belongs to images[i], and it is applied to every row whose file name equals that
  // image.
  for (std::size_t i = 0; i < layers.size() && i < images.size(); ++i) {
    if (!layers[i]) continue;
    const TripodLayerRecord& layer = *layers[i];
    for (int r = 0; r < tripod.rowCount(); ++r) {
      Orx_TripodAlignment_Layer* row = tripod.row(r);
      if (row->fileName != images[i]) continue;
      if (layer.visibility) row->setIncluded(*layer.visibility);
      // A missing horizontal or vertical value keeps the row's current one; the shown values are
      // then stored as the row's shift.
      row->showValues(layer.horizontal.value_or(row->horizontal->input->value()),
                      layer.vertical.value_or(row->vertical->input->value()));
      row->storeShift();
    }
  }
}

ExposerRecord exposerRecord(ORXExposerUI& exposer) {
  ExposerRecord record;
  const int mode = exposer.activeMode();
  // An out-of-range mode is stored as "Average".
  record.active = exposerModes[mode >= 0 && mode < 4 ? mode : 0];

  const averageBlendingUI& average = *exposer.average();
  AverageRecord& a = record.average.emplace();
  // The exposure choice is stored only when the panel has rows.
  if (average.rowCount() > 0) a.exposure = average.isAutoExposure() ? "Auto" : "Exif";
  a.presetCurve = average.presetCurveIndex();
  a.colorPlus = average.colorPlus() != 0;
  a.layers = panelLayers(average, takeWeightingCurve);

  const separationBlendingUI& separation = *exposer.separation();
  SeparationRecord& s = record.separation.emplace();
  if (separation.rowCount() > 0) s.exposure = separation.isAutoExposure() ? "Auto" : "Exif";
  s.transitionRange = separation.transitionRange();
  s.anchorOpacity = separation.anchorOpacity();
  s.noiseSuppression = separation.noiseSuppression();
  s.layers = panelLayers(separation, [&](const Orx_Expose_Layer* row, BlendingLayerRecord& layer) {
    layer.whiteBalanceReference = row->whiteBalanceReference->value() != 0;
    layer.anchor = separation.isAnchor(row);
    // All three channel limits are stored for every row.
    layer.hasLimits = true;
    for (int c = 0; c < 3; ++c) layer.limits[c] = row->channelLimit(c);
  });

  const creativeBlendingUI& creative = *exposer.creative();
  CreativeRecord& c = record.creative.emplace();
  c.presetCurve = creative.presetCurveIndex();
  c.histogramScaling = creative.histogramScalingIndex();
  c.curveTab = creative.curveTab();
  c.intensityCurve = creative.intensityCurve()->storedPoints();
  c.saturationCurve = creative.saturationCurve()->storedPoints();
  c.contrastCurve = creative.contrastCurve()->storedPoints();
  c.layers = panelLayers(creative, takeWeightingCurve);

  // The xDOF layers carry only visibility and path.
  record.xdof.emplace().layers =
      panelLayers(*exposer.xdof(), [](const Orx_Expose_Layer*, BlendingLayerRecord&) {});
  return record;
}

void applyExposerRecord(ORXExposerUI& exposer, const ExposerRecord& record,
                        std::size_t imageCount) {
  // Every name is compared; an unknown name leaves the active mode unchanged.
  if (record.active)
    for (int m = 0; m < 4; ++m)
      if (*record.active == exposerModes[m]) exposer.setActiveMode(m);
  // Each mode is applied only when its record is present, in the order Average, Separation,
  // Creative; an xDOF record is not applied.
  if (record.average) applyAverage(*exposer.average(), *record.average, imageCount);
  if (record.separation) applySeparation(*exposer.separation(), *record.separation, imageCount);
  if (record.creative) applyCreative(*exposer.creative(), *record.creative, imageCount);
}

}  // namespace orx
