// Material for the raw-decoding tests: the shared camera raw file, small DNG and TIFF files
// written with libtiff, and dcraw's own output written to a file as the reference.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace orx::test {

std::string sharedRawFile();   // the Canon CR2 of the shared test material
std::string sharedJpegFile();  // a plain JPEG of the shared test material

// A 32 x 24 DNG with an RGGB colour filter and neutral white balance: every photosite of
// columns 0-15 holds `left`, of columns 16-31 `2 * left`. Decoded with "-w" and "-o 0",
// dcraw gives back exactly those values, away from the border between the halves.
void writeSyntheticDng(const std::string& path, std::uint16_t left);

// An uncompressed TIFF of width x height pixels of `samples` samples of `bits` bits,
// interleaved, from `values` (row by row), with `icc` as its ICC profile when not empty.
struct TiffSpec {
  int width = 0;
  int height = 0;
  int samples = 3;
  int bits = 16;
  std::vector<std::uint16_t> values;
  std::vector<unsigned char> icc;
  bool lzw = false;
};
void writeTiff(const std::string& path, const TiffSpec& spec);

// What dcraw itself writes for `rawFile` with `switches` (besides "-4 -T -t 0"): run on a
// link to the file in `directory`, it leaves "reference.tiff" there; returns that path.
std::string dcrawTiffFile(const std::string& rawFile, const std::vector<std::string>& switches,
                          const std::string& directory);

// A 16-bit RGB TIFF file read with libtiff: samples interleaved, row by row.
struct ReferenceImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint16_t> rgb;
};
ReferenceImage readRgbTiff(const std::string& path);

// Width and height from the first start-of-frame marker of a JPEG; 0 x 0 when none.
struct JpegSize {
  int width = 0;
  int height = 0;
};
JpegSize jpegSize(const std::vector<unsigned char>& jpeg);

}  // namespace orx::test
