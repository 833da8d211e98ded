// The readers of the codec-file loaders: every sample of an RGB or RGB + mask file becomes a
// linear half of the destination rows, or its log2 (pixelEncoding.h), and each channel's
// range is recorded.
#pragma once
#include "image/loaders/ResponseTablePointers.h"
#include "image/model/pixelEncoding.h"

namespace orx {

class ImageImportInfo;

// Rules shared by the readers: `destination` has the file's size; `stats` receive every linear
// value of R, G, B before the 65504 limit; `tables` apply to the integer pixel types only.
// Failures are std::exception: the codec layer's own, vigra's precondition violation
// "importImage(): number of bands in file differs from expected size." for a file with another
// number of bands, and "invalid pixeltype" for a pixel type outside "UINT8", "INT16", "UINT16",
// "INT32", "UINT32", "HALF", "FLOAT", "DOUBLE". A 4th band (the mask) is not read.

// Raises std::runtime_error "Image must have 3 bands (RGB) or 4 bands (RGB + mask). Image
// rejected." (translated) unless the file has 3 or 4 bands.
void checkRgbBands(const ImageImportInfo& info);
// A file of 3 bands (RGB) or 4 bands (RGB + mask), checked with checkRgbBands; the pixels are
// stored in `form`.
void importRgbFile(const ImageImportInfo& info, const RgbHalfRows& destination,
                   ChannelStatistics (&stats)[3], const ResponseTablePointers& tables,
                   StoredForm form = StoredForm::linear);
// The log2 range of each channel from its linear statistics: ln(x) / ln2 in single precision.
void logChannelRanges(const ChannelStatistics (&stats)[3], float (&minimum)[3],
                      float (&maximum)[3]);

}  // namespace orx
