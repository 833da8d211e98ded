// Writes the final image of the save road, log2 half pixels walked in display order, into a
// file of any output format: back to linear light, through the output colour transform,
// scaled to the export's full scale and clamped and rounded for the file's sample type.
#pragma once
#include "image/model/OrientedImageView.h"

#include <Imath/half.h>
#include <vigra/codec.hxx>
#include <vigra/rgbvalue.hxx>

namespace orx {

class ImageExportInfo;
struct ColourTransformInfo;

// Writes the range's pixels (three halves of log2 linear light on the 0..65535 scale) to the
// file of `info`: its file name, file type (empty: by the name's extension), pixel type (empty:
// "HALF"), compression and ICC profile, which the codec layer embeds where the format carries
// one. A linear value equal to info.getFullScale() becomes the output's full scale: the type's
// maximum for the integer types, 1 for the floating-point ones. `colour.transform` must be set.
//
// Runs on any one thread, which opens a team of workerThreadCount() threads to convert the
// rows, and reports one progress step per row on the progress bar, whose label the caller
// sets; the bar is full after the last row. Failures are exceptions that name
// the file or break a precondition (a file type without three bands, a pixel type outside the
// ranking or without a writer, the codec layer's own); the encoder is released as they pass,
// and the file may then exist in part.
void exportImage(OrientedImageRange<vigra::RGBValue<half>> range, const ImageExportInfo& info,
                 const ColourTransformInfo& colour);

// The rows of exportImage for one sample type T (the eight of sampleTypes.h): sets the size of
// the walk from `begin` to `end` on the settled encoder, finalizes it and writes every row;
// `narrowing` scales to narrowingMaximum<T>.
template <class T>
void writeImageBands(vigra::Encoder& encoder,
                     const OrientedImageIterator<vigra::RGBValue<half>>& begin,
                     const OrientedImageIterator<vigra::RGBValue<half>>& end, bool narrowing,
                     const ColourTransformInfo& colour, float fullScale);

}  // namespace orx
