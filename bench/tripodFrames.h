// Frames of a tripod bracket at 24 megapixels for the benchmarks: the test material's tripod
// series scaled up and moved by known amounts, written as JPEG files.
#pragma once
#include <vigra/impex.hxx>
#include <vigra/resizeimage.hxx>
#include <vigra/stdimage.hxx>

#include <algorithm>
#include <string>

namespace orxbench {

constexpr int tripodWidth = 5664, tripodHeight = 4248;  // 24 megapixels, 4:3 as the source frames

struct TripodFrame {
  const char* source;  // file of the tripod series, darkest first
  int dx, dy;          // the made frame's pixel (u, v) shows the scaled source at (u + dx, v + dy)
};
inline constexpr TripodFrame tripodFrames[] = {
    {"window_ev-2.jpg", 0, 0}, {"window_ev0.jpg", 9, -4}, {"window_ev+2.jpg", -6, 11}};

inline void makeTripodFrame(const std::string& fileName, const TripodFrame& f) {
  const std::string source = std::string(ORX_TESTDATA_DIR) + "/bracketed-window-tripod/" + f.source;
  vigra::ImageImportInfo info(source.c_str());
  vigra::BRGBImage small(info.width(), info.height()), large(tripodWidth, tripodHeight),
      moved(tripodWidth, tripodHeight);
  vigra::importImage(info, vigra::destImage(small));
  vigra::resizeImageLinearInterpolation(vigra::srcImageRange(small), vigra::destImageRange(large));
  for (int y = 0; y < tripodHeight; ++y)
    for (int x = 0; x < tripodWidth; ++x)
      moved(x, y) = large(std::clamp(x + f.dx, 0, tripodWidth - 1),
                          std::clamp(y + f.dy, 0, tripodHeight - 1));
  vigra::exportImage(vigra::srcImageRange(moved),
                     vigra::ImageExportInfo(fileName.c_str()).setCompression("JPEG QUALITY=95"));
}

}  // namespace orxbench
