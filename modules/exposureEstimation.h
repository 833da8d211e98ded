// Relative exposure of every image of a series per colour channel, estimated from the
// images' histograms ("Auto") or from their Exif light values and colour balances ("Exif")
// by the engine (engine/stats/relativeExposure.h) over copies of the rows, and the
// white-balance matching to a reference row. No pixel work: only row values and the
// images' statistics are read.
#pragma once
#include <vector>

#include "engine/blend/blendingFromRecord.h"
#include "image/model/Image.h"
#include "modules/ExposureRowData.h"

// Rows are given in series order, darkest image first (normally a panel's included rows
// from the top). A `preferred` row is the reference of the Auto matching; null, or a row not
// in the list, means the first. `margin` (EV) is kept below every channel maximum; the
// panels pass 0.1. After an estimation the first row's relativeEv[c] is its image maximum
// of c minus the margin, and every other row lies lower by its exposure step to the first.
// An empty list changes nothing.
namespace orx {

struct SceneState;
using ExposureRows = std::vector<ExposureRowData*>;

// An image's statistics and Exif exposure as the engine's blending reads them (its path
// left empty: the data does not know its file).
BlendingImage blendingImage(const ImageData& image);
// The same for a list, each named by its handle's file.
std::vector<BlendingImage> blendingImages(const std::vector<Image>& images);

// Pairs neighbouring rows where both histograms hold the same pixel count below the
// separation point. Writes relativeEv, channelMaximum and the separation limits.
void estimateExposureAuto(ExposureRows& rows, const ExposureRowData* preferred, double margin);
// From the light values (a larger value means less exposure) and, for red and blue, the
// colour balances; a balance that is not positive counts as 1. Writes what the Auto
// estimation writes. Needs a known light value on every row (hasLightValues).
void estimateExposureExif(ExposureRows& rows, const ExposureRowData* preferred, double margin);
// True when every row's image has a known light value; the Exif estimation is offered
// only then.
bool hasLightValues(const ExposureRows& rows);

// The per-cell matching curves of the Auto mode: each row's histogram matched against the
// series spliced on the first row's scale. Fewer than two rows leave the curves unchanged.
void buildMatchingCurves(ExposureRows& rows);
// channelOffset[c] = (relativeEv_0[c] - relativeEv_i[c]) - the same for the current channel.
void computeChannelOffsets(ExposureRows& rows);
// `rows` are all rows of a panel, included or not. Offsets are 0 without a reference row
// (the last one whose WB Ref. is on); else each row's colour balance (channel minus current
// channel) minus the reference's.
void matchWhiteBalance(ExposureRows& rows);
// Largest and smallest green relativeEv of the rows and their difference (returned too);
// all 0 without rows.
float exposureSpan(const ExposureRows& rows, float& maximum, float& minimum, float& span);
// Stores the merged value range of the included rows (darkest first; see
// orx::mergedValueRange) in the render state.
void publishValueRange(const ExposureRows& rows, SceneState& state);

}  // namespace orx
