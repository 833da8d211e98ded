#include "image/export/imageExport.h"

#include "image/colour/ColourTransformInfo.h"
#include "image/codecs/ImageExportInfo.h"
#include "toolkit/ProgressScope.h"
#include "image/export/exportRows.h"
#include "image/codecs/imageCodecs.h"
#include "image/codecs/pixelTypes.h"
#include "image/codecs/sampleTypes.h"
#include "base/parallel.h"

#include <vigra/error.hxx>

#include <algorithm>
#include <exception>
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
//
// Turning a row back into linear light and through the colour transform costs many times more
// than handing it to the encoder (Little CMS evaluates a 16-bit linear-RGB transform without
// its optimisations, to keep the shadows' precision), so the worker threads convert a block of
// rows and this thread then writes them in order. Little CMS transforms are reentrant: the
// threads share the one transform. Each row is converted alone, so the file does not depend
// on the thread count.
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
  constexpr int blockRows = 64;
  const int block = std::min(height, blockRows);
  std::vector<vigra::RGBValue<float>> rows(std::size_t(width) * std::size_t(block),
                                           vigra::RGBValue<float>(0.0f));
  const int threads = workerThreadCount();
  for (int y0 = 0; y0 < height; y0 += block) {
    const int n = std::min(block, height - y0);
    std::exception_ptr failure;  // none may leave the parallel region; the first is rethrown
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int k = 0; k < n; ++k) {
      try {
        vigra::RGBValue<float>* row = rows.data() + std::size_t(k) * std::size_t(width);
        readLinearRow(begin, y0 + k, width, row);
        transformRow(row, width, colour, factor);
      } catch (...) {
#pragma omp critical(orxExportFailure)
        if (!failure) failure = std::current_exception();
      }
    }
    if (failure) std::rethrow_exception(failure);
    for (int k = 0; k < n; ++k) {
      progress.step();
      writeRowBands<T>(encoder, rows.data() + std::size_t(k) * std::size_t(width), width);
    }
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
