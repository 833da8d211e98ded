// What the save-pass benchmarks share: a timer, the 6000 x 4000 source images and the
// settings of the Average save pass over them.
#pragma once
#include "engine/RenderSettings.h"
#include "engine/tonemap/mappingHistogram.h"
#include "pyramid/previewPyramid.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace orx::bench {

using HalfPyramid = std::vector<PyramidPreviewImage<HalfRgb>>;

inline double seconds(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// An image pyramid as the loaders place it, its base window filled with varied log2 values,
// `exposure` EV darker than exposure 0.
inline HalfPyramid sourceImage(vigra::Diff2D size, int exposure) {
  HalfPyramid pyramid(1 + pyramidLevelCount(size));
  configurePreviewPyramid(pyramid, size, size, vigra::Diff2D(0, 0), size, true);
  PyramidPreviewImage<HalfRgb>& base = pyramid.back();
#pragma omp parallel for schedule(static)
  for (int y = 0; y < size.y; ++y) {
    HalfRgb* row = &*base.locate(0, y);
    for (int x = 0; x < size.x; ++x)
      row[x] = HalfRgb(half(float((x * 7 + y * 3) % 61) * 0.2f - 8.0f - exposure),
                       half(float((x + y * 11) % 37) * 0.3f - 7.0f - exposure),
                       half(float((x ^ y) % 23) * 0.5f - 6.0f - exposure));
  }
  return pyramid;
}

// The Average save pass over `sources`, taken as exposures 2 EV apart, brightest first:
// bell-shaped weights, Receptor, a white-balance shift.
inline RenderSettings saveSettings(const std::vector<HalfPyramid>& sources) {
  RenderSettings s;
  SceneState& state = s.scene;
  state.evHigh2 = 8.0f;
  state.evLow2 = -14.0f;
  state.logMean = -2.0;
  state.logMax = 8.0;
  const int last = int(sources.size()) - 1;
  for (int k = 0; k <= last; ++k) {
    s.tripod.push_back({&sources[std::size_t(k)], 0, 0});
    s.shownRows.push_back(k);
    ExposeRow row;
    row.image = k;
    row.relativeEv = 2.0 * (last - k);
    auto weights = std::make_shared<CellTable>(4095, -double(evLimit), double(evLimit));
    for (std::size_t i = 0; i < weights->cells.size(); ++i) {
      const double d = (double(i) - 2048.0) / 512.0;
      weights->cells[i] = std::max(0.01, 1.0 - d * d);
    }
    row.weights = weights;
    s.average.rows.push_back(row);
  }
  s.toneOperator = receptorOperator;
  const double S = double(state.evHigh2) - double(state.evLow2);
  s.mapping.tables.mappedMin = -6.0;
  s.mapping.tables.mappedMax = 0.5;
  s.mapping.tables.mappingCurveTable = mappingCurveTable(S, -0.4 * S);
  s.mapping.toneLut = mappingCurveTable(S, -0.5 * S);
  s.whiteBalance = {0.1, -0.2};
  return s;
}

}  // namespace orx::bench
