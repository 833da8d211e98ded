/*
 * Builds test pictures of interleaved RGB halves. noisyPicture fills a picture from a seeded
 * generator, so the same seed always gives the same pixels. subsampled keeps every n-th pixel of
 * every n-th row, so repeated calls give the coarser levels of one picture.
 */
#include "tests/engine/statsFixture.h"

#include <random>

namespace orx::test {

HalfPicture noisyPicture(int width, int height, unsigned seed) {
  HalfPicture picture{width, height, std::vector<half>(std::size_t(3 * width * height))};
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(-8.0f, -3.5f);
  for (std::size_t i = 0; i < picture.pixels.size(); i += 3) {
    // Each pixel draws one value v in [-8, -3.5), and channel c gets v + 0.75 c, so blue ends
    // below -2. For example, v = -5 gives -5, -4.25 and -3.5.
    const float v = value(random);
    for (int c = 0; c < 3; ++c) picture.pixels[i + std::size_t(c)] = half(v + 0.75f * c);
  }
  return picture;
}

HalfPicture subsampled(const HalfPicture& picture, int n) {
  HalfPicture out;
  // Rounding up counts the partial last block, as the loops below do: width 5 with n 2 gives 3
  // columns, x = 0, 2 and 4.
  out.width = (picture.width + n - 1) / n;
  out.height = (picture.height + n - 1) / n;
  for (int y = 0; y < picture.height; y += n)
    for (int x = 0; x < picture.width; x += n)
      for (int c = 0; c < 3; ++c)
        out.pixels.push_back(picture.pixels[std::size_t(3 * (y * picture.width + x) + c)]);
  return out;
}

}  // namespace orx::test
