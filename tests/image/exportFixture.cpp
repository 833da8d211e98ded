/*
 * Support code for the export tests: a child-program runner, an identity Little CMS transform, and
 * readers that load written files through libtiff, libpng, OpenEXR or ImageMagick into a ReadBack
 * of interleaved R, G, B doubles, dropping any further bands. There is also a RecordingEncoder.
 * After setWidth and setPixelType, finalizeSettings sizes a one-row byte buffer; writers fill that
 * buffer through currentScanlineOfBand, stepping three samples per pixel. Each nextScanline call
 * then decodes the row into samples and records the progress value at that moment.
 */
#include "tests/image/exportFixture.h"

#include "tests/childOutput.h"
#include "base/ExiftoolRedirector.h"
#include "toolkit/Progress.h"
#include "image/colour/iccProfiles.h"
#include "tests/image/imageTestFixture.h"

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputFile.h>
#include <png.h>
#include <tiffio.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace {

// The child's output. A failed run throws, unless it printed the `tolerated` diagnostic, whose
// lines are then dropped from the output.
std::string run(const std::vector<std::string>& arguments, const std::string& tolerated = "") {
  const orxtest::ChildRun c = orxtest::runChild(arguments);
  // A child that never started is always an error, even when a tolerated text is given.
  if (c.status == CRedirector::notStarted) throw std::runtime_error("cannot start " + arguments[0]);
  if (c.status == 0) return c.output;
  // With no tolerated text, every non-zero exit throws along with the child's output.
  if (tolerated.empty() || c.output.find(tolerated) == std::string::npos)
    throw std::runtime_error(arguments[0] + " failed: " + c.output);
  std::istringstream lines(c.output);
  std::string line, kept;
  // Only lines containing the tolerated text are removed; the other diagnostic lines stay in what
  // is returned.
  while (std::getline(lines, line))
    if (line.find(tolerated) == std::string::npos) kept += line + "\n";
  return kept;
}

template <class T>
double read(const unsigned char* sample) {
  T value;
  // Copying the bytes reads a sample at any byte offset, whatever the alignment of the row buffer.
  std::memcpy(&value, sample, sizeof(T));
  return double(value);
}

template <class T>
void appendTiffRow(const unsigned char* row, int width, int bands, std::vector<double>& out) {
  for (int x = 0; x < width; ++x)
    for (int b = 0; b < 3; ++b)
      out.push_back(read<T>(row + sizeof(T) * std::size_t(x * bands + b)));
}

}  // namespace

orx::Transform orxtest::identityTransform() {
  const orx::Profile profile = orx::createSrgbProfile();
  // The same sRGB profile on both sides, plus cmsFLAGS_NULLTRANSFORM, makes Little CMS copy the
  // samples instead of converting them.
  return orx::Transform(cmsCreateTransform(profile.get(), TYPE_RGB_16, profile.get(), TYPE_RGB_16,
                                           INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NULLTRANSFORM));
}

orxtest::ReadBack orxtest::readWithLibtiff(const std::string& fileName) {
  std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(fileName.c_str(), "r"), TIFFClose);
  if (!tiff) throw std::runtime_error("libtiff cannot open " + fileName);
  uint32_t width = 0, height = 0;
  // These defaults apply when the file has no such tag; the Defaulted getters below also fill in
  // libtiff's own defaults.
  uint16_t bits = 0, bands = 0, format = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG;
  TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &bands);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_PLANARCONFIG, &planar);
  // Only interleaved layouts with at least R, G and B are read, because appendTiffRow assumes
  // samples are contiguous per pixel.
  if (planar != PLANARCONFIG_CONTIG || bands < 3)
    throw std::runtime_error("unexpected TIFF layout");
  ReadBack image;
  image.width = int(width);
  image.height = int(height);
  // One buffer of the file's scanline size is reused for every row.
  std::vector<unsigned char> row(std::size_t(TIFFScanlineSize(tiff.get())));
  for (uint32_t y = 0; y < height; ++y) {
    if (TIFFReadScanline(tiff.get(), row.data(), y, 0) < 0) throw std::runtime_error("TIFF row");
    const int w = int(width), n = int(bands);
    // Floating-point and signed formats are matched first; any other 8-, 16- or 32-bit format is
    // read as unsigned.
    if (format == SAMPLEFORMAT_IEEEFP && bits == 32)
      appendTiffRow<float>(row.data(), w, n, image.samples);
    else if (format == SAMPLEFORMAT_IEEEFP && bits == 64)
      appendTiffRow<double>(row.data(), w, n, image.samples);
    else if (format == SAMPLEFORMAT_INT && bits == 16)
      appendTiffRow<int16_t>(row.data(), w, n, image.samples);
    else if (format == SAMPLEFORMAT_INT && bits == 32)
      appendTiffRow<int32_t>(row.data(), w, n, image.samples);
    else if (bits == 8)
      appendTiffRow<uint8_t>(row.data(), w, n, image.samples);
    else if (bits == 16)
      appendTiffRow<uint16_t>(row.data(), w, n, image.samples);
    else if (bits == 32)
      appendTiffRow<uint32_t>(row.data(), w, n, image.samples);
    else
      throw std::runtime_error("unexpected TIFF sample format");
  }
  return image;
}

