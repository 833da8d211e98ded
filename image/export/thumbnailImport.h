// Reads an image file of any format the codec facade decodes into an RGB float image of a size
// the caller chose, reducing it by nearest-neighbour sampling while the rows stream in, so that
// a large source is never held whole; the samples become log2 values scaled so that the
// brightest green is log2(65535).
#pragma once
#include <vigra/codec.hxx>
#include <vigra/stdimage.hxx>

namespace orx {

class ImageImportInfo;

// Fills every pixel of `target` (already allocated at the wanted size, at least 2 x 2) from the
// file of `info`: source row y is reduced to the target's width as it arrives, then the columns
// to the target's height. Each output value is log2(v) - log2(M) + log2(65535), M the largest
// green of the reduced image, in single precision; a sample of 0, a negative one or one that is
// not a number gives minus infinity, and without a positive green M is taken as 65535.
// Grey files (one or two bands) fill all three channels from band 0; bands after the third are
// never read.
//
// Runs on the calling thread. Failures are std::exception: vigra's precondition violation for
// a target with a side below 2 (before the file is opened), a source of one row, or a pixel
// type outside the eight ("invalid pixeltype"); the decoder's own errors pass unchanged. After
// a failure the target's contents are undefined.
void importThumbnailImage(const ImageImportInfo& info, vigra::FRGBImage& target);

// importThumbnailImage on an open decoder whose samples have type T (the eight of
// sampleTypes.h), positioned before its first scan line.
template <class T>
void readScaledBands(vigra::Decoder& decoder, vigra::FRGBImage& target);

}  // namespace orx
