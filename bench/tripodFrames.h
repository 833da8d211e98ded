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
  int foundX, foundY;  // the shift the tripod alignment finds for the frame
};
// The third frame is found one row short of its move. Its source is not registered to the
// others to a fraction of a pixel, and scaled up 5.5 times its full-size bitmaps are soft:
// against the first frame they differ least at the move inside the common area (472,128
// pixels against 475,406 one row short), but each row of shift leaves one more row of the
// reference uncovered, which counts wherever the reference is 1, and over the whole frame
// one row short wins (545,008 against 546,544). The same move made of one source is found
// exactly.
inline constexpr TripodFrame tripodFrames[] = {{"window_ev-2.jpg", 0, 0, 0, 0},
                                               {"window_ev0.jpg", 9, -4, 9, -4},
                                               {"window_ev+2.jpg", -6, 11, -6, 10}};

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
