#include "image/codecs/jpegStructure.h"

#include <memory>

namespace {

constexpr int markerSOI = 0xD8;
constexpr int markerEOI = 0xD9;
constexpr int markerTEM = 0x01;

bool isRestartMarker(int m) { return m >= 0xD0 && m <= 0xD7; }

// Bytes of a stream through a block buffer: the walk touches every byte of the file.
class ByteReader {
 public:
  // The buffer is left unset: a small file, a thumbnail say, touches a page or two of it.
  explicit ByteReader(std::FILE* f) : file(f), buffer(new unsigned char[bufferSize]) {}
  int get() {
    if (next == end && !fill()) return EOF;
    return *next++;
  }
  bool skip(long count) {
    while (count > 0) {
      if (next == end && !fill()) return false;
      const long step = end - next < count ? long(end - next) : count;
      next += step;
      count -= step;
    }
    return true;
  }

 private:
  bool fill() {
    next = buffer.get();
    end = next + std::fread(buffer.get(), 1, bufferSize, file);
    return next != end;
  }
  static constexpr std::size_t bufferSize = 65536;
  std::FILE* file;
  std::unique_ptr<unsigned char[]> buffer;
  const unsigned char* next = nullptr;
  const unsigned char* end = nullptr;
};

// The code of the next marker that carries a length field or ends the image: like libjpeg,
// bytes before a marker (entropy-coded data or junk) are passed over, as are stuffed zeros,
// fill bytes and the markers without a length. -1 at the end of the stream.
int nextMarker(ByteReader& in) {
  for (int c = in.get(); c != EOF; c = in.get()) {
    if (c != 0xFF) continue;
    int m = in.get();
    while (m == 0xFF) m = in.get();
    if (m == EOF) return -1;
    if (m != 0 && m != markerTEM && !isRestartMarker(m)) return m;
  }
  return -1;
}

bool skipSegment(ByteReader& in) {
  const int high = in.get();
  const int low = in.get();
  if (high == EOF || low == EOF) return false;
  const long length = (long(high) << 8) | low;
  return length >= 2 && in.skip(length - 2);
}

}  // namespace

bool orx::jpegReachesEnd(std::FILE* file) {
  ByteReader in(file);
  if (in.get() != 0xFF || in.get() != markerSOI) return false;
  for (;;) {
    const int marker = nextMarker(in);
    if (marker < 0) return false;
    if (marker == markerEOI) return true;
    if (!skipSegment(in)) return false;
  }
}
