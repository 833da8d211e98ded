// Reads the frames of a bracket for the response fit: each frame's integer samples as
// levels, row by row, and the pixels the fit samples, chosen in smooth areas of one frame.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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
  // Levels of all pixels, width x R, G, B, into `levels`.
  void convert(std::uint16_t* levels) const;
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

// A pixel of the frame a chooser was fed: its index y * width + x and its levels.
struct ChosenPixel {
  std::uint64_t index = 0;
  std::uint16_t levels[3] = {0, 0, 0};
};

// The pixels a SmoothPixelChooser weighs in a frame: rows y and columns x with
// y % step == 0 and x % step == 1 % step, inside the border. A frame of 4 megapixels or more
// is weighed on a grid (step > 1) of about 1 megapixel.
struct CandidateGrid {
  explicit CandidateGrid(const FrameHeader& header);
  int step = 1;
  int columns = 0, rows = 0;  // grid positions x = 1 + i * step, y = j * step in the frame

  bool holdsRow(int y) const { return y % step == 0; }
  // The grid position of pixel index y * width + x of a grid pixel.
  std::size_t position(std::uint64_t index, int width) const {
    const int y = int(index / std::uint64_t(width)), x = int(index % std::uint64_t(width));
    return std::size_t(y / step) * std::size_t(columns) + std::size_t((x - 1) / step);
  }
};

// The levels of a frame's candidate pixels, kept while the chosen pixels are not yet known.
class CandidateLevels {
 public:
  explicit CandidateLevels(const FrameHeader& header);
  void addRow(int y, const FrameRow& row);
  // Level of channel c of a grid pixel, given by its index y * width + x.
  int level(std::uint64_t index, int c) const {
    const std::size_t i = 3 * grid_.position(index, width_) + std::size_t(c);
    return bytes_ ? bytes_[i] : words_[i];
  }

 private:
  CandidateGrid grid_;
  int width_;
  // Grid rows as they come (never read unwritten): bytes for 8-bit frames, which halves the
  // fresh memory a frame held beside the middle one needs.
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::unique_ptr<std::uint16_t[]> words_;
};

// Chooses up to `perLevel` pixels for each green level of a frame fed row by row: the
// smoothest ones (the least largest difference to the 8 neighbours over R, G and B), ties
// broken by a fixed hash of the position so that equal areas are sampled spread out. Only the
// pixels of the frame's CandidateGrid are weighed; border pixels never are. The result is the
// same for the same frame on every run.
class SmoothPixelChooser {
 public:
  SmoothPixelChooser(const FrameHeader& header, int perLevel);
  void addRow(int y, const FrameRow& row);
  // The chosen pixels, ascending by index (once all rows are fed).
  std::vector<ChosenPixel> chosen();

 private:
  void chooseInRow(int y);
  bool needsRow(int y) const;

  FrameHeader header_;
  std::size_t perLevel_;
  CandidateGrid grid_;
  std::vector<std::uint16_t> rows_[3];  // rows y - 2, y - 1, y
  int rowsHeld_ = 0;
  struct Candidate {
    std::uint64_t key;  // roughness, then the position hash
    ChosenPixel pixel;
  };
  // Per level, the best pixels so far: the perLevel smallest keys lie among them once the
  // level is pruned, and only keys below `bar` may still join. Appending and pruning now and
  // then costs far less than keeping a heap in order for every taker.
  struct Level {
    std::vector<Candidate> kept;
    std::uint64_t bar = ~std::uint64_t(0);
  };
  void prune(Level& level) const;
  // Room for a quarter more than the pixels kept: pruning stays rare, fresh memory small.
  std::size_t poolSize() const { return perLevel_ + perLevel_ / 4 + 1; }
  std::vector<Level> best_;
};

}  // namespace orx
