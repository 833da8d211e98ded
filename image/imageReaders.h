// The readers of the codec-file loaders: every sample of an RGB or RGB + mask file becomes a
// linear half of the destination rows (pixelEncoding.h), and each channel's range is recorded.
#pragma once
#include "ResponseTablePointers.h"
#include "pixelEncoding.h"

#include <vigra/codec.hxx>

namespace orx {

class ImageImportInfo;

// Rules shared by the readers: `destination` has the file's size; `stats` receive every linear
// value of R, G, B before the 65504 limit; `tables` apply to the integer pixel types only.
// Failures are std::exception: the codec layer's own, vigra's precondition violation
// "importImage(): number of bands in file differs from expected size." for a file with another
// number of bands, and "invalid pixeltype" for a pixel type outside "UINT8", "INT16", "UINT16",
// "INT32", "UINT32", "HALF", "FLOAT", "DOUBLE". A 4th band (the mask) is not read.

// A file of exactly 3 bands.
void importRgbImage(const ImageImportInfo& info, const RgbHalfRows& destination,
                    ChannelStatistics (&stats)[3], const ResponseTablePointers& tables);
// A file of exactly 4 bands.
void importRgbMaskImage(const ImageImportInfo& info, const RgbHalfRows& destination,
                        ChannelStatistics (&stats)[3], const ResponseTablePointers& tables);

// Raises std::runtime_error "Image must have 3 bands (RGB) or 4 bands (RGB + mask). Image
// rejected." (translated) unless the file has 3 or 4 bands.
void checkRgbBands(const ImageImportInfo& info);
// importRgbImage or importRgbMaskImage by the file's number of bands.
void importRgbFile(const ImageImportInfo& info, const RgbHalfRows& destination,
                   ChannelStatistics (&stats)[3], const ResponseTablePointers& tables);
// The log2 range of each channel from its linear statistics: ln(x) / ln2 in single precision.
void logChannelRanges(const ChannelStatistics (&stats)[3], float (&minimum)[3],
                      float (&maximum)[3]);

// Reads the decoder's rows of samples of type T; the decoder must have exactly `bands` bands.
template <class T>
void readImageBands(vigra::Decoder& decoder, unsigned bands, const RgbHalfRows& destination,
                    ChannelStatistics (&stats)[3], const ResponseTablePointers& tables);

}  // namespace orx