orxtest::ReadBack orxtest::readWithLibpng(const std::string& fileName) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(fileName.c_str(), "rb"),
                                                       std::fclose);
  if (!file) throw std::runtime_error("cannot open " + fileName);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  ReadBack image;
  // On a libpng error, control jumps back here; the read structures are freed and an exception is
  // thrown instead.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    throw std::runtime_error("libpng cannot read " + fileName);
  }
  png_init_io(png, file.get());
  // PNG_TRANSFORM_IDENTITY keeps the stored bit depth and channel count, so 16-bit samples stay
  // big-endian as PNG stores them.
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  image.width = int(png_get_image_width(png, info));
  image.height = int(png_get_image_height(png, info));
  const int depth = png_get_bit_depth(png, info);
  const int bands = png_get_channels(png, info);
  png_bytepp rows = png_get_rows(png, info);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      for (int b = 0; b < 3; ++b) {
        // Byte offset of sample b of pixel x, e.g. 16-bit with 4 channels, x = 1 and b = 2 gives 2
        // * (4 + 2) = 12.
        const png_bytep s = rows[y] + (depth / 8) * (x * bands + b);
        image.samples.push_back(depth == 16 ? double(s[0] * 256 + s[1]) : double(s[0]));
      }
  png_destroy_read_struct(&png, &info, nullptr);
  return image;
}

orxtest::ReadBack orxtest::readWithOpenExr(const std::string& fileName) {
  Imf::InputFile file(fileName.c_str());
  const Imath::Box2i window = file.header().dataWindow();
  ReadBack image;
  image.width = window.max.x - window.min.x + 1;
  image.height = window.max.y - window.min.y + 1;
  std::vector<half> channels[3];
  Imf::FrameBuffer frame;
  const char* names[3] = {"R", "G", "B"};
  for (int b = 0; b < 3; ++b) {
    channels[b].resize(std::size_t(image.width * image.height));
    // OpenEXR addresses pixel (x, y) as origin + x * xStride + y * yStride, so the origin is moved
    // back by the window's corner. For a window starting at (10, 5) and 64 wide, it lies (10 + 5 *
    // 64) halves before the vector, so the corner lands on element 0.
    char* origin = reinterpret_cast<char*>(channels[b].data()) -
                   (window.min.x + std::ptrdiff_t(window.min.y) * image.width) * sizeof(half);
    frame.insert(names[b], Imf::Slice(Imf::HALF, origin, sizeof(half), sizeof(half) * image.width));
  }
  file.setFrameBuffer(frame);
  // Every row of the data window is read in a single call.
  file.readPixels(window.min.y, window.max.y);
  // The three separate channel planes are interleaved into R, G, B per pixel.
  for (int i = 0; i < image.width * image.height; ++i)
    for (int b = 0; b < 3; ++b) image.samples.push_back(double(float(channels[b][std::size_t(i)])));
  return image;
}

