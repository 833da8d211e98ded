/*
 * Turns an image file into a small log2 RGB float image. importThumbnailImage opens the decoder
 * and picks the sample type. readScaledBands streams the scan lines, reducing each to the target's
 * width in an image as tall as the source, then reduces its columns to the target's height.
 * normaliseToLog2 then shifts the log2 values so the brightest finite green lands at log2(65535).
 */
#include "image/export/thumbnailImport.h"

#include "image/codecs/ImageImportInfo.h"
#include "image/codecs/imageCodecs.h"
#include "image/model/pixelEncoding.h"
#include "image/codecs/sampleTypes.h"

#include <vigra/error.hxx>
#include <vigra/resizeimage.hxx>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Brings the image's largest green value to log2(65535), all other values in proportion.
void normaliseToLog2(vigra::FRGBImage& image) {
  // Starts at minus infinity and skips non-finite greens, so an infinite or NaN green never sets
  // the scale; with no positive green the fallback below makes the shift 0.
  float largestGreen = -std::numeric_limits<float>::infinity();
  for (const vigra::RGBValue<float>& p : image)
    if (p.green() > largestGreen && std::isfinite(p.green())) largestGreen = p.green();
  const float logLargest =
      largestGreen > 0.0f ? std::log(largestGreen) / orx::ln2 : std::log(orx::sixteenBitMaximum) / orx::ln2;
  // Worked: a largest green of 1024 gives logLargest 10 and a shift of about 6.0, so a sample of
  // 256 becomes about 14.0 and that green about 16.0.
  const double shift = std::log(double(orx::sixteenBitMaximum)) / double(orx::ln2) - double(logLargest);
  for (vigra::RGBValue<float>& p : image)
    for (int c = 0; c < 3; ++c)
      p[c] = p[c] > 0.0f ? float(double(std::log(p[c]) / orx::ln2) + shift)
                         : -std::numeric_limits<float>::infinity();
}

}  // namespace

void orx::importThumbnailImage(const ImageImportInfo& info, vigra::FRGBImage& target) {
  // Checked before the file is opened, so a too-small target fails without creating a decoder.
  vigra_precondition(target.width() > 1 && target.height() > 1,
                     "importThumbnailImage(): the target must have at least 2 x 2 pixels.");
  const std::unique_ptr<vigra::Decoder> decoder = orx::decoder(info);
  const bool known = dispatchSampleType(decoder->getPixelType(), [&](auto sample) {
    readScaledBands<typename decltype(sample)::type>(*decoder, target);
  });
  // The flag from dispatchSampleType turns an unmatched pixel type into vigra's precondition
  // error; close is reached only after a completed read.
  vigra_precondition(known, "invalid pixeltype");
  decoder->close();
}

template <class T>
void orx::readScaledBands(vigra::Decoder& decoder, vigra::FRGBImage& target) {
  const int width = int(decoder.getWidth());
  const int height = int(decoder.getHeight());
  vigra_precondition(target.width() > 1 && target.height() > 1 && height > 1,
                     "importThumbnailImage(): the reduction needs a target of at least 2 x 2 "
                     "pixels and a source of at least 2 rows.");
  const unsigned offset = decoder.getOffset();
  const unsigned bands[3] = {0, decoder.getNumBands() >= 3 ? 1u : 0u,
                             decoder.getNumBands() >= 3 ? 2u : 0u};
  std::vector<vigra::RGBValue<float>> row(std::size_t(width), vigra::RGBValue<float>(0.0f));
  // Target width by full source height, so besides this image only one source row is held at a
  // time.
  vigra::FRGBImage reduced(target.width(), height);
  for (int y = 0; y < height; ++y) {
    decoder.nextScanline();
    for (int b = 0; b < 3; ++b) {
      const T* sample = static_cast<const T*>(decoder.currentScanlineOfBand(bands[b]));
      for (int x = 0; x < width; ++x, sample += offset) row[x][b] = float(*sample);
    }
    vigra::resizeLineNoInterpolation(row.begin(), row.end(), reduced.accessor(),
                                     reduced.rowBegin(y), reduced.rowEnd(y), reduced.accessor());
  }
  vigra::resizeImageNoInterpolation(vigra::srcImageRange(reduced), vigra::destImageRange(target));
  normaliseToLog2(target);
}

// Instantiations for the eight sample types, as the template's body exists only here.
#define ORX_READ_SCALED_BANDS(T) \
  template void orx::readScaledBands<T>(vigra::Decoder&, vigra::FRGBImage&);

ORX_READ_SCALED_BANDS(std::uint8_t)
ORX_READ_SCALED_BANDS(std::int16_t)
ORX_READ_SCALED_BANDS(std::uint16_t)
ORX_READ_SCALED_BANDS(std::int32_t)
ORX_READ_SCALED_BANDS(std::uint32_t)
ORX_READ_SCALED_BANDS(half)
ORX_READ_SCALED_BANDS(float)
ORX_READ_SCALED_BANDS(double)
#undef ORX_READ_SCALED_BANDS
