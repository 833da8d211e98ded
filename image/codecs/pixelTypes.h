// Pixel type names of the codec layer and the one fixed ranking that every export negotiates
// against, whatever the codecs themselves list; "HALF" is the system's own type.
#pragma once
#include <string>

namespace orx {

// "HALF": samples of OpenEXR's `half`, the type of the system's log2 pixels.
const char* halfPixelType();
// "FLOAT": single-precision samples.
const char* floatPixelType();

// Position of `pixelType` in the ranking "BILEVEL", "INT8", "UINT8", "INT16", "UINT16", "INT32",
// "UINT32", "HALF", "FLOAT", "DOUBLE" (0 for "BILEVEL"); -1 for any other name.
int pixelTypeRank(const std::string& pixelType);

// Settles the destination pixel type of an export whose samples have type `sourceType`.
// An empty `requested` becomes `sourceType`. Returns true when the destination ranks before
// the source, so that samples must be scaled to the destination's maximum (narrowing).
// A name outside the ranking raises vigra's precondition violation "exportImage(): file type
// <fileType> does not support requested pixel type <requested>.".
bool negotiatePixelType(const std::string& fileType, const std::string& sourceType,
                        std::string& requested);

}  // namespace orx
