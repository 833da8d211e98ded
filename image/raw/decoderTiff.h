// Reads the 16-bit TIFF that the raw decoder writes to its standard output, from memory,
// into a RawImage: one image of 1, 3 or 4 unsigned 16-bit samples per pixel, with the
// decoder's output profile when there is one.
#pragma once
#include "image/raw/RawImage.h"

#include <string>

namespace orx {

// Grey samples are copied into R, G and B; of four samples (RGBG) the first three are
// kept. Returns false and says in `problem` what is wrong with the stream (in the user's
// words, without the file name, which the caller knows); `image` is then left empty.
bool readDecoderTiff(const std::string& stream, RawImage& image, std::string& problem);

}  // namespace orx
