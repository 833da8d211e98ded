#include "profiler/frameSamples.h"

#include "base/i18n.h"
#include "image/codecs/ImageImportInfo.h"
#include "image/codecs/codecErrors.h"
#include "image/codecs/imageCodecs.h"
#include "image/raw/RawImage.h"
#include "image/raw/rawDecoder.h"
#include "profiler/responseEstimation.h"

#include <vigra/codec.hxx>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <type_traits>

namespace orx {

namespace {

void readRows(vigra::Decoder& decoder, const FrameHeader& header, const FrameRowSink& sink) {
  FrameRow row{{nullptr, nullptr, nullptr}, decoder.getOffset(), header.bits, header.levels,
               header.width};
  for (int y = 0; y < header.height; ++y) {
    decoder.nextScanline();
    for (unsigned b = 0; b < 3; ++b) row.band[b] = decoder.currentScanlineOfBand(b);
    sink(y, row);
  }
}

template <class T>
std::uint64_t sumBand(const T* s, unsigned offset, int width) {
  std::uint64_t sum = 0;
  for (int x = 0; x < width; ++x, s += offset) sum += *s;
  return sum;
}

// The sum of `width` bytes 3 apart, 8 at a time: three little-endian words hold 8 of them at
// disjoint byte positions, whose 16-bit lane sums fill a word before they can overflow.
// Also reads the bytes in between, up to the red sample after the last green one summed
// in words: never past the row's last pixel.
std::uint64_t sumEveryThirdByte(const std::uint8_t* s, int width) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  constexpr std::uint64_t mask0 = 0x00FF0000FF0000FFull, mask1 = 0xFF0000FF0000FF00ull,
                          mask2 = 0x0000FF0000FF0000ull, lowBytes = 0x00FF00FF00FF00FFull;
  std::uint64_t sum = 0;
  int x = 0;
  while (width - x >= 9) {
    const int blocks = std::min((width - x - 1) / 8, 128);  // 128 x 510 fits a 16-bit lane
    std::uint64_t lanes = 0;
    for (int k = 0; k < blocks; ++k, s += 24, x += 8) {
      std::uint64_t w[3];
      std::memcpy(w, s, sizeof w);
      const std::uint64_t g = (w[0] & mask0) | (w[1] & mask1) | (w[2] & mask2);
      lanes += (g & lowBytes) + ((g >> 8) & lowBytes);
    }
    for (int lane = 0; lane < 4; ++lane) sum += (lanes >> (16 * lane)) & 0xFFFF;
  }
  return sum + sumBand(s, 3, width - x);
#else
  return sumBand(s, 3, width);
#endif
}

bool scanCodecFile(const std::string& path, const std::string& format,
                   const std::function<bool(const FrameHeader&, std::string&)>& accept,
                   const FrameRowSink& sink, std::string& message) {
  const ImageImportInfo info(path);
  if (info.getFileType() != format) {
    message = quoted(path) + _(" is a ") + info.getFileType() + _(" file; with -infmt ") + format +
              _(" every frame must be a ") + format + _(" file.");
    return false;
  }
  if (info.numBands() - info.numExtraBands() != 3) {
    message = quoted(path) + _(" is not an RGB image; only RGB frames can be profiled.");
    return false;
  }
  FrameHeader header;
  header.width = info.width();
  header.height = info.height();
  if (info.getPixelType() == "UINT8") {
    header.bits = 8;
    header.levels = 256;
  } else if (info.getPixelType() == "UINT16") {
    header.bits = 16;
    header.levels = 1024;
  } else {
    message = quoted(path) + _(" holds ") + info.getPixelType() +
              _(" samples; only 8-bit and 16-bit integer samples can be profiled.");
    return false;
  }
  if (!accept(header, message)) return false;
  const std::unique_ptr<vigra::Decoder> decoder = orx::decoder(info);
  readRows(*decoder, header, sink);
  decoder->close();
  return true;
}

bool scanRawFile(const std::string& path,
                 const std::function<bool(const FrameHeader&, std::string&)>& accept,
                 const FrameRowSink& sink, std::string& message) {
  RawImage image;
  if (!decodeRawFile(path, RawDecoderOptions(), image, message)) return false;
  FrameHeader header;
  header.width = image.width;
  header.height = image.height;
  header.bits = 16;
  header.levels = 1024;
  if (!accept(header, message)) return false;
  FrameRow row{{nullptr, nullptr, nullptr}, 3, 16, header.levels, header.width};
  for (int y = 0; y < header.height; ++y) {
    for (int b = 0; b < 3; ++b) row.band[b] = image.row(y) + b;
    sink(y, row);
  }
  return true;
}

// Candidates a chooser weighs at most, about: a larger frame is sampled on a grid, whose
// pixels are plenty to fill every level while the measuring stays cheap beside decoding.
constexpr double candidatePixels = 1e6;

// A fixed scramble of a pixel index, so that equally smooth pixels are taken spread out.
std::uint32_t positionHash(std::uint64_t index) {
  std::uint64_t h = index * 0x9E3779B97F4A7C15ull;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  return std::uint32_t(h >> 32);
}

}  // namespace

