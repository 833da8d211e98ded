#include "profiler/frameSamples.h"

#include "base/i18n.h"
#include "image/codecs/ImageImportInfo.h"
#include "image/codecs/claimedSize.h"
#include "image/codecs/codecErrors.h"
#include "image/codecs/imageCodecs.h"
#include "image/raw/RawImage.h"
#include "image/raw/rawDecoder.h"

#include <vigra/codec.hxx>

#include <algorithm>
#include <cmath>
#include <cstring>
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
  // The caps of the image loaders, before a frame too large is decoded to its end.
  checkClaimedSize(path, std::uint64_t(info.width()), std::uint64_t(info.height()));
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

// Pixels sampled, about: on a real bracket the fit then follows an all-pixel calibration
// as closely as from every pixel, while gathering them stays cheap beside decoding.
constexpr double sampledPixels = 262144;

}  // namespace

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

SampleGrid::SampleGrid(const FrameHeader& header) {
  const double pixels = double(header.width) * double(header.height);
  step = std::max(1, int(std::lround(std::sqrt(pixels / sampledPixels))));
  columns = header.width > step / 2 ? (header.width - 1 - step / 2) / step + 1 : 0;
  rows = header.height > step / 2 ? (header.height - 1 - step / 2) / step + 1 : 0;
}

}  // namespace orx
