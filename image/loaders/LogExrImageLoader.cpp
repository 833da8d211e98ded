/*
 * Opens the file on OpenEXR's thread pool and checks its data window before anything is allocated.
 * It lays out the full pyramid and points a frame buffer at the base window, so readPixels decodes
 * straight into the level. computeRange then takes each channel's extremes from those rows, and
 * finishFullLoad uses them.
 */
#include "image/loaders/LogExrImageLoader.h"

#include "image/codecs/ImageImportInfo.h"
#include "toolkit/ProgressScope.h"
#include "image/codecs/codecErrors.h"
#include "base/i18n.h"
#include "image/codecs/imageCodecs.h"
#include "image/loaders/imageLoading.h"
#include "base/paths.h"
#include "base/parallel.h"

#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfThreading.h>

#include <cstdint>
#include <vector>

namespace {

// Only the window that the system writes can be read into the level: one that starts at
// (0, 0) and has the size the codec layer reported.
void checkDataWindow(const Imf::InputFile& file, const orx::ImageImportInfo& info) {
  const Imath::Box2i& dw = file.header().dataWindow();
  if (dw.min.x != 0 || dw.min.y != 0 || std::int64_t(dw.max.x) + 1 != info.width() ||
      std::int64_t(dw.max.y) + 1 != info.height())
    orx::throwFileError(N_("\"%s\" is not an image cache file: its data window does not start "
                           "at (0, 0) with the size of its image."),
                        info.getFileName());
}

Imf::FrameBuffer levelFrameBuffer(const orx::RgbHalfRows& rows) {
  // Pixels interleave R, G and B halves. rowStride already counts halves (pixels times 3), so a
  // level 4100 pixels wide gives a yStride of 12300 halves, 24600 bytes.
  const std::size_t xStride = 3 * sizeof(half);
  const std::size_t yStride = std::size_t(rows.rowStride) * sizeof(half);
  char* base = reinterpret_cast<char*>(rows.origin);
  Imf::FrameBuffer frame;
  // G and B start one and two halves past R, so the three slices share one pixel layout; a channel
  // the file lacks is filled with 0.0.
  frame.insert("R", Imf::Slice(Imf::HALF, base, xStride, yStride, 1, 1, 0.0));
  frame.insert("G", Imf::Slice(Imf::HALF, base + sizeof(half), xStride, yStride, 1, 1, 0.0));
  frame.insert("B", Imf::Slice(Imf::HALF, base + 2 * sizeof(half), xStride, yStride, 1, 1, 0.0));
  return frame;
}

// Each channel's smallest and largest value on one row of log2 pixels.
void rangeRow(const half* pixels, int width, orx::ChannelStatistics (&stats)[3]) {
  for (int x = 0; x < width; ++x, pixels += 3)
    for (int c = 0; c < 3; ++c) stats[c].add(float(pixels[c]));
}

}  // namespace

orx::LogExrImageLoader::LogExrImageLoader(const ImageImportInfo& info)
    : ImageData(0, 0), info(info) {
  runLoadJob(info.getFileName(), sigc::mem_fun(*this, &LogExrImageLoader::load));
}

void orx::LogExrImageLoader::load() {
  startExrThreads();
  // The pool started just before is the one whose size globalThreadCount gives the file.
  Imf::InputFile file(info.getFileName().c_str(), Imf::globalThreadCount());
  checkDataWindow(file, info);
  placeFullPyramid(info.width(), info.height());
  const RgbHalfRows rows = baseWindow();
  file.setFrameBuffer(levelFrameBuffer(rows));
  ProgressScope progress(4);
  // With the window starting at (0, 0), file scanline y lands on row y, and rows 0 to height - 1
  // are every row.
  file.readPixels(0, rows.height - 1);
  progress.step();
  computeRange();
  finishFullLoad(*this, progress);
}

void orx::LogExrImageLoader::computeRange() {
  const RgbHalfRows rows = baseWindow();
  const std::vector<RgbStatistics> found =
      rowsInParallel<RgbStatistics>(rows.height, [&](int y, RgbStatistics& mine) {
        rangeRow(rows.row(y), rows.width, mine.channel);
      });
  RgbStatistics all;
  for (const RgbStatistics& f : found)
    for (int c = 0; c < 3; ++c) all.channel[c].merge(f.channel[c]);
  // These ranges must be set before finishFullLoad, whose dynamic-range limit reads them.
  for (int c = 0; c < 3; ++c) {
    minimum[c] = all.channel[c].minimum;
    maximum[c] = all.channel[c].maximum;
  }
}
