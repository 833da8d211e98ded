#include "views/DisplayLut.h"

#include <cmath>

#include "base/displayLevels.h"

namespace {

// Centre of cell i, the underflow and overflow cells included: -16 EV for cell 0.
double cellExposure(int i) { return Orx_Histogram::evLower + (i - 0.5) / 128.0; }

}  // namespace

DisplayLut::DisplayLut() : table(Orx_Histogram::evHistogram()) { rebuild(); }

void DisplayLut::rebuild() {
  double* cells = table.GetArray();
  const int count = table.GetNcells();
  const orx::DisplayLevels levels{blackLevel, whiteLevel};
  for (int i = 0; i < count; ++i) cells[i] = orx::displayLevel(std::exp2(cellExposure(i)), levels);
}

void DisplayLut::toRgb8(const float rgb[3], unsigned char out[3]) const {
  const double* cells = table.GetArray();
  cmsUInt16Number levels[3];
  for (int c = 0; c < 3; ++c) levels[c] = cmsUInt16Number(cells[table.FindBin(rgb[c])]);
  if (transform) {
    cmsUInt16Number shown[3];
    cmsDoTransform(transform, levels, shown, 1);
    for (int c = 0; c < 3; ++c) out[c] = (unsigned char)(shown[c] >> 8);
  } else {
    for (int c = 0; c < 3; ++c) out[c] = (unsigned char)(levels[c] >> 8);
  }
}
