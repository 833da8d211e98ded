/*
 * Loads RGB or RGB + mask files into half-precision rows. importRgbFile checks the band count and
 * picks the 3- or 4-band entry. importImage opens the decoder and maps its pixel-type text to one
 * of eight instantiations of readImageBands. That reader passes each scan line's first three bands
 * through linearizeBand into the destination row, updating each channel's statistics.
 * logChannelRanges turns those statistics into log2 ranges afterwards.
 */
#include "imageReaders.h"

#include "ImageImportInfo.h"
#include "i18n.h"
#include "imageCodecs.h"

#include <vigra/error.hxx>
#include <vigra/sized_int.hxx>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

void importImage(const orx::ImageImportInfo& info, unsigned bands,
                 const orx::RgbHalfRows& destination, orx::ChannelStatistics (&stats)[3],
                 const ResponseTablePointers& tables) {
  // The decoder is owned here: close is called only after a full read, and on a thrown error its
  // release is left to the unique_ptr.
  const std::unique_ptr<vigra::Decoder> decoder = orx::decoder(info);
  const std::string type = decoder->getPixelType();
  // These texts match the eight explicit instantiations below; any other type fails as a
  // precondition.
  if (type == "UINT8")
    orx::readImageBands<vigra::UInt8>(*decoder, bands, destination, stats, tables);
  else if (type == "INT16")
    orx::readImageBands<vigra::Int16>(*decoder, bands, destination, stats, tables);
  else if (type == "UINT16")
    orx::readImageBands<vigra::UInt16>(*decoder, bands, destination, stats, tables);
  else if (type == "INT32")
    orx::readImageBands<vigra::Int32>(*decoder, bands, destination, stats, tables);
  else if (type == "UINT32")
    orx::readImageBands<vigra::UInt32>(*decoder, bands, destination, stats, tables);
  else if (type == "HALF")
    orx::readImageBands<half>(*decoder, bands, destination, stats, tables);
  else if (type == "FLOAT")
    orx::readImageBands<float>(*decoder, bands, destination, stats, tables);
  else if (type == "DOUBLE")
    orx::readImageBands<double>(*decoder, bands, destination, stats, tables);
  else
    vigra_precondition(false, "invalid pixeltype");
  decoder->close();
}

}  // namespace

void orx::importRgbImage(const ImageImportInfo& info, const RgbHalfRows& destination,
                         ChannelStatistics (&stats)[3], const ResponseTablePointers& tables) {
  // Passing 3 makes readImageBands reject a 4-band file, and the 4 below rejects a 3-band one;
  // either way only the first three bands are read.
  importImage(info, 3, destination, stats, tables);
}

void orx::importRgbMaskImage(const ImageImportInfo& info, const RgbHalfRows& destination,
                             ChannelStatistics (&stats)[3], const ResponseTablePointers& tables) {
  importImage(info, 4, destination, stats, tables);
}

void orx::checkRgbBands(const ImageImportInfo& info) {
  if (info.numBands() != 3 && info.numBands() != 4)
    throw std::runtime_error(
        _("Image must have 3 bands (RGB) or 4 bands (RGB + mask). Image rejected."));
}

void orx::importRgbFile(const ImageImportInfo& info, const RgbHalfRows& destination,
                        ChannelStatistics (&stats)[3], const ResponseTablePointers& tables) {
  // Checking first gives the user the translated rejection instead of vigra's band-count
  // precondition, and the count then selects the entry whose exact band requirement the file
  // meets.
  checkRgbBands(info);
  if (info.numBands() == 3)
    importRgbImage(info, destination, stats, tables);
  else
    importRgbMaskImage(info, destination, stats, tables);
}

void orx::logChannelRanges(const ChannelStatistics (&stats)[3], float (&minimum)[3],
                           float (&maximum)[3]) {
  for (int c = 0; c < 3; ++c) {
    // A channel minimum of 0 yields minus infinity here; nothing is clamped.
    minimum[c] = std::log(stats[c].minimum) / ln2;
    maximum[c] = std::log(stats[c].maximum) / ln2;
  }
}

template <class T>
void orx::readImageBands(vigra::Decoder& decoder, unsigned bands, const RgbHalfRows& destination,
                         ChannelStatistics (&stats)[3], const ResponseTablePointers& tables) {
  // Both checks run before any scan line is read, so a mismatched file leaves the destination and
  // stats untouched.
  vigra_precondition(decoder.getNumBands() == bands,
                     "importImage(): number of bands in file differs from expected size.");
  vigra_precondition(int(decoder.getWidth()) == destination.width &&
                         int(decoder.getHeight()) == destination.height,
                     "importImage(): image size differs from the destination's.");
  // The step between consecutive pixels' samples within one band's scan line, handed to
  // linearizeBand.
  const unsigned offset = decoder.getOffset();
  // Integer samples go through a per-channel lookup built from the response tables; floating
  // samples take the other linearizeBand overload, so the tables play no part for them.
  if constexpr (std::is_integral_v<T>) {
    const SampleLookup lookups[3] = {SampleLookup(tables.red), SampleLookup(tables.green),
                                     SampleLookup(tables.blue)};
    for (int y = 0; y < destination.height; ++y) {
      // Must precede each row's band reads, as the decoder starts before its first scan line.
      decoder.nextScanline();
      for (int b = 0; b < 3; ++b)
        linearizeBand(static_cast<const T*>(decoder.currentScanlineOfBand(unsigned(b))), offset,
                      destination.width, lookups[b], destination.row(y), b, stats[b]);
    }
  } else {
    for (int y = 0; y < destination.height; ++y) {
      decoder.nextScanline();
      for (int b = 0; b < 3; ++b)
        linearizeBand(static_cast<const T*>(decoder.currentScanlineOfBand(unsigned(b))), offset,
                      destination.width, destination.row(y), b, stats[b]);
    }
  }
}

// One instantiation per pixel type that importImage dispatches, since the template's body exists
// only in this file.
template void orx::readImageBands<vigra::UInt8>(vigra::Decoder&, unsigned, const RgbHalfRows&,
                                                ChannelStatistics (&)[3],
                                                const ResponseTablePointers&);
template void orx::readImageBands<vigra::Int16>(vigra::Decoder&, unsigned, const RgbHalfRows&,
                                                ChannelStatistics (&)[3],
                                                const ResponseTablePointers&);
template void orx::readImageBands<vigra::UInt16>(vigra::Decoder&, unsigned, const RgbHalfRows&,
                                                 ChannelStatistics (&)[3],
                                                 const ResponseTablePointers&);
template void orx::readImageBands<vigra::Int32>(vigra::Decoder&, unsigned, const RgbHalfRows&,
                                                ChannelStatistics (&)[3],
                                                const ResponseTablePointers&);
template void orx::readImageBands<vigra::UInt32>(vigra::Decoder&, unsigned, const RgbHalfRows&,
                                                 ChannelStatistics (&)[3],
                                                 const ResponseTablePointers&);
template void orx::readImageBands<half>(vigra::Decoder&, unsigned, const RgbHalfRows&,
                                        ChannelStatistics (&)[3], const ResponseTablePointers&);
template void orx::readImageBands<float>(vigra::Decoder&, unsigned, const RgbHalfRows&,
                                         ChannelStatistics (&)[3], const ResponseTablePointers&);
template void orx::readImageBands<double>(vigra::Decoder&, unsigned, const RgbHalfRows&,
                                          ChannelStatistics (&)[3], const ResponseTablePointers&);
