// The two writers of log2 images besides the save road's: the float export, which writes an
// RGB float image of log2 values (a reduced thumbnail) in any file and pixel type through a
// colour transform, and the log export, which stores log2 half pixels unchanged as HALF
// samples, as the project's ".prepared" OpenEXR cache files hold them.
#pragma once
#include "image/model/OrientedImageView.h"

#include <Imath/half.h>
#include <vigra/codec.hxx>
#include <vigra/stdimage.hxx>

namespace orx {

class ImageExportInfo;
struct ColourTransformInfo;

// Writes the region from `upperLeft` to `lowerRight` of an image whose channels hold log2 of
// linear values on the 0..65535 scale to the file of `info`, as exportImage (imageExport.h)
// does: through `colour` (its transform must be set), scaled by info.getFullScale(), clamped
// and rounded for the file's sample type. An empty pixel type writes "FLOAT" samples; the
// types ranked before "FLOAT", "HALF" among them, are narrowed to their maximum. Reports no
// progress. Failures are exceptions, as for exportImage.
void exportFloatImage(vigra::FRGBImage::const_traverser upperLeft,
                      vigra::FRGBImage::const_traverser lowerRight, const ImageExportInfo& info,
                      const ColourTransformInfo& colour);

// The rows of exportFloatImage for one sample type T (the eight of sampleTypes.h).
template <class T>
void writeFloatBands(vigra::Encoder& encoder, vigra::FRGBImage::const_traverser upperLeft,
                     vigra::FRGBImage::const_traverser lowerRight, bool narrowed, float fullScale,
                     const ColourTransformInfo& colour);

// Writes the range's log2 half pixels in display order, half for half, to the file of `info`,
// whose pixel type must be "HALF" (as the system's OpenEXR encoder takes): positive infinity
// and not-a-number become 65504, every other value (minus infinity too) is kept. The export's
// full scale plays no part. One progress step per row, on the bar whose label the caller set.
// Failures are exceptions, as for exportImage.
void exportLogImage(OrientedImageRange<vigra::RGBValue<half>> range, const ImageExportInfo& info);

// The rows of exportLogImage on an encoder already set to "HALF".
void writeLogHalfBands(vigra::Encoder& encoder,
                       const OrientedImageIterator<vigra::RGBValue<half>>& begin,
                       const OrientedImageIterator<vigra::RGBValue<half>>& end);

}  // namespace orx
