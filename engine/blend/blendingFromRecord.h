// The blending part of the render settings from a project's stored records and its opened
// images alone, without the panels: what the exposer's Average, Separation and Creative
// panels hold after the editor opened the project (rows built, exposures estimated, the
// records applied) and copy into a render snapshot. No GUI.
#pragma once
#include <cfloat>
#include <string>
#include <vector>

#include "engine/RenderSettings.h"
#include "engine/records/blendingRecords.h"
#include "engine/stats/evCounts.h"

namespace orx {

// One opened image as the blending panels read it: its file, per channel its EV counts with
// the rule that finds a value's cell in them, its value range and its Exif exposure.
struct BlendingImage {
  std::string path;
  EvCounts counts[3];
  EvCellLookup cellRule[3];
  float minimum[3] = {0, 0, 0};
  float maximum[3] = {0, 0, 0};
  float lightValue = FLT_MAX;  // FLT_MAX: unknown
  float redBalance = 1.0f, blueBalance = 1.0f;
  // The brightest channel of its darkest and of its brightest pixel, and where they lie.
  float darkestValue = evLimit, brightestValue = -evLimit;
  int darkestX = 0, darkestY = 0, brightestX = 0, brightestY = 0;
};

// The merged image's value range on the first row's exposure scale.
struct MergedValueRange {
  float evLow = 0, evHigh = 0;    // lowest and highest channel value
  float evLow2 = 0, evHigh2 = 0;  // darkest and brightest pixel's value
  int darkestX = 0, darkestY = 0, brightestX = 0, brightestY = 0;
};
// From the first and last included row's image (darkest first; null: no rows, the whole EV
// range) and `step`, the first row's green relative EV minus the last's: evHigh and evLow
// from the channel extremes of the two images, evHigh2 and evLow2 and their pixels from
// their brightest and darkest pixel, each low end kept within imageRangeLimit of its high end.
MergedValueRange mergedValueRange(const BlendingImage* top, const BlendingImage* bottom,
                                  float step);
// The range into the render state's merged-range fields.
void publishValueRange(const MergedValueRange& range, SceneState& state);

// The values the panels take from the parameter set rather than the project: the input
// device's response range (log2), whether its samples are integers, and whether its input
// offers Separation's Exif exposure (camera raw).
struct BlendingInputs {
  double minResponse = 0.0;
  double maxResponse = 0.0;
  bool integerInput = false;
  bool separationExif = false;
};

struct BlendingChoice {
  int blendMode = blendAverageMode;
  std::vector<int> shownRows;  // the shown panel's rows, by identity, in list order
  AverageSettings average;
  CreativeSettings creative;
  SeparationSettings separation;
  WhiteBalance whiteBalance;
  int minimumPreviewLevels = pyramidOneLevel;  // the preview pyramid mode the shown panel asks
  MergedValueRange range;  // of the shown panel's included rows
};

// What orders an image among the panels' rows: its light value (FLT_MAX: unknown), the mean
// of its green counts and its file.
struct ImageOrderKey {
  float lightValue = FLT_MAX;
  double greenMean = 0.0;
  std::string path;
};
// The order in which the panels list images: darkest first (see modules/imageOrder.h);
// indices into `keys`.
std::vector<int> darkestFirstOrder(const std::vector<ImageOrderKey>& keys);

// `images` are the project's opened images in its order (a row's identity is its position
// here); the panels list them darkest first. A record member that is absent leaves the value
// a freshly started editor's panel shows after the images opened.
BlendingChoice blendingFromRecord(const ExposerRecord& exposer, const WhiteBalanceRecord* balance,
                                  const std::vector<BlendingImage>& images,
                                  const BlendingInputs& inputs);

}  // namespace orx
