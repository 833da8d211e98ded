/*
 * Reads Radiance RGBE images. init opens the file and parses the header for the size. Each
 * nextScanline then decodes one scan line into 4-byte RGBE pixels and converts it to interleaved
 * R, G, B floats, which currentScanlineOfBand hands out. Impl holds the file, the size, the row
 * count and both line buffers, and faults in the file's structure raise through throwFileError.
 */
#include "image/codecs/HDRDecoder.h"

#include "image/codecs/codecErrors.h"
#include "base/i18n.h"
#include "image/codecs/pixelTypes.h"

#include <vigra/error.hxx>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Header lines are short text; a longer one means the file is not what its first bytes claim.
constexpr std::size_t maxHeaderLine = 65536;
// New run-length scan lines exist only for these widths.
constexpr int minRunLengthWidth = 8;
// Wider lines cannot be new run-length: the width sits in start[2] and start[3] with start[2]'s
// top bit clear, which leaves 15 bits, so the most is 32767.
constexpr int maxRunLengthWidth = 0x7fff;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Example: mantissa 128 with exponent 129 gives 128 x 2^-7 = 1.0, while exponent 0 gives 0
// whatever the mantissa.
float rgbeSample(unsigned char mantissa, unsigned char exponent) {
  return exponent == 0 ? 0.0f : std::ldexp(float(mantissa), int(exponent) - 136);
}

}  // namespace

struct orx::HDRDecoder::Impl {
  std::string fileName;
  std::unique_ptr<std::FILE, FileCloser> file;
  int width = 0;
  int height = 0;
  int rowsRead = 0;
  std::vector<unsigned char> rgbe;  // one scan line, 4 bytes a pixel; made on the first read
  std::vector<float> row;           // the same line as R, G, B floats

  [[noreturn]] void truncated() const {
    throwFileError(N_("\"%s\" is truncated: the Radiance image ends before its last row."),
                   fileName);
  }
  [[noreturn]] void damaged() const {
    throwFileError(N_("\"%s\" is damaged: a Radiance scan line is not encoded correctly."),
                   fileName);
  }

  bool readLine(std::string& line);
  void readHeader();
  int byte();
  void readFlat(const unsigned char first[4]);
  void readRunLength();
  void readRow();
};

// False at the end of the file; a line too long to be header text is refused.
bool orx::HDRDecoder::Impl::readLine(std::string& line) {
  line.clear();
  // The '\n' is consumed but not kept, and a last line without one reads as the end of the file.
  for (int c = getc_unlocked(file.get()); c != '\n'; c = getc_unlocked(file.get())) {
    if (c == EOF) return false;
    if (line.size() == maxHeaderLine)
      throwFileError(N_("\"%s\" is not a Radiance RGBE image: its header is not text."), fileName);
    line += char(c);
  }
  return true;
}

void orx::HDRDecoder::Impl::readHeader() {
  std::string line;
  if (!readLine(line) || line.compare(0, 2, "#?") != 0)
    throwFileError(N_("\"%s\" is not a Radiance RGBE image."), fileName);
  for (;;) {
    if (!readLine(line))
      throwFileError(N_("\"%s\" is truncated: the Radiance header has no end."), fileName);
    if (line.empty()) break;
    if (line.compare(0, 7, "FORMAT=") == 0 && line != "FORMAT=32-bit_rle_rgbe")
      throwFileError(N_("\"%s\" is not in the RGBE format; only 32-bit_rle_rgbe Radiance "
                        "images can be opened."),
                     fileName);
  }
  long h = 0, w = 0;
  char end = ' ';
  // fields is 2 when the line ends right after the width, which leaves end at its initial space,
  // so "-Y 480 +X 640" passes while "-Y 480 +X 640x" is refused.
  const int fields = readLine(line) ? std::sscanf(line.c_str(), "-Y %ld +X %ld%c", &h, &w, &end) : 0;
  if (fields < 2 || !std::isspace(static_cast<unsigned char>(end)))
    throwFileError(N_("\"%s\" has no size line of the form \"-Y height +X width\"; only Radiance "
                      "images stored top to bottom, left to right can be opened."),
                   fileName);
  // The width bound keeps 4 * width, the RGBE line's index range, within int.
  if (w < 1 || h < 1 || w > INT_MAX / 4 || h > INT_MAX)
    throwFileError(N_("\"%s\" has an invalid image size."), fileName);
  width = int(w);
  height = int(h);
}

int orx::HDRDecoder::Impl::byte() {
  const int c = getc_unlocked(file.get());
  if (c == EOF) truncated();
  return c;
}