void FrameRow::convert(std::uint16_t* out) const {
  for (int c = 0; c < 3; ++c) {
    std::uint16_t* o = out + c;
    if (bits == 8) {
      const auto* s = static_cast<const std::uint8_t*>(band[c]);
      for (int x = 0; x < width; ++x, s += offset, o += 3) *o = *s;
    } else {
      const auto* s = static_cast<const std::uint16_t*>(band[c]);
      for (int x = 0; x < width; ++x, s += offset, o += 3)
        *o = std::uint16_t((std::uint32_t(*s) * std::uint32_t(levels)) >> 16);
    }
  }
}

double FrameRow::greenSum() const {
  if (bits == 8) {
    const auto* green = static_cast<const std::uint8_t*>(band[1]);
    // Interleaved RGB: the blue sample and the next pixel's red follow each green one.
    if (offset == 3 && band[2] == green + 1)
      return double(sumEveryThirdByte(green, width));
    return double(sumBand(green, offset, width));
  }
  double sum = 0;
  for (int x = 0; x < width; ++x) sum += level(x, 1);
  return sum;
}

bool scanFrame(const std::string& path, const std::string& format,
               const std::function<bool(const FrameHeader&, std::string&)>& accept,
               const FrameRowSink& sink, std::string& message) {
  try {
    if (format == "DCRAW") return scanRawFile(path, accept, sink, message);
    return scanCodecFile(path, format, accept, sink, message);
  } catch (const std::exception& e) {
    message = e.what();
    if (message.find(path) == std::string::npos) message = quoted(path) + ": " + message;
    return false;
  }
}

CandidateGrid::CandidateGrid(const FrameHeader& header) {
  const double pixels = double(header.width) * double(header.height);
  step = std::max(1, int(std::sqrt(pixels / candidatePixels)));
  columns = header.width > 1 ? (header.width - 2) / step + 1 : 0;
  rows = header.height > 0 ? (header.height - 1) / step + 1 : 0;
}

CandidateLevels::CandidateLevels(const FrameHeader& header) : grid_(header), width_(header.width) {
  const std::size_t values = 3 * std::size_t(grid_.columns) * std::size_t(grid_.rows);
  if (header.levels <= 256) bytes_.reset(new std::uint8_t[values]);
  else words_.reset(new std::uint16_t[values]);
}

