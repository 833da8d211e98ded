/*
 * Walks the range row by row, moving a copy of the row start along x, sums every pixel in float,
 * and divides each channel sum by the count in double.
 */
#include "image/model/regionAverage.h"

vigra::RGBValue<float> orx::averageRgb(const OrientedImageRange<vigra::RGBValue<float>>& range) {
  vigra::RGBValue<float> sum(0.0f);
  long count = 0;
  const int width = range.width();
  const int height = range.height();
  OrientedImageIterator<vigra::RGBValue<float>> rowStart = range.begin();
  for (int y = 0; y < height; ++y, rowStart.y->increment()) {
    OrientedImageIterator<vigra::RGBValue<float>> it = rowStart;
    for (int x = 0; x < width; ++x, it.x->increment()) {
      sum += *it;
      ++count;
    }
  }
  // A zero width or height leaves the count at 0, and this return avoids dividing by it.
  if (count == 0) return vigra::RGBValue<float>(0.0f);
  return vigra::RGBValue<float>(float(double(sum.red()) / count), float(double(sum.green()) / count),
                                float(double(sum.blue()) / count));
}
