// The stored settings of the tone-mapping module as plain records (see recordTable.h): the
// post-processing controls with the tone curve that every operator panel has, Receptor's and
// the Compressor's own parameters, and the module's section with the active operator. The
// Compressor's state files and undo states hold its record alone. No GUI.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace orx {

// "PostProcessing". Black and White Point are bounded on one side only: the other end is
// the measured input range, which a project may be opened before.
struct PostProcessingRecord {
  std::optional<double> exposure;      // EV
  std::optional<double> dynamicRange;  // EV
  std::optional<double> blackPoint, whitePoint;
  std::optional<double> brightness, contrast;
  std::optional<bool> curveCollapsed;       // "CurveExpand": 1 while the curve is folded away
  std::optional<std::vector<double>> curve; // "Curve", normalised to the reference range
  std::optional<int> curveLinkage;          // "CurvePL": 0 linear, 1 cubic, 2 quadratic, 3 quintic
  std::optional<int> axisScaling;           // "CurveLAS": 0 linear, 1 logarithmic
  std::optional<double> saturation;
};

// Receptor's "ToneMapping".
struct ReceptorRecord {
  std::optional<double> compression, brightness;
};

// One of the Compressor's parameter blocks: the slider, collapsed (slider mode) or expanded
// (curve mode), the shown tab and the curve over the bands with its spline kind.
struct CompressorBlockRecord {
  std::optional<double> value;
  std::optional<bool> collapsed;     // "<Block>Expand"
  std::optional<std::string> tab;    // "<Block>Active": "Frequency"
  std::optional<std::vector<double>> curve;
  std::optional<int> curveLinkage;
};

// The Compressor's "ToneMapping".
struct CompressorToneRecord {
  CompressorBlockRecord globalContrast, localContrast, smoothing;
  std::optional<double> colorContrast;
};

// An operator's section: its own parameters, where it has them, and its post-processing.
struct OperatorRecord {
  std::optional<ReceptorRecord> receptor;
  std::optional<CompressorToneRecord> compressor;
  std::optional<PostProcessingRecord> postProcessing;
};

// "ORXCompressor": the active operator by name and a section per operator.
struct ToneMappingRecord {
  std::optional<std::string> active;
  std::optional<OperatorRecord> identity, simplex, receptor, compressor;
};

// The ranges stored values are brought into; spline kinds and axis scalings outside theirs
// are refused.
struct ToneMappingRanges {
  static constexpr double exposureLow = -8, exposureHigh = 16;
  static constexpr double dynamicRangeLow = 4, dynamicRangeHigh = 16;
  static constexpr double pointLimit = 5;  // Black Point from -5, White Point up to 5
  static constexpr double toneLimit = 5;   // Brightness and Contrast, -5 .. 5
  static constexpr double saturationHigh = 2;
  static constexpr double receptorHigh = 10;   // Compression and Brightness, 0 .. 10
  static constexpr double contrastLimit = 5;   // global and local Contrast, -5 .. 5
  static constexpr double smoothingLow = 1, smoothingHigh = 10;
  static constexpr double colorContrastHigh = 10;
  static constexpr int splineKinds = 4;
};

PostProcessingRecord readPostProcessing(const json::Object& object);
void writePostProcessing(const PostProcessingRecord& record, json::Object& object);
ReceptorRecord readReceptor(const json::Object& toneMapping);
void writeReceptor(const ReceptorRecord& record, json::Object& toneMapping);
CompressorToneRecord readCompressorTone(const json::Object& toneMapping);
void writeCompressorTone(const CompressorToneRecord& record, json::Object& toneMapping);

// The section of one operator, "Identity", "Simplex", "Receptor" or "Compressor":
// {"ToneMapping" (Receptor and Compressor), "PostProcessing"}.
enum class OperatorKind { identity, simplex, receptor, compressor };
OperatorRecord readOperator(const json::Object& section, OperatorKind kind);
void writeOperator(const OperatorRecord& record, json::Object& section);

ToneMappingRecord readToneMapping(const json::Object& section);
void writeToneMapping(const ToneMappingRecord& record, json::Object& section);

// Records holding the panels' defaults.
PostProcessingRecord defaultPostProcessing();
CompressorToneRecord defaultCompressorTone();

}  // namespace orx
