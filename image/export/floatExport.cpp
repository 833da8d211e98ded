/*
 * Writes RGB images of log2 values to files along two paths. exportFloatImage opens the encoder,
 * settles the pixel type against the float source type and dispatches to writeFloatBands for the
 * settled sample type. That function copies each row, turns it into output values through the
 * colour transform and stores it band by band. exportLogImage accepts only HALF and sends the rows
 * through writeLogHalfBands with no exponent or transform. Both close the encoder only after every
 * row is written.
 */
#include "image/export/floatExport.h"

#include "image/colour/ColourTransformInfo.h"
#include "image/codecs/ImageExportInfo.h"
#include "toolkit/ProgressScope.h"
#include "image/export/exportRows.h"
#include "image/codecs/imageCodecs.h"
#include "image/codecs/pixelTypes.h"
#include "image/codecs/sampleTypes.h"

#include <vigra/error.hxx>

#include <algorithm>
#include <vector>

void orx::exportFloatImage(vigra::FRGBImage::const_traverser upperLeft,
                           vigra::FRGBImage::const_traverser lowerRight,
                           const ImageExportInfo& info, const ColourTransformInfo& colour) {
  // The check runs first, so a missing transform fails before any encoder is made.
  vigra_precondition(colour.transform != nullptr,
                     "exportFloatImage(): no colour transform was given.");
  const std::unique_ptr<vigra::Encoder> encoder = orx::encoder(info);
  std::string pixelType = info.getPixelType();
  // An empty name becomes the float source type here, and that settled name is what selects T
  // below.
  const bool narrowed = settleExportPixelType(*encoder, floatPixelType(), pixelType);
  dispatchSampleType(pixelType, [&](auto sample) {
    using T = typename decltype(sample)::type;
    writeFloatBands<T>(*encoder, upperLeft, lowerRight, narrowed, info.getFullScale(), colour);
  });
  encoder->close();
}

template <class T>
void orx::writeFloatBands(vigra::Encoder& encoder, vigra::FRGBImage::const_traverser upperLeft,
                          vigra::FRGBImage::const_traverser lowerRight, bool narrowed,
                          float fullScale, const ColourTransformInfo& colour) {
  const int width = lowerRight.x - upperLeft.x;
  const int height = lowerRight.y - upperLeft.y;
  beginRows(encoder, width, height);
  // Without narrowing, a fullScale of 65535 gives a factor of 1/65535, so a linear 65535 becomes
  // output value 1.
  const float factor = exportFactor(fullScale, narrowed, narrowingMaximum<T>);
  std::vector<vigra::RGBValue<float>> row(std::size_t(width), vigra::RGBValue<float>(0.0f));
  for (int y = 0; y < height; ++y, ++upperLeft.y) {
    // exposeRow works in place, so copying first leaves the source image untouched.
    std::copy(upperLeft.rowIterator(), upperLeft.rowIterator() + width, row.begin());
    exposeRow(row.data(), width, colour, factor);
    writeRowBands<T>(encoder, row.data(), width);
  }
}

void orx::exportLogImage(OrientedImageRange<vigra::RGBValue<half>> range,
                         const ImageExportInfo& info) {
  const std::unique_ptr<vigra::Encoder> encoder = orx::encoder(info);
  requireThreeBands(*encoder);
  // The rows are written as halves whatever the encoder was told, so no other type may pass.
  const std::string pixelType = info.getPixelType();
  vigra_precondition(
      pixelType == halfPixelType(),
      "exportLogImage(): log images are written as HALF samples, not as \"" + pixelType + "\".");
  encoder->setPixelType(pixelType);
  writeLogHalfBands(*encoder, range.begin(), range.end());
  encoder->close();
}

void orx::writeLogHalfBands(vigra::Encoder& encoder,
                            const OrientedImageIterator<vigra::RGBValue<half>>& begin,
                            const OrientedImageIterator<vigra::RGBValue<half>>& end) {
  // The walk's end iterators, measured against begin on each axis, give the displayed width and
  // height.
  const int width = int(end.x->difference(*begin.x));
  const int height = int(end.y->difference(*begin.y));
  beginRows(encoder, width, height);
  ProgressScope progress(height);
  std::vector<vigra::RGBValue<float>> row(std::size_t(width), vigra::RGBValue<float>(0.0f));
  for (int y = 0; y < height; ++y) {
    progress.step();
    // The halves are widened with no exp2, so the log2 values themselves are stored;
    // exportSample<half> caps anything from 65504 up, and not-a-number, at 65504.
    readOrientedRow(begin, y, width, row.data());
    writeRowBands<half>(encoder, row.data(), width);
  }
}

// Both templates are defined only in this file, so each sample type that dispatchSampleType can
// pick needs an explicit instantiation here.
#define ORX_WRITE_FLOAT_BANDS(T)                                                            \
  template void orx::writeFloatBands<T>(vigra::Encoder&, vigra::FRGBImage::const_traverser, \
                                        vigra::FRGBImage::const_traverser, bool, float,     \
                                        const ColourTransformInfo&);

ORX_WRITE_FLOAT_BANDS(std::uint8_t)
ORX_WRITE_FLOAT_BANDS(std::int16_t)
ORX_WRITE_FLOAT_BANDS(std::uint16_t)
ORX_WRITE_FLOAT_BANDS(std::int32_t)
ORX_WRITE_FLOAT_BANDS(std::uint32_t)
ORX_WRITE_FLOAT_BANDS(half)
ORX_WRITE_FLOAT_BANDS(float)
ORX_WRITE_FLOAT_BANDS(double)
#undef ORX_WRITE_FLOAT_BANDS
