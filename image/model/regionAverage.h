// Mean colour of a walk over a displayed image, for the white-balance picker, which samples a
// small square of what the user sees on a preview level.
#pragma once
#include "image/model/OrientedImageView.h"

#include <vigra/rgbvalue.hxx>

namespace orx {

// Arithmetic mean of each channel over every pixel that `range` visits, taken on the values as
// stored (log2 on the preview levels, so the mean lies in the log2 domain). Sums are single
// precision and added in display order; an empty range gives 0.
vigra::RGBValue<float> averageRgb(const OrientedImageRange<vigra::RGBValue<float>>& range);

}  // namespace orx
