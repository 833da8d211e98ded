// What a JPEG file says about its colours, read from its header segments in a few
// milliseconds: the ICC profile of its APP2 segments and the Exif colour space with its
// interoperability index. The open road reads these before the frames load, since the load
// maps samples through the tables of the input profile; starting exiftool for them took
// longer than decoding the frames.
#pragma once
#include <string>

namespace orx {

struct JpegColourTags {
  std::string iccProfile;   // the APP2 chunks joined in their order; empty when none
  int colourSpace = -1;     // Exif ColorSpace (0xA001); -1 when the Exif block has none
  std::string interopIndex; // InteropIndex of the Exif interoperability block ("R03")
};

// Reads the header segments of the JPEG file `path` up to its first scan. False when it is
// no regular file, no JPEG, or its segments or ICC chunks are malformed (a reader that knows
// more formats should then decide); `tags` is then undefined.
bool readJpegColourTags(const std::string& path, JpegColourTags& tags);

// The same over the file's bytes from its start (at least up to the first scan).
bool parseJpegColourTags(const std::string& bytes, JpegColourTags& tags);

}  // namespace orx
