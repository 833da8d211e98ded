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
#include <exception>
#include <memory>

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
double sumBand(const T* s, unsigned offset, int width) {
  std::uint64_t sum = 0;
  for (int x = 0; x < width; ++x, s += offset) sum += *s;
  return double(sum);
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
  if (bits == 8) return sumBand(static_cast<const std::uint8_t*>(band[1]), offset, width);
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

SmoothPixelChooser::SmoothPixelChooser(const FrameHeader& header, int perLevel)
    : header_(header), perLevel_(std::size_t(std::max(1, perLevel))), best_(header.levels) {
  const double pixels = double(header.width) * double(header.height);
  step_ = std::max(1, int(std::sqrt(pixels / candidatePixels)));
  for (auto& row : rows_) row.resize(std::size_t(header.width) * 3);
  for (auto& heap : best_) heap.reserve(perLevel_);
}

void SmoothPixelChooser::addRow(int y, const FrameRow& row) {
  std::rotate(rows_, rows_ + 1, rows_ + 3);
  row.convert(rows_[2].data());
  if (++rowsHeld_ >= 3) chooseInRow(y - 1);
}

void SmoothPixelChooser::chooseInRow(int y) {
  const int w = header_.width;
  const std::uint16_t* up = rows_[0].data();
  const std::uint16_t* mid = rows_[1].data();
  const std::uint16_t* down = rows_[2].data();
  if (y % step_ != 0) return;
  for (int x = 1; x + 1 < w; x += step_) {
    auto& heap = best_[mid[3 * x + 1]];
    // A full heap takes only pixels smoother than its roughest: stop measuring above that.
    const int limit = heap.size() == perLevel_ ? int(heap.front().key >> 32) : 65536;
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
    if (heap.size() == perLevel_ && key >= heap.front().key) continue;
    Candidate candidate{key, {index, {mid[3 * x], mid[3 * x + 1], mid[3 * x + 2]}}};
    if (heap.size() == perLevel_) {
      std::pop_heap(heap.begin(), heap.end());
      heap.back() = candidate;
    } else {
      heap.push_back(candidate);
    }
    std::push_heap(heap.begin(), heap.end());
  }
}

std::vector<ChosenPixel> SmoothPixelChooser::chosen() const {
  std::vector<ChosenPixel> pixels;
  pixels.reserve(best_.size() * perLevel_);
  for (const auto& heap : best_)
    for (const Candidate& candidate : heap) pixels.push_back(candidate.pixel);
  std::sort(pixels.begin(), pixels.end(),
            [](const ChosenPixel& a, const ChosenPixel& b) { return a.index < b.index; });
  return pixels;
}

}  // namespace orx
