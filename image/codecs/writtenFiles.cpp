/*
 * Checks a just-written image file by reading it back with plain stdio, one test per type. PNG,
 * PNM and BMP are each opened once and tested from their headers or tail bytes. HDR is instead
 * decoded in full through HDRDecoder. The BMP size patch rewrites the header's file-size field in
 * place. All stdio handles are owned by File, so every early return closes them.
 */
#include "image/codecs/writtenFiles.h"

#include "image/codecs/HDRDecoder.h"

#include <signal.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

namespace {

// unique_ptr calls its deleter only for a non-null pointer, so fclose never receives null.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Leaves the position at the end of the file; -1 on failure, which every caller's ">=" comparison
// treats as too short.
long fileSize(std::FILE* f) {
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  return std::ftell(f);
}

// The last `n` bytes, or false when the file is shorter.
bool readTail(std::FILE* f, unsigned char* bytes, long n) {
  // A failed fileSize (-1) or a file shorter than n fails the first test, so fseek is never asked
  // to go before the start.
  return fileSize(f) >= n && std::fseek(f, -n, SEEK_END) == 0 &&
         std::fread(bytes, 1, std::size_t(n), f) == std::size_t(n);
}

// Whole only when the last 12 bytes equal this fixed end-chunk pattern exactly; anything appended
// after the end chunk also fails.
bool pngComplete(std::FILE* f) {
  static const unsigned char endChunk[12] = {0,   0,   0,   0,    'I',  'E',
                                             'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  unsigned char tail[12];
  return readTail(f, tail, 12) && std::memcmp(tail, endChunk, 12) == 0;
}

// The next number of a PNM header, past white space and comments; -1 when there is none.
long pnmNumber(std::FILE* f) {
  int c = std::fgetc(f);
  // A '#' starts a comment that runs to the end of its line; e.g. "  # note\n640 " yields 640.
  while (c != EOF && (std::isspace(c) || c == '#')) {
    if (c == '#')
      while (c != EOF && c != '\n') c = std::fgetc(f);
    c = std::fgetc(f);
  }
  if (c == EOF || !std::isdigit(c)) return -1;
  long value = 0;
  for (; c != EOF && std::isdigit(c); c = std::fgetc(f)) {
    value = value * 10 + (c - '0');
    // Capping at 2^31 keeps value * 10 from overflowing long on any header, however many digits it
    // has.
    if (value > (1L << 31)) return -1;
  }
  // One white space character ends the number; after the last header number the pixels start.
  return c != EOF && std::isspace(c) ? value : -1;
}

bool pnmComplete(std::FILE* f) {
  char magic[2];
  if (std::fread(magic, 1, 2, f) != 2 || magic[0] != 'P' || magic[1] < '1' || magic[1] > '6')
    return false;
  const int kind = magic[1] - '0';
  const long width = pnmNumber(f), height = pnmNumber(f);
  // Bitmaps (P1, P4) carry no maximum value in their header, so 1 is used and no third number is
  // read.
  const long maxValue = kind == 1 || kind == 4 ? 1 : pnmNumber(f);
  if (width < 0 || height < 0 || maxValue <= 0) return false;
  const long bands = kind == 3 || kind == 6 ? 3 : 1;
  // pnmNumber has consumed exactly the one white space after the last header number, so this is
  // the first pixel byte.
  const long pixelStart = std::ftell(f);
  if (kind >= 4) {
    const long rowBytes =
        kind == 4 ? (width + 7) / 8 : width * bands * (maxValue > 255 ? 2 : 1);
    return fileSize(f) >= pixelStart + rowBytes * height;
  }
  // Plain (text) samples: all of them there, and the last one not cut short. vigra's plain
  // writer adds a row after the image, so more samples than the header's are whole too.
  long samples = 0;
  bool inNumber = false;
  int c = 0, last = ' ';
  while ((c = std::fgetc(f)) != EOF) {
    const bool digit = std::isdigit(c) != 0;
    if (digit && !inNumber) ++samples;
    inNumber = digit;
    last = c;
  }
  // A trailing digit with no white space after it may be a cut sample, so the file must end in
  // white space. An empty body has 0 samples and fails unless width or height is 0.
  return samples >= width * height * bands && std::isspace(last);
}

std::uint32_t littleEndian(const unsigned char* p, int bytes) {
  std::uint32_t value = 0;
  // Builds from the highest byte down: {1, 2} with bytes 2 gives 0x0201 = 513.
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
  return value;
}

bool bmpComplete(std::FILE* f) {
  // 34 bytes reach through the compression field at offsets 30 to 33.
  unsigned char header[34];
  if (std::fread(header, 1, sizeof header, f) != sizeof header || header[0] != 'B' ||
      header[1] != 'M')
    return false;
  const std::uint32_t compression = littleEndian(header + 30, 4);
  if (compression == 1 || compression == 2) {  // run lengths end with an end-of-bitmap code
    unsigned char tail[2];
    return readTail(f, tail, 2) && tail[0] == 0 && tail[1] == 1;
  }
  const std::int64_t pixelStart = littleEndian(header + 10, 4);
  // Width and height are signed 32-bit fields; widening to int64 keeps rowBytes * height from
  // overflowing.
  const std::int64_t width = std::int32_t(littleEndian(header + 18, 4));
  std::int64_t height = std::int32_t(littleEndian(header + 22, 4));
  // A negative height marks a top-down bitmap; the row count is its magnitude.
  if (height < 0) height = -height;
  const std::int64_t bits = littleEndian(header + 28, 2);
  // Rows are padded to whole 32-bit words: width 3 at 24 bits is 72 bits, (72 + 31) / 32 * 4 = 12
  // bytes.
  const std::int64_t rowBytes = (width * bits + 31) / 32 * 4;
  return width >= 0 && fileSize(f) >= pixelStart + rowBytes * height;
}

bool rgbeComplete(const std::string& fileName) {
  try {
    orx::HDRDecoder decoder;
    decoder.init(fileName);
    // Decoding every scan line reaches the end of the pixel data; a short file makes the decoder
    // throw, which counts as incomplete.
    for (unsigned int y = 0; y < decoder.getHeight(); ++y) decoder.nextScanline();
    decoder.close();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

bool orx::isWrittenFileComplete(const std::string& fileName, const std::string& fileType) {
  if (fileType == "HDR") return rgbeComplete(fileName);
  // Types without a check here are reported whole without opening the file.
  if (fileType != "PNG" && fileType != "PNM" && fileType != "BMP") return true;
  const File f(std::fopen(fileName.c_str(), "rb"));
  // A file that cannot be reopened for reading counts as incomplete.
  if (!f) return false;
  if (fileType == "PNG") return pngComplete(f.get());
  if (fileType == "PNM") return pnmComplete(f.get());
  return bmpComplete(f.get());
}

bool orx::correctBmpFileSize(const std::string& fileName) {
  File f(std::fopen(fileName.c_str(), "r+b"));
  if (!f) return false;
  const long size = fileSize(f.get());
  // The size field spans bytes 2 to 5, so shorter files have none, and a size above 32 bits cannot
  // be stored.
  if (size < 6 || size > 0xFFFFFFFFL || std::fseek(f.get(), 2, SEEK_SET) != 0) return false;
  unsigned char field[4];
  // Stores the size least significant byte first, the byte order the header fields use.
  for (int i = 0; i < 4; ++i) field[i] = static_cast<unsigned char>(size >> (8 * i));
  const bool written = std::fwrite(field, 1, 4, f.get()) == 4;
  // Buffered bytes reach the file only at fclose, so its result decides success; release() keeps
  // File from closing the handle a second time.
  return std::fclose(f.release()) == 0 && written;
}

void orx::ignoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }
