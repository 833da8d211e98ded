/*
 * Reads the first three bands of a file into half rows through the codec facade's decoder.
 * importRgbFile checks the band count, opens the decoder, picks the sample type from its pixel
 * type name and hands each scan line to readImageBands, then closes the decoder. Integer samples
 * pass through per-channel lookups built from the response tables; floating samples are converted
 * directly in the requested stored form.
 */
#include "image/codecs/imageReaders.h"

#include "image/codecs/ImageImportInfo.h"
#include "base/i18n.h"
#include "image/codecs/imageCodecs.h"
#include "image/codecs/sampleTypes.h"

#include <vigra/codec.hxx>
#include <vigra/error.hxx>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace {

// Reads the decoder's rows of samples of type T; the decoder must have exactly `bands` bands.
template <class T>
void readImageBands(vigra::Decoder& decoder, unsigned bands, const orx::RgbHalfRows& destination,
                    orx::ChannelStatistics (&stats)[3], const ResponseTablePointers& tables,
                    orx::StoredForm form) {
  // `bands` comes from the import info, so this catches a decoder that disagrees with the info it
  // was opened from; a 4th band is counted here but never read.
  vigra_precondition(decoder.getNumBands() == bands,
                     "importImage(): number of bands in file differs from expected size.");
  vigra_precondition(int(decoder.getWidth()) == destination.width &&
                         int(decoder.getHeight()) == destination.height,
                     "importImage(): image size differs from the destination's.");
  // The step between one band's samples within a scan line, for instance 4 in an interleaved RGBA
  // row; every linearize call walks the rows by it.
  const unsigned offset = decoder.getOffset();
  if constexpr (std::is_integral_v<T>) {
    // 8-bit samples get the BytesOnly form of the lookup; every other integer type gets the
    // general one, each built from the same table and form.
    const auto lookup = [form](const float* table) {
      if constexpr (std::is_same_v<T, std::uint8_t>)
        return orx::SampleLookup(table, form, orx::SampleLookup::BytesOnly());
      else
        return orx::SampleLookup(table, form);
    };
    const orx::SampleLookup lookups[3] = {lookup(tables.red), lookup(tables.green),
                                          lookup(tables.blue)};
    for (int y = 0; y < destination.height; ++y) {
      // The decoder starts before the first line, so it is advanced before each row's band
      // pointers are taken.
      decoder.nextScanline();
      const T* band[3];
      for (int b = 0; b < 3; ++b)
        band[b] = static_cast<const T*>(decoder.currentScanlineOfBand(unsigned(b)));
      // When green and blue start one and two samples after red, the bands are interleaved and the
      // whole row is converted in one pass; otherwise each band is walked on its own.
      if (band[1] == band[0] + 1 && band[2] == band[0] + 2) {
        orx::linearizeRow(band[0], offset, destination.width, lookups, destination.row(y), stats);
        continue;
      }
      for (int b = 0; b < 3; ++b)
        orx::linearizeBand(band[b], offset, destination.width, lookups[b], destination.row(y), b,
                           stats[b]);
    }
  } else {
    // Floating samples take no response table; only the stored form shapes their conversion.
    for (int y = 0; y < destination.height; ++y) {
      decoder.nextScanline();
      for (int b = 0; b < 3; ++b)
        orx::linearizeBand(static_cast<const T*>(decoder.currentScanlineOfBand(unsigned(b))),
                           offset, destination.width, destination.row(y), b, stats[b], form);
    }
  }
}

}  // namespace

void orx::checkRgbBands(const ImageImportInfo& info) {
  if (info.numBands() != 3 && info.numBands() != 4)
    throw std::runtime_error(
        _("Image must have 3 bands (RGB) or 4 bands (RGB + mask). Image rejected."));
}

void orx::importRgbFile(const ImageImportInfo& info, const RgbHalfRows& destination,
                        ChannelStatistics (&stats)[3], const ResponseTablePointers& tables,
                        StoredForm form) {
  checkRgbBands(info);
  const unsigned bands = unsigned(info.numBands());
  const std::unique_ptr<vigra::Decoder> decoder = orx::decoder(info);
  const bool known = dispatchSampleType(decoder->getPixelType(), [&](auto sample) {
    readImageBands<typename decltype(sample)::type>(*decoder, bands, destination, stats, tables,
                                                     form);
  });
  // A pixel type outside the eight dispatched names leaves `known` false; the failure then leaves
  // before close, and the decoder is only released.
  vigra_precondition(known, "invalid pixeltype");
  decoder->close();
}

void orx::logChannelRanges(const ChannelStatistics (&stats)[3], float (&minimum)[3],
                           float (&maximum)[3]) {
  for (int c = 0; c < 3; ++c) {
    // A minimum of 0 gives minus infinity here, and a negative value gives NaN.
    minimum[c] = std::log(stats[c].minimum) / ln2;
    maximum[c] = std::log(stats[c].maximum) / ln2;
  }
}
