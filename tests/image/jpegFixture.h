// JPEG files made and taken apart for the image tests, directly on libjpeg so that the code
// under test is checked by an independent reader and writer.
#pragma once
#include <string>
#include <vector>

namespace orx::jpegtest {

struct Samples {
  int width = 0;
  int height = 0;
  int components = 0;  // 1 grey, 3 RGB, 4 CMYK
  std::vector<unsigned char> data;  // rows top to bottom, components interleaved
  unsigned char at(int x, int y, int c = 0) const {
    return data[(std::size_t(y) * width + x) * components + c];
  }
};

// Decodes the whole file, reduced by 1, 2, 4 or 8, as grey (1 component) or RGB (3).
Samples decodeJpeg(const std::string& path, int scaleDenominator = 1);
void writeJpeg(const std::string& path, const Samples& image, int quality = 95);

// One marker segment before the scan: its marker byte (0xE0 for APP0 ...) and its data.
struct Segment {
  int marker;
  std::string data;
};
std::vector<Segment> segmentsBeforeScan(const std::string& path);

// The Exif orientation tag of the file's APP1 segment; 0 when it has none.
int exifOrientation(const std::string& path);

// Horizontal and vertical sampling factor of each component of the frame.
std::vector<std::pair<int, int>> samplingFactors(const std::string& path);

}  // namespace orx::jpegtest
