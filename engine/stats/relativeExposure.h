// Relative exposure of every image of a series per colour channel, estimated from the images'
// EV counts ("Auto") or from their Exif light values and colour balances ("Exif"). Plain rows
// in and out, so the panels copy their widgets in and the results back on the GUI thread.
#pragma once
#include <cfloat>
#include <cstddef>
#include <vector>

#include "base/workReport.h"
#include "engine/stats/evCounts.h"

// Rows are given in series order, darkest image first. `reference` is the index of the row
// the Auto matching starts from (an index past the rows means the first). `margin` (EV) is
// kept below every channel maximum. After an estimation the first row's relativeEv[c] is its
// image maximum of c minus the margin, and every other row lies lower by its exposure step
// to the first. An empty list changes nothing. Channels are 0 red, 1 green, 2 blue; every
// value is log2 (EV). Each estimation reports 3 units, one per channel.
namespace orx {

struct ExposureEstimateRow {
  // The row's image: per channel its counts, the rule that finds a value's cell in them
  // (an axis moved by the histogram refresh keeps its cell width), and its maximum.
  EvCounts counts[3];
  EvCellLookup cellRule[3];
  float maximum[3] = {0, 0, 0};
  float lightValue = FLT_MAX;  // FLT_MAX: unknown
  float redBalance = 1.0f, blueBalance = 1.0f;
  int currentChannel = 1;  // the channel whose separation limit the user sets

  // Read and written: the exposure values, the separation limits (never above
  // channelMaximum) and the upper ends of the row's values on the first row's scale.
  double relativeEv[3] = {0, 0, 0};
  double channelLimit[3] = {0, 0, 0};
  double channelMaximum[3] = {0, 0, 0};
};

// Pairs neighbouring rows where both counts hold the same pixel count below the separation
// limit. Writes relativeEv, channelMaximum and the limits.
void estimateExposureAuto(std::vector<ExposureEstimateRow>& rows, std::size_t reference,
                          double margin, WorkReport& report);
// From the light values (a larger value means less exposure) and, for red and blue, the
// colour balances; a balance that is not positive counts as 1. Writes what the Auto
// estimation writes. Needs a known light value on every row.
void estimateExposureExif(std::vector<ExposureEstimateRow>& rows, std::size_t reference,
                          double margin, WorkReport& report);

}  // namespace orx
