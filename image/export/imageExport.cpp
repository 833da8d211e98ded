#include "image/export/imageExport.h"

#include "image/colour/ColourTransformInfo.h"
#include "image/codecs/ImageExportInfo.h"
#include "toolkit/ProgressScope.h"
#include "image/export/exportRows.h"
#include "image/codecs/imageCodecs.h"
#include "image/codecs/pixelTypes.h"
#include "image/codecs/sampleTypes.h"

#include <vigra/error.hxx>

#include <vector>

void orx::exportImage(OrientedImageRange<vigra::RGBValue<half>> range, const ImageExportInfo& info,
                      const ColourTransformInfo& colour) {
  vigra_precondition(colour.transform != nullptr, "exportImage(): no colour transform was given.");
  const std::unique_ptr<vigra::Encoder> encoder = orx::encoder(info);
  std::string pixelType = info.getPixelType();
  const bool narrowing = settleExportPixelType(*encoder, halfPixelType(), pixelType);
  dispatchSampleType(pixelType, [&](auto sample) {
    using T = typename decltype(sample)::type;
    writeImageBands<T>(*encoder, range.begin(), range.end(), narrowing, colour,
                       info.getFullScale());
  });
  encoder->close();
}

// The bar counts rows only: narrowed outputs take no second pass, so a total of twice the rows
// would leave it half full.
template <class T>
void orx::writeImageBands(vigra::Encoder& encoder,
                          const OrientedImageIterator<vigra::RGBValue<half>>& begin,
                          const OrientedImageIterator<vigra::RGBValue<half>>& end, bool narrowing,
                          const ColourTransformInfo& colour, float fullScale) {
  const int width = int(end.x->difference(*begin.x));
  const int height = int(end.y->difference(*begin.y));
  beginRows(encoder, width, height);
  ProgressScope progress(height);
  const float factor = exportFactor(fullScale, narrowing, narrowingMaximum<T>);
  std::vector<vigra::RGBValue<float>> row(std::size_t(width), vigra::RGBValue<float>(0.0f));
  for (int y = 0; y < height; ++y) {
    progress.step();
    readLinearRow(begin, y, width, row.data());
    transformRow(row.data(), width, colour, factor);
    writeRowBands<T>(encoder, row.data(), width);
  }
}

#define ORX_WRITE_IMAGE_BANDS(T)                                                                   \
  template void orx::writeImageBands<T>(vigra::Encoder&,                                           \
                                        const OrientedImageIterator<vigra::RGBValue<half>>&,       \
                                        const OrientedImageIterator<vigra::RGBValue<half>>&, bool, \
                                        const ColourTransformInfo&, float);

ORX_WRITE_IMAGE_BANDS(std::uint8_t)
ORX_WRITE_IMAGE_BANDS(std::int16_t)
ORX_WRITE_IMAGE_BANDS(std::uint16_t)
ORX_WRITE_IMAGE_BANDS(std::int32_t)
ORX_WRITE_IMAGE_BANDS(std::uint32_t)
ORX_WRITE_IMAGE_BANDS(half)
ORX_WRITE_IMAGE_BANDS(float)
ORX_WRITE_IMAGE_BANDS(double)
#undef ORX_WRITE_IMAGE_BANDS