orxtest::ReadBack orxtest::readWithImageMagick(const std::string& fileName, int depth,
                                               const std::string& tolerated) {
  std::istringstream size(run({"identify", "-format", "%w %h\n", fileName}, tolerated));
  ReadBack image;
  // identify printed "width height", which is parsed here.
  size >> image.width >> image.height;
  const std::string raw = fileName + ".rgb";
  // Setting the colorspace only labels the image sRGB, without converting it. The raw output is
  // headerless interleaved RGB, big-endian at 16 bits, written next to the input as fileName plus
  // ".rgb".
  run({"convert", fileName, "-set", "colorspace", "sRGB", "-depth", std::to_string(depth),
       "-endian", "MSB", "rgb:" + raw},
      tolerated);
  const std::string bytes = readBytes(raw);
  const std::size_t bytesPerSample = std::size_t(depth / 8);
  // A 4 x 3 image at depth 16 must give 4 * 3 * 3 * 2 = 72 bytes.
  if (bytes.size() != std::size_t(image.width * image.height * 3) * bytesPerSample)
    throw std::runtime_error("ImageMagick gave an unexpected size for " + fileName);
  for (std::size_t i = 0; i < bytes.size(); i += bytesPerSample) {
    const auto byte = [&](std::size_t k) { return unsigned(static_cast<unsigned char>(bytes[k])); };
    image.samples.push_back(depth == 16 ? double(byte(i) * 256 + byte(i + 1)) : double(byte(i)));
  }
  return image;
}

std::string orxtest::embeddedProfile(const std::string& fileName) {
  std::string profile;
  // On failure, `profile` holds whatever runExiftool put into it, and that text goes into the
  // exception message.
  if (!orx::runExiftool({"-b", "-ICC_Profile", fileName}, profile))
    throw std::runtime_error("exiftool failed on " + fileName + ": " + profile);
  return profile;
}

Imf::Compression orxtest::exrCompression(const std::string& fileName) {
  // Only the header is consulted; no pixels are read.
  Imf::InputFile file(fileName.c_str());
  return file.header().compression();
}

void orxtest::RecordingEncoder::finalizeSettings() {
  const std::map<std::string, std::size_t> sizes = {{"UINT8", 1}, {"INT16", 2},  {"UINT16", 2},
                                                    {"INT32", 4}, {"UINT32", 4}, {"HALF", 2},
                                                    {"FLOAT", 4}, {"DOUBLE", 8}};
  // at() throws std::out_of_range for a pixel type not in the table.
  sampleSize = sizes.at(pixelType);
  // One zeroed row of width pixels times three interleaved samples, e.g. UINT16 at width 5 takes
  // 30 bytes.
  row.assign(sampleSize * width * 3, 0);
  finalized = true;
}

// Returns the band's sample in the first pixel; writers reach later pixels by stepping
// getOffset(), i.e. 3 samples, from there.
void* orxtest::RecordingEncoder::currentScanlineOfBand(unsigned int band) {
  return row.data() + sampleSize * band;
}

void orxtest::RecordingEncoder::nextScanline() {
  // The progress value is taken when the row is handed over, before it is decoded.
  progressAtRow.push_back(orx::Progress::instance()->value());
  // Only R, G and B of each pixel are decoded, matching the row's three-sample layout.
  for (std::size_t i = 0; i < std::size_t(width) * 3; ++i) {
    const unsigned char* s = row.data() + i * sampleSize;
    // The buffer is not cleared between rows, so each row's samples are whatever the writer last
    // placed there.
    if (pixelType == "UINT8")
      samples.push_back(*s);
    else if (pixelType == "INT16")
      samples.push_back(read<int16_t>(s));
    else if (pixelType == "UINT16")
      samples.push_back(read<uint16_t>(s));
    else if (pixelType == "INT32")
      samples.push_back(read<int32_t>(s));
    else if (pixelType == "UINT32")
      samples.push_back(read<uint32_t>(s));
    else if (pixelType == "HALF")
      samples.push_back(float(read<half>(s)));
    else if (pixelType == "FLOAT")
      samples.push_back(read<float>(s));
    else
      samples.push_back(read<double>(s));
  }
}
