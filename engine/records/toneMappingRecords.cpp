/*
 * Binds the tone-mapping records to their JSON keys through field tables, each entry giving key,
 * form, member, panel default and range, and runs the generic readers and writers of recordTable.h
 * over them. The Compressor's four tables all share one "ToneMapping" object, so their keys must
 * stay distinct, which their block prefixes ensure. The module's section holds "Active" and then
 * one object per operator, reached through two arrays indexed by OperatorKind. Writing appends
 * members in table order, so the order of the tables' entries is the order the stored objects
 * hold.
 */
#include "engine/records/toneMappingRecords.h"

#include "engine/records/panelDefaults.h"
#include "engine/records/recordTable.h"

namespace orx {

namespace {

using records::Field;
using records::Form;
using R = ToneMappingRanges;
using P = PostProcessingRecord;
using B = CompressorBlockRecord;

// Black Point is clamped only from below and White Point only from above. Traced examples:
// "Exposure": 20 is stored as 16; "CurvePL": 2.7 truncates to 2; "CurvePL": 4 lies outside 0 ..
// splineKinds - 1 and is refused, so the member stays absent.
const Field<P> postProcessingFields[] = {
    {"Exposure", Form::real, &P::exposure, 0, R::exposureLow, R::exposureHigh},
    {"DynamicRange", Form::real, &P::dynamicRange, 8, R::dynamicRangeLow, R::dynamicRangeHigh},
    {"BlackPoint", Form::real, &P::blackPoint, 0, -R::pointLimit, HUGE_VAL},
    {"WhitePoint", Form::real, &P::whitePoint, 0, -HUGE_VAL, R::pointLimit},
    {"Brightness", Form::real, &P::brightness, 0, -R::toneLimit, R::toneLimit},
    {"Contrast", Form::real, &P::contrast, 0, -R::toneLimit, R::toneLimit},
    {"CurveExpand", Form::flag, &P::curveCollapsed, 0, 0, 1},
    {"Curve", Form::points, &P::curve},
    {"CurvePL", Form::choice, &P::curveLinkage, 1, 0, R::splineKinds - 1},
    {"CurveLAS", Form::choice, &P::axisScaling, 0, 0, 1},
    {"Saturation", Form::real, &P::saturation, panelDefaults::saturation, 0, R::saturationHigh},
};

// Read from the same "ToneMapping" object as the Compressor's keys; the defaults come from
// panelDefaults so that an absent value renders as a fresh panel.
const Field<ReceptorRecord> receptorFields[] = {
    {"Compression", Form::real, &ReceptorRecord::compression, panelDefaults::receptorCompression,
     0, R::receptorHigh},
    {"Brightness", Form::real, &ReceptorRecord::brightness, panelDefaults::receptorBrightness, 0,
     R::receptorHigh},
};

// The "Expand" flag defaults to 1, so a default block is collapsed into slider mode; the "Active"
// tab is text and gets no default.
const Field<B> globalContrastFields[] = {
    {"GlobalContrast", Form::real, &B::value, 0, -R::contrastLimit, R::contrastLimit},
    {"GlobalContrastExpand", Form::flag, &B::collapsed, 1, 0, 1},
    {"GlobalContrastActive", Form::text, &B::tab},
    {"GlobalContrastFrequencyCurve", Form::points, &B::curve},
    {"GlobalContrastFrequencyCurvePL", Form::choice, &B::curveLinkage, 1, 0, R::splineKinds - 1},
};
const Field<B> localContrastFields[] = {
    {"LocalContrast", Form::real, &B::value, 0, -R::contrastLimit, R::contrastLimit},
    {"LocalContrastExpand", Form::flag, &B::collapsed, 1, 0, 1},
    {"LocalContrastActive", Form::text, &B::tab},
    {"LocalContrastFrequencyCurve", Form::points, &B::curve},
    {"LocalContrastFrequencyCurvePL", Form::choice, &B::curveLinkage, 1, 0, R::splineKinds - 1},
};
// Smoothing has no "Active" tab key, and its default of 10 is the top of its 1 .. 10 range.
const Field<B> smoothingFields[] = {
    {"Smoothing", Form::real, &B::value, 10, R::smoothingLow, R::smoothingHigh},
    {"SmoothingExpand", Form::flag, &B::collapsed, 1, 0, 1},
    {"SmoothingCurve", Form::points, &B::curve},
    {"SmoothingCurvePL", Form::choice, &B::curveLinkage, 1, 0, R::splineKinds - 1},
};
const Field<CompressorToneRecord> colorContrastFields[] = {
    {"ColorContrast", Form::real, &CompressorToneRecord::colorContrast,
     panelDefaults::colorContrast, 0, R::colorContrastHigh},
};

const Field<ToneMappingRecord> toneMappingFields[] = {
    {"Active", Form::text, &ToneMappingRecord::active},
};

// Both arrays are indexed by the value of OperatorKind, so their order must stay identity,
// simplex, receptor, compressor; the loops below count to 4.
const char* const operatorNames[] = {"Identity", "Simplex", "Receptor", "Compressor"};
constexpr std::optional<OperatorRecord> ToneMappingRecord::*operatorMembers[] = {
    &ToneMappingRecord::identity, &ToneMappingRecord::simplex, &ToneMappingRecord::receptor,
    &ToneMappingRecord::compressor};

}  // namespace

// Members the object lacks stay absent rather than taking the table's defaults.
PostProcessingRecord readPostProcessing(const json::Object& object) {
  PostProcessingRecord record;
  records::readFields(postProcessingFields, object, record);
  return record;
}

void writePostProcessing(const PostProcessingRecord& record, json::Object& object) {
  records::writeFields(postProcessingFields, record, object);
}

ReceptorRecord readReceptor(const json::Object& toneMapping) {
  ReceptorRecord record;
  records::readFields(receptorFields, toneMapping, record);
  return record;
}

void writeReceptor(const ReceptorRecord& record, json::Object& toneMapping) {
  records::writeFields(receptorFields, record, toneMapping);
}

CompressorToneRecord readCompressorTone(const json::Object& toneMapping) {
  CompressorToneRecord record;
  records::readFields(globalContrastFields, toneMapping, record.globalContrast);
  records::readFields(localContrastFields, toneMapping, record.localContrast);
  records::readFields(colorContrastFields, toneMapping, record);
  records::readFields(smoothingFields, toneMapping, record.smoothing);
  return record;
}

// Appends in the stored order: global contrast, local contrast, color contrast, smoothing.
void writeCompressorTone(const CompressorToneRecord& record, json::Object& toneMapping) {
  records::writeFields(globalContrastFields, record.globalContrast, toneMapping);
  records::writeFields(localContrastFields, record.localContrast, toneMapping);
  records::writeFields(colorContrastFields, record, toneMapping);
  records::writeFields(smoothingFields, record.smoothing, toneMapping);
}

// kind decides which parameter record is read. Identity and Simplex read only "PostProcessing",
// ignoring any "ToneMapping" object. A part whose object is missing stays nullopt.
OperatorRecord readOperator(const json::Object& section, OperatorKind kind) {
  OperatorRecord record;
  if (const json::Object* t = records::memberObject(section, "ToneMapping")) {
    if (kind == OperatorKind::receptor) record.receptor = readReceptor(*t);
    else if (kind == OperatorKind::compressor) record.compressor = readCompressorTone(*t);
  }
  if (const json::Object* p = records::memberObject(section, "PostProcessing"))
    record.postProcessing = readPostProcessing(*p);
  return record;
}

// Each present part writes its own object; an absent part writes nothing.
void writeOperator(const OperatorRecord& record, json::Object& section) {
  if (record.receptor) writeReceptor(*record.receptor, addObject(section, "ToneMapping"));
  if (record.compressor) writeCompressorTone(*record.compressor, addObject(section, "ToneMapping"));
  if (record.postProcessing)
    writePostProcessing(*record.postProcessing, addObject(section, "PostProcessing"));
}

// An operator key whose value is not an object leaves that operator absent; OperatorKind(op)
// relies on the array order above.
ToneMappingRecord readToneMapping(const json::Object& section) {
  ToneMappingRecord record;
  records::readFields(toneMappingFields, section, record);
  for (int op = 0; op < 4; ++op)
    if (const json::Object* s = records::memberObject(section, operatorNames[op]))
      record.*operatorMembers[op] = readOperator(*s, OperatorKind(op));
  return record;
}

// "Active" comes first, then the present operators' sections in the order of operatorNames.
void writeToneMapping(const ToneMappingRecord& record, json::Object& section) {
  records::writeFields(toneMappingFields, record, section);
  for (int op = 0; op < 4; ++op)
    if (const std::optional<OperatorRecord>& r = record.*operatorMembers[op])
      writeOperator(*r, addObject(section, operatorNames[op]));
}

// Numbers and switches hold the fallbacks; for example, dynamicRange is 8, curveLinkage 1 and
// curveCollapsed false. The curve stays absent.
PostProcessingRecord defaultPostProcessing() { return records::defaults(postProcessingFields); }

// Each block takes its own table's defaults, so the tab texts and curves stay absent.
CompressorToneRecord defaultCompressorTone() {
  CompressorToneRecord record;
  record.globalContrast = records::defaults(globalContrastFields);
  record.localContrast = records::defaults(localContrastFields);
  record.smoothing = records::defaults(smoothingFields);
  record.colorContrast = records::defaults(colorContrastFields).colorContrast;
  return record;
}

}  // namespace orx
