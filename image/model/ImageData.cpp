/*
 * Holds an image's pyramid levels, gives the loaders the base window as interleaved half rows, and
 * records the extreme pixels once the channel ranges are known.
 */
#include "image/model/ImageData.h"

#include "pyramid/previewPyramid.h"

std::vector<Orx_Histogram>& EvHistograms::made() const {
  // The three histograms are built only on the first call to made(), once even when several
  // threads call it.
  std::call_once(once_, [this] {
    channels_ = std::make_unique<std::vector<Orx_Histogram>>(3, Orx_Histogram::evHistogram());
  });
  return *channels_;
}

// levels(1) gives a 0 x 0 image one level with nothing allocated; a positive size configures and
// zeroes it.
ImageData::ImageData(int width, int height, bool wrap) : levels(1), wrap(wrap) {
  if (width > 0 && height > 0) {
    const vigra::Diff2D size(width, height);
    orx::configurePreviewPyramid(levels, size, size, vigra::Diff2D(0, 0), size, wrap);
    clear();
  }
}

ImageData::~ImageData() = default;

void ImageData::placeFullPyramid(int width, int height) {
  const vigra::Diff2D size(width, height);
  levels.clear();
  levels.resize(std::size_t(orx::pyramidLevelCount(size)) + 1);
  orx::configurePreviewPyramid(levels, size, size, vigra::Diff2D(0, 0), size, true);
}

orx::RgbHalfRows ImageData::baseWindow() {
  const auto base = orx::findBaseLevel(levels);
  // An image with no base level or an unallocated one yields empty rows.
  if (base == levels.end() || base->data() == nullptr) return {};
  orx::RgbHalfRows rows;
  rows.origin = &(*base)(-base->borderLo.x, -base->borderLo.y)[0];
  // stride() counts pixels; each pixel holds three halves.
  rows.rowStride = std::ptrdiff_t(base->stride()) * 3;
  rows.width = base->window.x;
  rows.height = base->window.y;
  return rows;
}

void ImageData::clear() {
  orx::fillPyramid(levels, orx::HalfRgb(half(0.0f), half(0.0f), half(0.0f)));
}

void ImageData::limitDynamicRange() {
  // This reads minimum and maximum, so each loader sets them first, then it stores where the
  // darkest and brightest pixels are.
  const orx::ExtremePixels found = orx::limitDynamicRange(baseWindow(), minimum, maximum);
  darkestValue = found.darkestValue;
  darkestX = found.darkestX;
  darkestY = found.darkestY;
  brightestValue = found.brightestValue;
  brightestX = found.brightestX;
  brightestY = found.brightestY;
}
