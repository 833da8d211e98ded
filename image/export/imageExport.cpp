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
#include <atomic>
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

namespace {

// The bar counts rows only: narrowed outputs take no second pass, so a total of twice the rows
// would leave it half full.
//
// Turning a row back into linear light and through the colour transform costs many times more
// than handing it to the encoder (Little CMS evaluates a 16-bit linear-RGB transform without
// its optimisations, to keep the shadows' precision). So the rows go in blocks through two
// buffers of `rowSize` values a row: while the team converts one block (convertRow(walk, y,
// row) for displayed row y of `walk`), this thread (the team's first) writes the previous one
// in order (writeRow(row)) and then joins the conversion. cmsDoTransform is reentrant: the
// threads share the one transform. Each row is converted alone, so the file does not depend
// on the thread count.
//
// Where the displayed rows cross the stored ones (orientations 5 to 8), a thread first turns
// a group of them into an upright buffer of its own (turnRows) and converts them from there,
// as the rows of an upright walk; the blocks are larger, so that every thread still gets
// groups to turn.
template <class V, class ConvertRow, class WriteRow>
void streamRows(const orx::OrientedImageIterator<vigra::RGBValue<half>>& begin, int width,
                int height, std::size_t rowSize, ConvertRow&& convertRow, WriteRow&& writeRow) {
  orx::ProgressScope progress(height);
  // Eight turned rows use most of each cache line read along a stored row.
  const int groupRows = begin.xIsColumn ? 1 : 8;
  const int blockRows = std::max(64, 16 * groupRows);
  const std::size_t bufferSize = rowSize * std::size_t(std::min(height, blockRows));
  std::vector<V> buffers[2] = {std::vector<V>(bufferSize), std::vector<V>(bufferSize)};
  const auto rowOf = [&](int y) {
    return buffers[(y / blockRows) % 2].data() + std::size_t(y % blockRows) * rowSize;
  };
  orx::convertAndWriteBlocks(
      (height + groupRows - 1) / groupRows, blockRows / groupRows,
      [&](int b) {
        for (int y = b * blockRows; y < std::min((b + 1) * blockRows, height); ++y) {
          progress.step();
          writeRow(rowOf(y));
        }
      },
      [&](int group) {
        const int y = group * groupRows;
        if (groupRows == 1) {
          convertRow(begin, y, rowOf(y));
          return;
        }
        const int count = std::min(groupRows, height - y);
        thread_local std::vector<vigra::RGBValue<half>> turned;
        if (turned.size() < std::size_t(count) * std::size_t(width))
          turned.resize(std::size_t(count) * std::size_t(width));
        orx::turnRows(begin, y, count, width, turned.data());
        const orx::OrientedImageView<vigra::RGBValue<half>> upright{turned.data(), width, width,
                                                                   count, 1};
        const orx::OrientedImageIterator<vigra::RGBValue<half>> walk = upright.upperLeft();
        for (int r = 0; r < count; ++r) convertRow(walk, r, rowOf(y + r));
      });
}

}  // namespace

// Outputs that are not floating point take the tables' road (the same samples, without float
// rows); floating-point ones scale each pixel by its brightest channel, so they go by float rows.
template <class T>
void orx::writeImageBands(vigra::Encoder& encoder,
                          const OrientedImageIterator<vigra::RGBValue<half>>& begin,
                          const OrientedImageIterator<vigra::RGBValue<half>>& end, bool narrowing,
                          const ColourTransformInfo& colour, float fullScale) {
  const int width = int(end.x->difference(*begin.x));
  const int height = int(end.y->difference(*begin.y));
  beginRows(encoder, width, height);
  const float factor = exportFactor(fullScale, narrowing, narrowingMaximum<T>);
  if (!colour.floatingPoint) {
    const SampleTables<T> tables = sampleTables<T>(colour, factor);
    streamRows<T>(
        begin, width, height, 3 * std::size_t(width),
        [&](const OrientedImageIterator<vigra::RGBValue<half>>& walk, int y, T* row) {
          tableRow(walk, y, width, colour, tables, row);
        },
        [&](const T* row) { writeRowSamples(encoder, row, width); });
    return;
  }
  streamRows<vigra::RGBValue<float>>(
      begin, width, height, std::size_t(width),
      [&](const OrientedImageIterator<vigra::RGBValue<half>>& walk, int y,
          vigra::RGBValue<float>* row) {
        readLinearRow(walk, y, width, row);
        transformRow(row, width, colour, factor);
      },
      [&](const vigra::RGBValue<float>* row) { writeRowBands<T>(encoder, row, width); });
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
