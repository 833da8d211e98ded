// The response tables of the input device: what linear light each 16-bit sample value
// stands for, per channel. The image loaders read samples through them; they are filled
// from the input profile's tone curves, as the identity, or from a ".trc" file, and the
// device's exposure range is read from the green one.
#pragma once
#include "image/colour/colourHandles.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace orx {

// Three tables of `entries` floats (red, green, blue); entry i is the linear response,
// on the 0..65535 scale, of the 16-bit sample value i. The tables are allocated by the
// constructor and never move, so loaders may keep their addresses while the owner lives.
class ResponseTables {
 public:
  static constexpr std::size_t entries = 65536;

  ResponseTables();  // every entry 0

  float* operator[](int channel) { return tables_[std::size_t(channel)].data(); }
  const float* operator[](int channel) const { return tables_[std::size_t(channel)].data(); }

 private:
  std::array<std::vector<float>, 3> tables_;
};

// Red, green and blue tone curves.
using ToneCurves = std::array<ToneCurve, 3>;

// Exposure range of the input device, in EV (log2 of the response on the 0..65535 scale).
struct ExposureRange {
  double minimum = 0.0;
  double maximum = 0.0;
};

// Copies of the profile's tone curves ('rTRC', 'gTRC', 'bTRC'); a missing one stays null.
ToneCurves transformInputCurves(cmsHPROFILE inputProfile);

// Entry i of each table = its curve evaluated at the 16-bit value i by Little CMS's 16-bit
// interpolation, so the tables hold the profile's tone response in whole 16-bit steps.
// A null curve leaves its table unchanged.
void setProfileResponse(ResponseTables& tables, const ToneCurves& curves);

// Entry i = i in every table: the samples are linear already.
void setLinearResponse(ResponseTables& tables);

// Fills all three tables with the curve of the response-curve file `path` (trcFormat.h)
// and sets their entry 0 to 0. Returns false and leaves the tables unchanged when the
// file cannot be used (of the wrong length, holding a value that is not a number from 0
// to 1 of full scale, or responses that do not rise over the sample values): `warning` then
// tells the user why, except for a file that cannot be opened (a listed file that has
// gone), which is skipped silently with `warning` empty.
bool readTrcFile(const std::string& path, ResponseTables& tables, std::string& warning);

// The exposure range from the green table: log2 of its entries at the minimum and maximum
// response levels (fractions of full scale, 0 to 1). A table value of 0 counts as
// 1/65535, so neither end is ever minus infinity. Levels outside 0 to 1 count as the nearer
// end, a level that is not a number as 0.
ExposureRange exposureRange(const float* green, double minResponse, double maxResponse);

}  // namespace orx
