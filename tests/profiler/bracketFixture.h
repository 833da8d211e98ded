// Brackets of a known scene for the response tests: a textured scene 13 EV deep, seen
// through the sRGB transfer curve at a fixed EV step and written as 8-bit or 16-bit
// TIFF or as JPEG through the codec facade.
#pragma once
#include <string>
#include <vector>

namespace orxtest {

// The sRGB transfer curve and its inverse on 0..1.
double srgbEncode(double linear);
double srgbDecode(double encoded);

struct BracketSpec {
  std::string extension = ".tif";  // ".tif" or ".jpg"
  std::string pixelType = "UINT8";  // "UINT8" or "UINT16"
  double step = 1.0;                // EV between frames
  int frames = 5;
  int width = 320;
  int height = 240;
};

// Writes the frames, most exposed first, into `directory` and returns their paths.
std::vector<std::string> writeBracket(const std::string& directory, const BracketSpec& spec);

// Writes a width x height image of `bands` bands; `samples` row by row, band after band
// within a pixel, converted to `pixelType`.
void writeImage(const std::string& path, int width, int height, int bands,
                const std::string& pixelType, const std::vector<double>& samples);

// A fresh empty directory under the system's temporary folder.
std::string makeTemporaryDirectory();

}  // namespace orxtest
