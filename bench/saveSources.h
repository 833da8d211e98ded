// What the save-pass benchmarks share: a timer and the 6000 x 4000 source images.
#pragma once
#include "pyramid/previewPyramid.h"

#include <chrono>
#include <functional>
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

}  // namespace orx::bench