void CandidateLevels::addRow(int y, const FrameRow& row) {
  if (!grid_.holdsRow(y)) return;
  const std::size_t start = 3 * std::size_t(y / grid_.step) * std::size_t(grid_.columns);
  auto fill = [&](auto* out) {
    using Level = std::remove_reference_t<decltype(*out)>;
    for (int i = 0; i < grid_.columns; ++i, out += 3)
      for (int c = 0; c < 3; ++c) out[c] = Level(row.level(1 + i * grid_.step, c));
  };
  if (bytes_) fill(bytes_.get() + start);
  else fill(words_.get() + start);
}

SmoothPixelChooser::SmoothPixelChooser(const FrameHeader& header, int perLevel)
    : header_(header),
      perLevel_(std::size_t(std::max(1, perLevel))),
      grid_(header),
      best_(header.levels) {
  for (auto& row : rows_) row.resize(std::size_t(header.width) * 3);
}

// Rows next to a grid row are read as its neighbours; the others are never looked at.
bool SmoothPixelChooser::needsRow(int y) const {
  const int r = y % grid_.step;
  return r == 0 || r == 1 || r == grid_.step - 1;
}

void SmoothPixelChooser::addRow(int y, const FrameRow& row) {
  std::rotate(rows_, rows_ + 1, rows_ + 3);
  if (needsRow(y)) row.convert(rows_[2].data());
  if (++rowsHeld_ >= 3) chooseInRow(y - 1);
}

// Keeps the perLevel smallest keys; the largest of them becomes the bar. Keys are unique
// but for hash collisions, and a later pixel never displaces an earlier one of equal key.
void SmoothPixelChooser::prune(Level& level) const {
  auto& kept = level.kept;
  const auto order = [](const Candidate& a, const Candidate& b) {
    return a.key != b.key ? a.key < b.key : a.pixel.index < b.pixel.index;
  };
  std::nth_element(kept.begin(), kept.begin() + std::ptrdiff_t(perLevel_ - 1), kept.end(), order);
  kept.resize(perLevel_);
  level.bar = kept.back().key;
}

void SmoothPixelChooser::chooseInRow(int y) {
  if (!grid_.holdsRow(y)) return;
  const int w = header_.width;
  const int step = grid_.step;
  const std::uint16_t* up = rows_[0].data();
  const std::uint16_t* mid = rows_[1].data();
  const std::uint16_t* down = rows_[2].data();
  for (int x = 1; x + 1 < w; x += step) {
    Level& level = best_[mid[3 * x + 1]];
    // Only pixels smoother than the bar can join: stop measuring above it.
    const int limit = int(std::min<std::uint64_t>(level.bar >> 32, 65536));
    int roughness = 0;
    for (int c = 0; c < 3 && roughness <= limit; ++c) {
      const int centre = mid[3 * x + c];
      for (int dx = -1; dx <= 1; ++dx) {
        const int i = 3 * (x + dx) + c;
        roughness = std::max({roughness, std::abs(up[i] - centre), std::abs(mid[i] - centre),
                              std::abs(down[i] - centre)});
      }
    }
    if (roughness > limit) continue;
    const std::uint64_t index = std::uint64_t(y) * std::uint64_t(w) + std::uint64_t(x);
    const std::uint64_t key = (std::uint64_t(roughness) << 32) | positionHash(index);
    if (key >= level.bar) continue;
    if (level.kept.empty()) level.kept.reserve(poolSize());
    level.kept.push_back({key, {index, {mid[3 * x], mid[3 * x + 1], mid[3 * x + 2]}}});
    if (level.kept.size() == poolSize()) prune(level);
  }
}

std::vector<ChosenPixel> SmoothPixelChooser::chosen() {
  std::vector<ChosenPixel> pixels;
  pixels.reserve(best_.size() * perLevel_);
  for (Level& level : best_) {
    if (level.kept.size() > perLevel_) prune(level);
    for (const Candidate& candidate : level.kept) pixels.push_back(candidate.pixel);
  }
  std::sort(pixels.begin(), pixels.end(),
            [](const ChosenPixel& a, const ChosenPixel& b) { return a.index < b.index; });
  return pixels;
}

}  // namespace orx
