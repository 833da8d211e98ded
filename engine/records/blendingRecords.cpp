/*
 * Reads and writes the blending and exposure records as JSON through field tables, one per record
 * kind, passed to records::readFields and writeFields. Only what the tables cannot express is
 * coded by hand: the per-channel Separation limits of a layer, optional mode sections, and layer
 * lists whose non-object entries stay as gaps. Each write function mirrors its read, so an absent
 * section or list stays absent and every gap keeps its position. The default records come from the
 * same tables.
 */
#include "engine/records/blendingRecords.h"

#include "base/evRange.h"
#include "engine/records/panelDefaults.h"
#include "engine/records/recordTable.h"

namespace orx {

namespace {

using records::Field;
using records::Form;
using R = BlendingRanges;

// Keys of the three limit channels, indexed 0 .. 2 by both the reader and the writer of a layer.
const char* const channelNames[] = {"Red", "Green", "Blue"};

const Field<TripodLayerRecord> tripodLayerFields[] = {
    {"Visibility", Form::flag, &TripodLayerRecord::visibility, 1, 0, 1},
    {"Horizontal", Form::real, &TripodLayerRecord::horizontal, 0, -R::shiftLimit, R::shiftLimit},
    {"Vertical", Form::real, &TripodLayerRecord::vertical, 0, -R::shiftLimit, R::shiftLimit},
};

const Field<AlignerRecord> alignerFields[] = {
    {"Active", Form::text, &AlignerRecord::active},
};

// Before the "Separation" limits: Visibility, WB Ref. and Anchor; after them the curve and
// the path, as every mode writes its layers.
const Field<BlendingLayerRecord> layerHeadFields[] = {
    {"Visibility", Form::flag, &BlendingLayerRecord::visibility, 1, 0, 1},
    {"WhiteBalanceReference", Form::flag, &BlendingLayerRecord::whiteBalanceReference, 0, 0, 1},
    {"Anchor", Form::flag, &BlendingLayerRecord::anchor, 0, 0, 1},
};
const Field<BlendingLayerRecord> layerTailFields[] = {
    {"WeightingCurve", Form::points, &BlendingLayerRecord::weightingCurve},
    {"Path", Form::text, &BlendingLayerRecord::path},
};

const Field<AverageRecord> averageFields[] = {
    {"Exposure", Form::text, &AverageRecord::exposure},
    {"PresetCurve", Form::integer, &AverageRecord::presetCurve, 1, 0, R::presetCurves - 1},
    {"ColorPlus", Form::flag, &AverageRecord::colorPlus, 0, 0, 1},
};

// These entries also give defaultSeparation its values, so a field added here is read, written and
// defaulted alike.
const Field<SeparationRecord> separationFields[] = {
    {"Exposure", Form::text, &SeparationRecord::exposure},
    {"ETR", Form::real, &SeparationRecord::transitionRange, panelDefaults::transitionRange, 0, 1},
    {"AIT", Form::real, &SeparationRecord::anchorOpacity, panelDefaults::anchorOpacity, 0, 6},
    {"AIP", Form::real, &SeparationRecord::noiseSuppression, panelDefaults::noiseSuppression, 1, 5},
};

const Field<CreativeRecord> creativeFields[] = {
    {"PresetCurve", Form::integer, &CreativeRecord::presetCurve, 0, 0, R::presetCurves - 1},
    {"HistogramScaling", Form::integer, &CreativeRecord::histogramScaling, 0, 0, 1},
    {"CurveTab", Form::integer, &CreativeRecord::curveTab, 0, 0, 2},
    {"IntensityCurve", Form::points, &CreativeRecord::intensityCurve},
    {"SaturationCurve", Form::points, &CreativeRecord::saturationCurve},
    {"ContrastCurve", Form::points, &CreativeRecord::contrastCurve},
};

const Field<ExposerRecord> exposerFields[] = {
    {"Active", Form::text, &ExposerRecord::active},
};

const Field<WhiteBalanceRecord> whiteBalanceFields[] = {
    {"RedBalance", Form::real, &WhiteBalanceRecord::red, panelDefaults::whiteBalance,
     -R::whiteBalanceLimit, R::whiteBalanceLimit},
    {"BlueBalance", Form::real, &WhiteBalanceRecord::blue, panelDefaults::whiteBalance,
     -R::whiteBalanceLimit, R::whiteBalanceLimit},
};

// A missing Layers array gives nullopt, while an empty array gives an empty list; every entry
// keeps its place, non-objects as nullopt gaps, so layer i stays at index i.
std::optional<BlendingLayers> readLayers(const json::Object& section) {
  const json::Array* array = records::memberArray(section, "Layers");
  if (!array) return std::nullopt;
  BlendingLayers layers;
  for (const json::Value& v : *array) {
    if (v.type() == json::Type::Object) layers.push_back(readBlendingLayer(v.getObj()));
    else layers.push_back(std::nullopt);
  }
  return layers;
}

// Gaps were not objects when read: they are written as null.
void writeLayers(const std::optional<BlendingLayers>& layers, json::Object& section) {
  // An absent list writes no key, so reading back gives nullopt again, not an empty list.
  if (!layers) return;
  json::Array& array = addArray(section, "Layers");
  for (const std::optional<BlendingLayerRecord>& layer : *layers) {
    if (!layer) {
      array.emplace_back();
      continue;
    }
    writeBlendingLayer(*layer, appendObject(array));
  }
}

}  // namespace

BlendingLayerRecord readBlendingLayer(const json::Object& layer) {
  BlendingLayerRecord record;
  records::readFields(layerHeadFields, layer, record);
  // A Separation object sets hasLimits even when none of its channels holds a finite number; such
  // channels stay unset, and finite values beyond plus or minus imageRangeLimit are clamped to it.
  if (const json::Object* limits = records::memberObject(layer, "Separation")) {
    record.hasLimits = true;
    // A row's limit lies within the deepest a channel may lie below the brightest maximum;
    // the panel bounds it further by its image.
    for (int c = 0; c < 3; ++c)
      if (const auto v = records::finiteNumber(*limits, channelNames[c]))
        record.limits[c] = std::clamp(*v, -double(imageRangeLimit), double(imageRangeLimit));
  }
  records::readFields(layerTailFields, layer, record);
  return record;
}

void writeBlendingLayer(const BlendingLayerRecord& record, json::Object& layer) {
  records::writeFields(layerHeadFields, record, layer);
  // Only set channels are written, so a layer whose Separation object had no finite channel writes
  // an empty object back and keeps hasLimits on reading.
  if (record.hasLimits) {
    json::Object& limits = addObject(layer, "Separation");
    for (int c = 0; c < 3; ++c)
      if (record.limits[c]) limits.push_back({channelNames[c], *record.limits[c]});
  }
  records::writeFields(layerTailFields, record, layer);
}

AlignerRecord readAligner(const json::Object& section) {
  AlignerRecord record;
  records::readFields(alignerFields, section, record);
  const json::Object* tripod = records::memberObject(section, "Tripod");
  const json::Array* layers = tripod ? records::memberArray(*tripod, "Layers") : nullptr;
  if (!layers) return record;
  // The list is created as soon as Tripod.Layers is an array, so an empty array reads back as an
  // empty list, not as absent.
  record.tripodLayers.emplace();
  for (const json::Value& v : *layers) {
    if (v.type() != json::Type::Object) {
      record.tripodLayers->push_back(std::nullopt);
      continue;
    }
    TripodLayerRecord layer;
    records::readFields(tripodLayerFields, v.getObj(), layer);
    record.tripodLayers->push_back(layer);
  }
  return record;
}

void writeAligner(const AlignerRecord& record, json::Object& section) {
  records::writeFields(alignerFields, record, section);
  if (!record.tripodLayers) return;
  // The Tripod object is written only when tripodLayers is set, and then holds just the layer
  // list.
  json::Array& layers = addArray(addObject(section, "Tripod"), "Layers");
  for (const std::optional<TripodLayerRecord>& layer : *record.tripodLayers) {
    if (layer) records::writeFields(tripodLayerFields, *layer, appendObject(layers));
    else layers.emplace_back();
  }
}

ExposerRecord readExposer(const json::Object& section) {
  ExposerRecord record;
  records::readFields(exposerFields, section, record);
  // Each mode section present in the JSON creates its record even with no known fields, so
  // writeExposer writes the same sections back.
  if (const json::Object* s = records::memberObject(section, "Average")) {
    AverageRecord& average = record.average.emplace();
    records::readFields(averageFields, *s, average);
    average.layers = readLayers(*s);
  }
  if (const json::Object* s = records::memberObject(section, "Separation")) {
    SeparationRecord& separation = record.separation.emplace();
    records::readFields(separationFields, *s, separation);
    separation.layers = readLayers(*s);
  }
  if (const json::Object* s = records::memberObject(section, "Creative")) {
    CreativeRecord& creative = record.creative.emplace();
    records::readFields(creativeFields, *s, creative);
    creative.layers = readLayers(*s);
  }
  // xDOF has no field table; its record carries only layers.
  if (const json::Object* s = records::memberObject(section, "xDOF"))
    record.xdof.emplace().layers = readLayers(*s);
  return record;
}

void writeExposer(const ExposerRecord& record, json::Object& section) {
  records::writeFields(exposerFields, record, section);
  if (record.average) {
    json::Object& s = addObject(section, "Average");
    records::writeFields(averageFields, *record.average, s);
    writeLayers(record.average->layers, s);
  }
  if (record.separation) {
    json::Object& s = addObject(section, "Separation");
    records::writeFields(separationFields, *record.separation, s);
    writeLayers(record.separation->layers, s);
  }
  if (record.creative) {
    json::Object& s = addObject(section, "Creative");
    records::writeFields(creativeFields, *record.creative, s);
    writeLayers(record.creative->layers, s);
  }
  // The xDOF object is added even when its layer list is absent, matching a read of an empty xDOF
  // object.
  if (record.xdof) writeLayers(record.xdof->layers, addObject(section, "xDOF"));
}

WhiteBalanceRecord readWhiteBalance(const json::Object& section) {
  WhiteBalanceRecord record;
  records::readFields(whiteBalanceFields, section, record);
  return record;
}

void writeWhiteBalance(const WhiteBalanceRecord& record, json::Object& section) {
  records::writeFields(whiteBalanceFields, record, section);
}

// Taken from the same field tables that read and write these records.
SeparationRecord defaultSeparation() { return records::defaults(separationFields); }
WhiteBalanceRecord defaultWhiteBalance() { return records::defaults(whiteBalanceFields); }

}  // namespace orx
