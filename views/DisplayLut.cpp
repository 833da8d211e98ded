#include "views/DisplayLut.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

#include "base/displayLevels.h"

namespace {

// Centre of cell i, the underflow and overflow cells included: -16 EV for cell 0.
double cellExposure(int i) { return Orx_Histogram::evLower + (i - 0.5) / 128.0; }

std::shared_ptr<const Orx_Histogram> makeTable(double blackLevel, double whiteLevel) {
  auto table = std::make_shared<Orx_Histogram>(Orx_Histogram::evHistogram());
  double* cells = table->GetArray();
  const int count = table->GetNcells();
  const orx::DisplayLevels levels{blackLevel, whiteLevel};
  for (int i = 0; i < count; ++i) cells[i] = orx::displayLevel(std::exp2(cellExposure(i)), levels);
  return table;
}

// The tables in use by their levels; a table goes with its last lookup, and the names of
// tables gone are dropped whenever the map has doubled.
std::shared_ptr<const Orx_Histogram> sharedTable(double blackLevel, double whiteLevel) {
  if (std::isnan(blackLevel) || std::isnan(whiteLevel)) return makeTable(blackLevel, whiteLevel);
  static std::mutex lock;
  static std::map<std::pair<double, double>, std::weak_ptr<const Orx_Histogram>> tables;
  static std::size_t pruneAt = 64;
  const std::lock_guard<std::mutex> guard(lock);
  const std::pair<double, double> key{blackLevel, whiteLevel};
  if (std::shared_ptr<const Orx_Histogram> held = tables[key].lock()) return held;
  std::shared_ptr<const Orx_Histogram> made = makeTable(blackLevel, whiteLevel);
  tables[key] = made;
  if (tables.size() >= pruneAt) {
    for (auto t = tables.begin(); t != tables.end();)
      t = t->second.expired() ? tables.erase(t) : std::next(t);
    pruneAt = 2 * std::max<std::size_t>(tables.size(), 32);
  }
  return made;
}

}  // namespace

DisplayLut::DisplayLut() {
  // Every lookup starts at these levels, and most leave them at once: their table stays.
  static const std::shared_ptr<const Orx_Histogram> initial = sharedTable(blackLevel, whiteLevel);
  table.cells_ = initial;
}

void DisplayLut::rebuild() { table.cells_ = sharedTable(blackLevel, whiteLevel); }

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
