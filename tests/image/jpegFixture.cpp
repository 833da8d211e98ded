/*
 * Reads and writes JPEG files directly through libjpeg and walks their marker segments by hand.
 * This gives the tests a reader and writer that are independent of the loader code. Decompressor
 * opens the file, sets up the libjpeg state and reads the header when it is constructed, and tears
 * both down when it is destroyed, so decodeJpeg and samplingFactors only set options and read.
 * exifOrientation builds on segmentsBeforeScan and then parses the TIFF structure inside the APP1
 * payload. Bad input is reported through gtest failures rather than exceptions.
 */
#include "tests/image/jpegFixture.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

// An unreadable file gives an empty string, which segmentsBeforeScan then reports as not starting
// with a start-of-image marker.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Joins size bytes into one number, most significant first in the chosen order. For example, bytes
// 12 34 read as 0x1234 big-endian and as 0x3412 little-endian. bytes.at throws std::out_of_range
// when the field runs past the end.
unsigned readUnsigned(const std::string& bytes, std::size_t at, int size, bool bigEndian) {
  unsigned value = 0;
  for (int i = 0; i < size; ++i) {
    const unsigned byte = static_cast<unsigned char>(bytes.at(at + (bigEndian ? i : size - 1 - i)));
    value = (value << 8) | byte;
  }
  return value;
}

// libjpeg's default error exit ends the process, which fails the test run loudly enough.
struct Decompressor {
  jpeg_decompress_struct info{};
  jpeg_error_mgr error{};
  FILE* file;
  explicit Decompressor(const std::string& path) : file(std::fopen(path.c_str(), "rb")) {
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
  }
  ~Decompressor() {
    jpeg_destroy_decompress(&info);
    std::fclose(file);
  }
};

}  // namespace

orx::jpegtest::Samples orx::jpegtest::decodeJpeg(const std::string& path, int scaleDenominator) {
  // A missing file gives an empty picture, so the caller's size checks fail instead of libjpeg
  // reading through a null stream.
  if (!std::ifstream(path)) {
    ADD_FAILURE() << "cannot open " << path;
    return {};
  }
  Decompressor d(path);
  d.info.scale_num = 1;
  d.info.scale_denom = scaleDenominator;
  // Anything other than greyscale is requested as RGB, so the output has 1 or 3 components.
  d.info.out_color_space = d.info.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&d.info);
  Samples image;
  image.width = int(d.info.output_width);
  image.height = int(d.info.output_height);
  image.components = d.info.output_components;
  // The buffer is sized only after jpeg_start_decompress, because the scaled output size is known
  // only from that point. For example, a width of 100 at scale 1/8 rounds up to 13.
  image.data.resize(std::size_t(image.width) * image.height * image.components);
  // Each call decodes the next line straight into its row of the buffer and advances
  // output_scanline.
  while (d.info.output_scanline < d.info.output_height) {
    JSAMPROW row = &image.data[std::size_t(d.info.output_scanline) * image.width * image.components];
    jpeg_read_scanlines(&d.info, &row, 1);
  }
  jpeg_finish_decompress(&d.info);
  return image;
}

void orx::jpegtest::writeJpeg(const std::string& path, const Samples& image, int quality) {
  FILE* file = std::fopen(path.c_str(), "wb");
  // ASSERT_NE returns from this void function when the file cannot be opened, so libjpeg never
  // receives a null stream.
  ASSERT_NE(file, nullptr) << path;
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = image.width;
  info.image_height = image.height;
  info.input_components = image.components;
  info.in_color_space = image.components == 1   ? JCS_GRAYSCALE
                        : image.components == 4 ? JCS_CMYK
                                                : JCS_RGB;
  // jpeg_set_defaults picks its settings from in_color_space, so the colour space must be set
  // before this call.
  jpeg_set_defaults(&info);
  // TRUE limits the quantization tables to baseline values.
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // libjpeg's row type is non-const, but compression only reads the samples.
    JSAMPROW row = const_cast<JSAMPROW>(
        &image.data[std::size_t(info.next_scanline) * image.width * image.components]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // fclose writes out the last buffered bytes, so its result is where a failed write shows up.
  EXPECT_EQ(std::fclose(file), 0) << path;
}

std::vector<orx::jpegtest::Segment> orx::jpegtest::segmentsBeforeScan(const std::string& path) {
  const std::string bytes = readFile(path);
  std::vector<Segment> segments;
  if (bytes.size() < 2 || readUnsigned(bytes, 0, 2, true) != 0xFFD8) {
    ADD_FAILURE() << path << " does not start with a JPEG start-of-image marker";
    return segments;
  }
  // Each segment is FF, a marker byte, then a big-endian length that counts itself but not the
  // marker. Its data is therefore length - 2 bytes, and the next segment starts 2 + length bytes
  // further on. For example, FF E1 00 06 followed by 4 data bytes puts the next marker 8 bytes
  // later.
  std::size_t at = 2;
  while (at + 4 <= bytes.size()) {
    while (static_cast<unsigned char>(bytes[at]) == 0xFF && static_cast<unsigned char>(bytes[at + 1]) == 0xFF) ++at;
    const int marker = static_cast<unsigned char>(bytes[at + 1]);
    // Stops at start-of-scan, because the entropy-coded data that follows is not made of
    // length-prefixed segments.
    if (marker == 0xDA) break;
    const unsigned length = readUnsigned(bytes, at + 2, 2, true);
    segments.push_back({marker, bytes.substr(at + 4, length - 2)});
    at += 2 + length;
  }
  return segments;
}

int orx::jpegtest::exifOrientation(const std::string& path) {
  for (const Segment& s : segmentsBeforeScan(path)) {
    // An Exif APP1 payload is "Exif" and two zero bytes, followed by a TIFF header.
    if (s.marker != 0xE1 || s.data.compare(0, 6, std::string("Exif\0\0", 6)) != 0) continue;
    const std::string tiff = s.data.substr(6);
    // "MM" marks big-endian; any other byte-order mark is read as little-endian.
    const bool bigEndian = tiff.compare(0, 2, "MM") == 0;
    // Bytes 4 to 7 of the TIFF header give the offset of the first IFD: a 2-byte entry count, then
    // 12-byte entries. In each entry the tag comes first and a SHORT value sits at byte 8.
    const unsigned ifd = readUnsigned(tiff, 4, 4, bigEndian);
    const unsigned entries = readUnsigned(tiff, ifd, 2, bigEndian);
    for (unsigned i = 0; i < entries; ++i) {
      const std::size_t entry = ifd + 2 + 12 * i;
      if (readUnsigned(tiff, entry, 2, bigEndian) == 0x0112)
        return int(readUnsigned(tiff, entry + 8, 2, bigEndian));
    }
  }
  // Also returned when no Exif APP1 exists or when the first IFD lacks the orientation tag; later
  // IFDs are not searched.
  return 0;
}

std::vector<std::pair<int, int>> orx::jpegtest::samplingFactors(const std::string& path) {
  // Only the header is read; the comp_info factors are available from that point.
  Decompressor d(path);
  std::vector<std::pair<int, int>> factors;
  for (int c = 0; c < d.info.num_components; ++c)
    factors.emplace_back(d.info.comp_info[c].h_samp_factor, d.info.comp_info[c].v_samp_factor);
  return factors;
}