// A flat scan line whose first pixel is `first`. A pixel (1, 1, 1, n) repeats the previous pixel
// n times, n shifted 8 bits further for each such pixel in a row.
void orx::HDRDecoder::Impl::readFlat(const unsigned char first[4]) {
  int shift = 0;
  unsigned char pixel[4];
  std::memcpy(pixel, first, 4);
  for (int x = 0;;) {
    if (pixel[0] == 1 && pixel[1] == 1 && pixel[2] == 1) {
      // A repeat pixel needs a previous pixel, so x == 0 is damage, and a shift above 16 means a
      // fourth repeat pixel in a row.
      if (x == 0 || shift > 16) damaged();
      // Example: (1,1,1,2) then (1,1,1,1) repeats the previous pixel 2 times, then 1 << 8 = 256
      // more times; a count of 0 writes nothing but still raises the shift.
      const long count = long(pixel[3]) << shift;
      if (count > width - x) damaged();
      for (long i = 0; i < count; ++i, ++x) std::memcpy(&rgbe[4 * x], &rgbe[4 * (x - 1)], 4);
      shift += 8;
    } else {
      std::memcpy(&rgbe[4 * x], pixel, 4);
      ++x;
      shift = 0;
    }
    // Returning before the next fread leaves the file at the next line's first byte.
    if (x == width) return;
    if (std::fread(pixel, 1, 4, file.get()) != 4) truncated();
  }
}

// Each of the four components in turn, as runs (count above 128: one byte repeated count - 128
// times) and literal stretches (count bytes).
void orx::HDRDecoder::Impl::readRunLength() {
  for (int c = 0; c < 4; ++c) {
    for (int x = 0; x < width;) {
      int count = byte();
      if (count > 128) {
        count -= 128;
        if (count > width - x) damaged();
        const unsigned char value = static_cast<unsigned char>(byte());
        for (int i = 0; i < count; ++i, ++x) rgbe[4 * x + c] = value;
      } else {
        // A literal count of 0 would leave x where it is and loop forever, so it is damage, as is
        // any count past the line's end.
        if (count == 0 || count > width - x) damaged();
        for (int i = 0; i < count; ++i, ++x) rgbe[4 * x + c] = static_cast<unsigned char>(byte());
      }
    }
  }
}

void orx::HDRDecoder::Impl::readRow() {
  unsigned char start[4];
  if (std::fread(start, 1, 4, file.get()) != 4) truncated();
  // Any other start, including old run-length repeat pixels, is read by readFlat.
  const bool runLength = width >= minRunLengthWidth && width <= maxRunLengthWidth &&
                         start[0] == 2 && start[1] == 2 && (start[2] & 0x80) == 0;
  if (!runLength) {
    readFlat(start);
  } else {
    // New run-length lines repeat the width in start[2] and start[3]; a mismatch is damage.
    if (((start[2] << 8) | start[3]) != width) damaged();
    readRunLength();
  }
  // Band c of pixel x lands at 3 * x + c, which matches the offset of 3 from getOffset.
  for (int x = 0; x < width; ++x)
    for (int c = 0; c < 3; ++c) row[3 * x + c] = rgbeSample(rgbe[4 * x + c], rgbe[4 * x + 3]);
}

orx::HDRDecoder::HDRDecoder() = default;

orx::HDRDecoder::~HDRDecoder() = default;

void orx::HDRDecoder::init(const std::string& fileName) {
  // A fresh Impl for each init drops any earlier file and buffers, and the header is parsed at
  // once so the size is known before the first row.
  impl = std::make_unique<Impl>();
  impl->fileName = fileName;
  impl->file.reset(std::fopen(fileName.c_str(), "rb"));
  if (!impl->file) throwFileError(N_("\"%s\" cannot be opened."), fileName);
  impl->readHeader();
}

// impl stays, so width and height still answer after close, while nextScanline fails its
// precondition.
void orx::HDRDecoder::close() {
  if (impl) impl->file.reset();
}

void orx::HDRDecoder::abort() { close(); }

std::string orx::HDRDecoder::getFileType() const { return "HDR"; }

std::string orx::HDRDecoder::getPixelType() const { return floatPixelType(); }

unsigned int orx::HDRDecoder::getWidth() const { return impl ? impl->width : 0; }

unsigned int orx::HDRDecoder::getHeight() const { return impl ? impl->height : 0; }

unsigned int orx::HDRDecoder::getNumBands() const { return 3; }

unsigned int orx::HDRDecoder::getOffset() const { return 3; }

const void* orx::HDRDecoder::currentScanlineOfBand(unsigned int band) const {
  vigra_precondition(impl && band < 3 && !impl->row.empty(),
                     "HDRDecoder: scan lines exist for bands 0 to 2 after nextScanline()");
  return impl->row.data() + band;
}

void orx::HDRDecoder::nextScanline() {
  vigra_precondition(impl && impl->file && impl->rowsRead < impl->height,
                     "HDRDecoder: nextScanline() past the last row or after close()");
  // The buffers are sized once from the header and reused for every later row.
  if (impl->row.empty()) {
    impl->rgbe.resize(4 * std::size_t(impl->width));
    impl->row.resize(3 * std::size_t(impl->width));
  }
  impl->readRow();
  ++impl->rowsRead;
}
