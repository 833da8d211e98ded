#include "app/jpegColourTags.h"

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <map>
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

  // The value field (its offset in the block) and type of `tag` in the directory at
  // `directory`; false when absent. A malformed directory sets `broken`.
  bool find(std::uint32_t directory, unsigned tag, std::size_t& field, unsigned& type,
            std::uint32_t& count) {
    if (directory > data.size() || data.size() - directory < 2) return fail();
    const unsigned entries = read16(directory);
    if ((data.size() - directory - 2) / 12 < entries) return fail();
    for (unsigned i = 0; i < entries; ++i) {
      const std::size_t entry = directory + 2 + std::size_t(i) * 12;
      if (read16(entry) != tag) continue;
      type = read16(entry + 2);
      count = read32(entry + 4);
      field = entry + 8;
      return true;
    }
    return false;
  }

  // A directory's offset stored as a LONG (or IFD) entry.
  bool findDirectory(std::uint32_t directory, unsigned tag, std::uint32_t& offset) {
    std::size_t field;
    unsigned type;
    std::uint32_t count;
    if (!find(directory, tag, field, type, count)) return false;
    if ((type != 4 && type != 13) || count != 1) return fail();
    offset = read32(field);
    return true;
  }

  bool findShort(std::uint32_t directory, unsigned tag, int& value) {
    std::size_t field;
    unsigned type;
    std::uint32_t count;
    if (!find(directory, tag, field, type, count)) return false;
    if (type != 3 || count < 1) return fail();
    value = read16(field);
    return true;
  }

  // An ASCII entry up to its first NUL.
  bool findText(std::uint32_t directory, unsigned tag, std::string& text) {
    std::size_t field;
    unsigned type;
    std::uint32_t count;
    if (!find(directory, tag, field, type, count)) return false;
    if (type != 2 && type != 7) return fail();
    std::size_t at = field;
    if (count > 4) {
      at = read32(field);
      if (at > data.size() || data.size() - at < count) return fail();
    }
    text.assign(data, at, count);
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

}  // namespace

bool orx::parseJpegColourTags(const std::string& bytes, JpegColourTags& tags) {
  tags = JpegColourTags();
  if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
      static_cast<unsigned char>(bytes[1]) != 0xD8)
    return false;
  std::map<int, std::string> chunks;
  int chunkCount = 0;
  bool exifSeen = false;
  std::size_t at = 2;
  for (;;) {
    if (at >= bytes.size() || static_cast<unsigned char>(bytes[at]) != 0xFF) return false;
    while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) == 0xFF) ++at;  // fill
    if (at >= bytes.size()) return false;
    const unsigned char marker = static_cast<unsigned char>(bytes[at++]);
    if (marker == startOfScan || marker == endOfImage) break;
    if (standsAlone(marker)) continue;
    if (bytes.size() - at < 2) return false;
    const std::size_t length = std::size_t(static_cast<unsigned char>(bytes[at])) << 8 |
                               static_cast<unsigned char>(bytes[at + 1]);
    if (length < 2 || bytes.size() - at < length) return false;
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

bool orx::readJpegColourTags(const std::string& path, JpegColourTags& tags) {
  std::string error;
  const int fd = openRegularFile(path, error);
  if (fd < 0) return false;
  // The segments up to the first scan, read one by one: the scan data is never read.
  std::string header;
  const auto readMore = [&](std::size_t n) {
    if (header.size() + n > largestHeader) return false;
    const std::size_t start = header.size();
    header.resize(start + n);
    std::size_t done = 0;
    while (done < n) {
      const ssize_t got = ::read(fd, header.data() + start + done, n - done);
      if (got <= 0) return false;
      done += std::size_t(got);
    }
    return true;
  };
  const auto last = [&] { return static_cast<unsigned char>(header.back()); };
  bool complete = readMore(2);
  while (complete) {
    if (!(complete = readMore(1)) || last() != 0xFF) break;  // the parse refuses a non-marker
    do complete = readMore(1);
    while (complete && last() == 0xFF);  // fill bytes
    if (!complete) break;
    const unsigned char marker = last();
    if (marker == startOfScan || marker == endOfImage) break;
    if (standsAlone(marker)) continue;
    if (!(complete = readMore(2))) break;
    const std::size_t length = std::size_t(static_cast<unsigned char>(header[header.size() - 2])) << 8 |
                               last();
    if (length < 2) break;
    complete = readMore(length - 2);
  }
  ::close(fd);
  return complete && parseJpegColourTags(header, tags);
}
