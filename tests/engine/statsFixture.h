// Pictures for the statistics and alignment tests: log2 RGB halves in a buffer of their own,
// seen as plain rows.
#pragma once
#include <Imath/half.h>

#include <vector>

#include "pyramid/RgbHalfRows.h"

namespace orx::test {

struct HalfPicture {
  int width = 0, height = 0;
  std::vector<half> pixels;
  RgbHalfRows rows() {
    return {pixels.data(), std::ptrdiff_t(3 * width), width, height};
  }
};

// Every channel of pixel (x, y) reproducible in [-8, -2] EV, channels apart by 0.75 EV.
HalfPicture noisyPicture(int width, int height, unsigned seed);
// Every n-th pixel of every n-th row of `picture`.
HalfPicture subsampled(const HalfPicture& picture, int n);

}  // namespace orx::test
