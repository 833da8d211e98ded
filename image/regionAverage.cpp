/*
 * Averages the RGB pixels of an oriented image range by walking it row by row with the range's own
 * iterators.
 */
#include "regionAverage.h"

vigra::RGBValue<float> orx::averageRgb(const OrientedImageRange<vigra::RGBValue<float>>& range) {
  vigra::RGBValue<float> sum(0.0f);
  long count = 0;
  OrientedImageIterator<vigra::RGBValue<float>> rowStart = range.begin();
  const OrientedImageIterator<vigra::RGBValue<float>>& end = range.end();
  // Rows are taken while the end's y still lies ahead of the row start; the inner loop does the
  // same along x.
  for (; end.y->difference(*rowStart.y) > 0; rowStart.y->increment()) {
    OrientedImageIterator<vigra::RGBValue<float>> it = rowStart;
    for (; end.x->difference(*it.x) > 0; it.x->increment()) {
      sum += *it;
      ++count;
    }
  }
  // An empty range gives black rather than a division by zero.
  if (count == 0) return vigra::RGBValue<float>(0.0f);
  return vigra::RGBValue<float>(float(double(sum.red()) / count), float(double(sum.green()) / count),
                                float(double(sum.blue()) / count));
}
