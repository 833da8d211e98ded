// Reads the frames of a bracket for the response fit: each frame's integer samples as
// levels, row by row, and the grid of pixels the fit samples.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orx {

// A frame's size and its level count: 256 for 8-bit samples, 1024 bins for 16-bit ones.
struct FrameHeader {
  int width = 0;
  int height = 0;
  int levels = 0;
  int bits = 0;  // 8 or 16
};

// One decoded row, read where it lies: level(x, c) of channel c (0 R, 1 G, 2 B) of pixel x.
// Only the pixels a reader asks for are converted to levels.
struct FrameRow {
  const void* band[3];
  unsigned offset;  // samples between two pixels of a band
  int bits;         // 8 or 16
  int levels;
  int width;

  int level(int x, int c) const {
    const std::size_t i = std::size_t(x) * offset;
    if (bits == 8) return static_cast<const std::uint8_t*>(band[c])[i];
    const std::uint16_t sample = static_cast<const std::uint16_t*>(band[c])[i];
    return int((std::uint32_t(sample) * std::uint32_t(levels)) >> 16);
  }
  // The sum of the green levels of the row.
  double greenSum() const;
};

// Called with each row.
using FrameRowSink = std::function<void(int y, const FrameRow& row)>;

// Reads `path` in `format` ("JPEG", "TIFF" through the codec layer, "DCRAW" through the raw
// decoder as linear 16-bit). `accept` sees the header before any row and may refuse the
// frame by returning false with its reason in `message`. False with `message` naming the
// file when it cannot be read, holds no RGB samples of 8 or 16 bits, or is refused.
bool scanFrame(const std::string& path, const std::string& format,
               const std::function<bool(const FrameHeader&, std::string&)>& accept,
               const FrameRowSink& sink, std::string& message);

// The pixels whose levels the fit samples in every frame: a regular grid over the frame,
// every `step`th pixel of every `step`th row from (step / 2, step / 2), with a step that
// keeps about a quarter of a million of them. They are chosen by position alone, so the same
// pixels stand for the scene whatever the frames' order, depth or levels; the fit's weights
// then choose among each pixel's values by exposure.
struct SampleGrid {
  explicit SampleGrid(const FrameHeader& header);
  int step = 1;
  int columns = 0, rows = 0;

  std::size_t count() const { return std::size_t(columns) * std::size_t(rows); }
  bool holdsRow(int y) const { return y % step == step / 2; }
  int column(int i) const { return step / 2 + i * step; }
};

}  // namespace orx
