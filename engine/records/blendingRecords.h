// The stored settings of the alignment and HDR-creation modules and of the white balance, as
// plain records (see recordTable.h): the Tripod panel's rows, the Average, Separation,
// Creative and xDOF panels with their layers (one per image row), and the white-balance
// tool's offsets. Each section's JSON object is read into its record and written from it in
// the order the project files hold. No GUI.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "pyramid/previewPyramid.h"

namespace orx {

// One row of the Tripod panel: its image's shift in full-resolution pixels.
struct TripodLayerRecord {
  std::optional<bool> visibility;
  std::optional<double> horizontal, vertical;
};

// "ORXAligner": the shown mode ("Tripod" or "Handheld") and the Tripod rows, by position in
// the project's "Images"; a layer that is not an object is kept as a gap.
struct AlignerRecord {
  std::optional<std::string> active;
  std::optional<std::vector<std::optional<TripodLayerRecord>>> tripodLayers;
};

// One row of a blending panel; each mode stores the members it has.
struct BlendingLayerRecord {
  std::optional<bool> visibility;             // "Include"
  std::optional<bool> whiteBalanceReference;  // "WB Ref."
  std::optional<bool> anchor;                 // Separation: the moving-object anchor
  // Separation: "Intensity Separation" R, G, B, merged EV; present when the layer holds the
  // "Separation" object.
  bool hasLimits = false;
  std::optional<double> limits[3];
  std::optional<std::vector<double>> weightingCurve;  // a user-drawn weighting curve
  std::optional<std::string> path;                    // the row's image
};
using BlendingLayers = std::vector<std::optional<BlendingLayerRecord>>;

// "Average": "Auto" or "Exif" exposure, the preset weighting curves, Color+.
struct AverageRecord {
  std::optional<std::string> exposure;
  std::optional<int> presetCurve;
  std::optional<bool> colorPlus;
  std::optional<BlendingLayers> layers;
};

struct SeparationRecord {
  std::optional<std::string> exposure;
  std::optional<double> transitionRange;   // "ETR", EV
  std::optional<double> anchorOpacity;     // "AIT"
  std::optional<double> noiseSuppression;  // "AIP", whole
  std::optional<BlendingLayers> layers;
};

struct CreativeRecord {
  std::optional<int> presetCurve;
  std::optional<int> histogramScaling;  // 0 linear, 1 logarithmic
  std::optional<int> curveTab;          // 0 intensity, 1 saturation, 2 contrast
  std::optional<std::vector<double>> intensityCurve, saturationCurve, contrastCurve;
  std::optional<BlendingLayers> layers;
};

struct XdofRecord {
  std::optional<BlendingLayers> layers;
};

// "ORXExposer": the shown mode by name and one section per mode.
struct ExposerRecord {
  std::optional<std::string> active;
  std::optional<AverageRecord> average;
  std::optional<SeparationRecord> separation;
  std::optional<CreativeRecord> creative;
  std::optional<XdofRecord> xdof;
};

// "WhiteBalance": the red and blue offsets, log2 units.
struct WhiteBalanceRecord {
  std::optional<double> red, blue;
};

// The ranges stored values are brought into.
struct BlendingRanges {
  // Pixels: no image is wider; the shift stored on an image is bounded by its own size.
  static constexpr double shiftLimit = double(maxImageSide);
  static constexpr int presetCurves = 5;       // Constant, Triangle, Triangle 1 .. 3
  static constexpr double whiteBalanceLimit = 2;
};

AlignerRecord readAligner(const json::Object& section);
void writeAligner(const AlignerRecord& record, json::Object& section);
ExposerRecord readExposer(const json::Object& section);
void writeExposer(const ExposerRecord& record, json::Object& section);
WhiteBalanceRecord readWhiteBalance(const json::Object& section);
void writeWhiteBalance(const WhiteBalanceRecord& record, json::Object& section);

// A single layer (the objects a project keeps for images it could not open are written back
// as they were read).
BlendingLayerRecord readBlendingLayer(const json::Object& layer);
void writeBlendingLayer(const BlendingLayerRecord& record, json::Object& layer);

// Records holding the panels' defaults.
SeparationRecord defaultSeparation();
WhiteBalanceRecord defaultWhiteBalance();

}  // namespace orx
