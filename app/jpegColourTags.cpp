#include "app/jpegColourTags.h"

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string_view>

#include "base/regularFiles.h"
#include "image/colour/iccProfiles.h"

namespace {

constexpr unsigned char startOfScan = 0xDA;
constexpr unsigned char endOfImage = 0xD9;
constexpr unsigned char app1 = 0xE1;
constexpr unsigned char app2 = 0xE2;
constexpr char iccSignature[] = "ICC_PROFILE";  // with its NUL: 12 bytes
constexpr char exifSignature[] = "Exif\0";       // with its NUL: "Exif\0\0"
// All the header segments of a file with the largest profile the program takes, and then some.
constexpr std::size_t largestHeader = orx::largestIccProfile + (std::size_t(4) << 20);

// Markers that stand alone, without a length.
bool standsAlone(unsigned char marker) {
  return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

// The Exif block's TIFF structure: its byte order and the entries of its directories.
class ExifBlock {
 public:
  explicit ExifBlock(const std::string& tiff) : data(tiff) {}

  bool open(std::uint32_t& firstDirectory) {
    if (data.size() < 8) return false;
    if (data.compare(0, 2, "II") == 0) little = true;
    else if (data.compare(0, 2, "MM") == 0) little = false;
    else return false;
    return read16(2) == 42 && (firstDirectory = read32(4), true);
  }

  // An entry of a directory: its value field (an offset in the block), type and count.
  struct Entry {
    std::size_t field;
    unsigned type;
    std::uint32_t count;
  };
  // The entry of `tag` in the directory at `directory`; none when absent. A malformed
  // directory sets `broken`.
  std::optional<Entry> find(std::uint32_t directory, unsigned tag) {
    const bool fits = directory <= data.size() && data.size() - directory >= 2 &&
                      (data.size() - directory - 2) / 12 >= read16(directory);
    if (!fits) {
      fail();
      return std::nullopt;
    }
    const unsigned entries = read16(directory);
    for (unsigned i = 0; i < entries; ++i) {
      const std::size_t entry = directory + 2 + std::size_t(i) * 12;
      if (read16(entry) == tag) return Entry{entry + 8, read16(entry + 2), read32(entry + 4)};
    }
    return std::nullopt;
  }

  // A directory's offset stored as a LONG (or IFD) entry.
  bool findDirectory(std::uint32_t directory, unsigned tag, std::uint32_t& offset) {
    const std::optional<Entry> e = find(directory, tag);
    if (!e) return false;
    if ((e->type != 4 && e->type != 13) || e->count != 1) return fail();
    offset = read32(e->field);
    return true;
  }

  bool findShort(std::uint32_t directory, unsigned tag, int& value) {
    const std::optional<Entry> e = find(directory, tag);
    if (!e) return false;
    if (e->type != 3 || e->count < 1) return fail();
    value = int(read16(e->field));
    return true;
  }

  // An ASCII entry up to its first NUL.
  bool findText(std::uint32_t directory, unsigned tag, std::string& text) {
    const std::optional<Entry> e = find(directory, tag);
    if (!e) return false;
    if (e->type != 2 && e->type != 7) return fail();
    std::size_t at = e->field;
    if (e->count > 4) {
      at = read32(e->field);
      if (at > data.size() || data.size() - at < e->count) return fail();
    }
    text.assign(data, at, e->count);
    text.resize(std::strlen(text.c_str()));
    return true;
  }

  bool broken = false;

 private:
  bool fail() {
    broken = true;
    return false;
  }
  unsigned read16(std::size_t at) const {
    const auto b = [&](std::size_t k) { return unsigned(static_cast<unsigned char>(data[at + k])); };
    return little ? b(0) | b(1) << 8 : b(0) << 8 | b(1);
  }
  std::uint32_t read32(std::size_t at) const {
    const std::uint32_t a = read16(at), b = read16(at + 2);
    return little ? a | b << 16 : a << 16 | b;
  }

  const std::string& data;
  bool little = true;
};

// The colour space and interoperability index of an Exif block (the TIFF structure after
// "Exif\0\0"); false when the block is malformed.
bool readExifColour(const std::string& tiff, orx::JpegColourTags& tags) {
  ExifBlock block(tiff);
  std::uint32_t first = 0, exif = 0, interop = 0;
  if (!block.open(first)) return false;
  if (block.findDirectory(first, 0x8769, exif)) {
    block.findShort(exif, 0xA001, tags.colourSpace);
    if (block.findDirectory(exif, 0xA005, interop)) block.findText(interop, 0x0001, tags.interopIndex);
  }
  return !block.broken;
}

// Walks the segments up to the first scan; `have(n)` makes the first n bytes of the file
// present in `bytes` (false when they cannot be), so a file is read no further than that.
bool walkSegments(const std::string& bytes, const std::function<bool(std::size_t)>& have,
                  orx::JpegColourTags& tags) {
  tags = orx::JpegColourTags();
  const auto byteAt = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
  if (!have(2) || byteAt(0) != 0xFF || byteAt(1) != 0xD8) return false;
  std::map<int, std::string> chunks;
  int chunkCount = 0;
  bool exifSeen = false;
  std::size_t at = 2;
  for (;;) {
    if (!have(at + 1) || byteAt(at) != 0xFF) return false;
    while (have(at + 1) && byteAt(at) == 0xFF) ++at;  // fill
    if (!have(at + 1)) return false;
    const unsigned char marker = byteAt(at++);
    if (marker == startOfScan || marker == endOfImage) break;
    if (standsAlone(marker)) continue;
    if (!have(at + 2)) return false;
    const std::size_t length = std::size_t(byteAt(at)) << 8 | byteAt(at + 1);
    if (length < 2 || !have(at + length)) return false;
    const std::string_view segment(bytes.data() + at + 2, length - 2);
    at += length;
    if (marker == app2 && segment.size() >= 14 &&
        segment.compare(0, sizeof iccSignature, std::string_view(iccSignature, sizeof iccSignature)) == 0) {
      const int sequence = static_cast<unsigned char>(segment[12]);
      const int count = static_cast<unsigned char>(segment[13]);
      if (count == 0 || sequence == 0 || sequence > count || (chunkCount && count != chunkCount) ||
          chunks.count(sequence))
        return false;
      chunkCount = count;
      chunks[sequence] = std::string(segment.substr(14));
    } else if (marker == app1 && !exifSeen && segment.size() >= 6 &&
               segment.compare(0, 6, std::string_view(exifSignature, 6)) == 0) {
      exifSeen = true;
      if (!readExifColour(std::string(segment.substr(6)), tags)) return false;
    }
  }
  if (int(chunks.size()) != chunkCount) return false;
  for (const auto& chunk : chunks) tags.iccProfile += chunk.second;
  return true;
}

}  // namespace

bool orx::parseJpegColourTags(const std::string& bytes, JpegColourTags& tags) {
  return walkSegments(bytes, [&](std::size_t n) { return n <= bytes.size(); }, tags);
}

bool orx::readJpegColourTags(const std::string& path, JpegColourTags& tags) {
  std::string error;
  const int fd = openRegularFile(path, error);
  if (fd < 0) return false;
  // The segments up to the first scan, read as the walk reaches them: the scan data is never
  // read.
  std::string header;
  const auto have = [&](std::size_t n) {
    if (n <= header.size()) return true;
    if (n > largestHeader) return false;
    std::size_t done = header.size();
    header.resize(n);
    while (done < n) {
      const ssize_t got = ::read(fd, header.data() + done, n - done);
      if (got <= 0) {
        header.resize(done);
        return false;
      }
      done += std::size_t(got);
    }
    return true;
  };
  const bool read = walkSegments(header, have, tags);
  ::close(fd);
  return read;
}
