/*
 * Parses the decoder's TIFF output, held in memory, into a RawImage through libtiff's client-open
 * interface. A MemoryStream serves libtiff's read, seek and size callbacks over the borrowed bytes
 * and keeps libtiff's first error message, while writing, closing and mapping do nothing.
 * readDecoderTiff opens the stream and checks its layout against what the decoder writes and
 * against the stream's length. It then copies each scanline into three samples per pixel, and last
 * takes the embedded ICC profile when there is one.
 */
#include "image/raw/decoderTiff.h"

#include "base/i18n.h"
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace orx {
namespace {

// libtiff reads the stream through these procedures; nothing is ever written.
struct MemoryStream {
  // Borrowed, not copied: the string must outlive the stream and any TIFF handle opened on it.
  const std::string& bytes;
  toff_t position = 0;
  std::string error;  // libtiff's first error message
};

tmsize_t readStream(thandle_t handle, void* buffer, tmsize_t size) {
  MemoryStream& s = *static_cast<MemoryStream*>(handle);
  // A read at or past the end gives 0 bytes. A short final read returns only what is left.
  if (size < 0 || s.position >= s.bytes.size()) return 0;
  const std::size_t n = std::min<std::size_t>(std::size_t(size), s.bytes.size() - s.position);
  std::memcpy(buffer, s.bytes.data() + s.position, n);
  s.position += n;
  return tmsize_t(n);
}

tmsize_t writeNothing(thandle_t, void*, tmsize_t) { return 0; }

toff_t seekStream(thandle_t handle, toff_t offset, int whence) {
  MemoryStream& s = *static_cast<MemoryStream*>(handle);
  // Any whence other than SEEK_CUR and SEEK_END seeks from the start. The position is not clamped
  // here; a later read beyond the end returns nothing.
  const toff_t base = whence == SEEK_CUR ? s.position : whence == SEEK_END ? s.bytes.size() : 0;
  s.position = base + offset;
  return s.position;
}

int closeNothing(thandle_t) { return 0; }

toff_t streamSize(thandle_t handle) { return static_cast<MemoryStream*>(handle)->bytes.size(); }

// Returning 0 refuses mapping, so libtiff reads through readStream.
int noMapping(thandle_t, void**, toff_t*) { return 0; }
void noUnmapping(thandle_t, void*, toff_t) {}

int keepFirstError(TIFF*, void* user, const char*, const char* format, va_list arguments) {
  std::string& error = static_cast<MemoryStream*>(user)->error;
  // Only the first message is kept and later ones leave it unchanged. vsnprintf cuts a longer
  // message to 511 characters.
  if (error.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    error = text;
  }
  return 1;
}

// The decoder's messages are not shown; its warnings about tags change nothing here.
int dropWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Lets unique_ptr close the TIFF handle on every return path of readDecoderTiff.
struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using Tiff = std::unique_ptr<TIFF, TiffCloser>;

Tiff openStream(MemoryStream& stream) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options, keepFirstError, &stream);
  TIFFOpenOptionsSetWarningHandlerExtR(options, dropWarning, &stream);
  // Mode "r" opens for reading only, and "m" turns memory mapping off.
  Tiff tiff(TIFFClientOpenExt("dcraw output", "rm", &stream, readStream, writeNothing,
                              seekStream, closeNothing, streamSize, noMapping, noUnmapping,
                              options));
  // The options only carry the handlers into the open, so they are freed right after it, whether
  // the open succeeded or not.
  TIFFOpenOptionsFree(options);
  return tiff;
}

struct Layout {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t samples = 0;
};

// What the decoder writes: uncompressed, interleaved unsigned 16-bit samples.
bool readLayout(TIFF* tiff, std::size_t streamBytes, Layout& layout, std::string& problem) {
  std::uint16_t bits = 0, format = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG;
  std::uint16_t compression = COMPRESSION_NONE;
  // A missing width or height leaves 0, which the size check below rejects.
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.height);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
  if (bits != 16 || format != SAMPLEFORMAT_UINT) {
    problem = _("its samples are not unsigned 16-bit integers");
    return false;
  }
  if (layout.samples != 1 && layout.samples != 3 && layout.samples != 4) {
    problem = _("it has ") + std::to_string(layout.samples) +
              _(" samples per pixel; only 1 (grey), 3 (RGB) or 4 (RGBG) can be used");
    return false;
  }
  if (planar != PLANARCONFIG_CONTIG || compression != COMPRESSION_NONE) {
    problem = _("its samples are not stored uncompressed and interleaved");
    return false;
  }
  // Uncompressed, so the stream must hold every sample: this bounds the allocation.
  const std::size_t pixelsInStream = streamBytes / (2u * layout.samples);
  // Dividing instead of multiplying keeps width x height from overflowing. For example, a 3-sample
  // stream of 12,000,000 bytes holds at most 2,000,000 pixels, so a width of 2000 allows a height
  // of up to 1000. The INT32_MAX limits keep the int conversions in readPixels valid.
  if (layout.width == 0 || layout.height == 0 || layout.width > INT32_MAX ||
      layout.height > INT32_MAX || layout.height > pixelsInStream / layout.width) {
    problem = _("its size of ") + std::to_string(layout.width) + " x " +
              std::to_string(layout.height) + _(" pixels does not fit its data");
    return false;
  }
  return true;
}

// Grey is repeated into R, G and B. For 3 or 4 samples the first three are taken, so the second
// green of RGBG is dropped. `in` advances by the sample count and `out` by 3.
void copyRow(const std::uint16_t* in, int samples, int width, std::uint16_t* out) {
  for (int x = 0; x < width; ++x, in += samples, out += 3) {
    out[0] = in[0];
    out[1] = in[samples == 1 ? 0 : 1];
    out[2] = in[samples == 1 ? 0 : 2];
  }
}

bool readPixels(TIFF* tiff, const Layout& layout, RawImage& image) {
  image.width = int(layout.width);
  image.height = int(layout.height);
  image.pixels.resize(image.pixelCount() * 3);
  std::vector<std::uint16_t> line(std::size_t(layout.width) * layout.samples);
  for (int y = 0; y < image.height; ++y) {
    // A row that cannot be read stops the copy, and the caller then empties the image.
    if (TIFFReadScanline(tiff, line.data(), std::uint32_t(y), 0) < 0) return false;
    copyRow(line.data(), layout.samples, image.width, image.row(y));
  }
  return true;
}

void readProfile(TIFF* tiff, RawImage& image) {
  std::uint32_t size = 0;
  const unsigned char* bytes = nullptr;
  // The profile bytes belong to libtiff and go with the handle, so they are copied into the image.
  if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &size, &bytes) && bytes && size > 0)
    image.outputProfile.assign(bytes, bytes + size);
}

}  // namespace

bool readDecoderTiff(const std::string& stream, RawImage& image, std::string& problem) {
  // Reset first, so that a failure in opening or in the layout leaves the image empty.
  image = RawImage();
  MemoryStream source{stream, 0, {}};
  Tiff tiff = openStream(source);
  if (!tiff) {
    // Without a libtiff message, the stream is reported as not being TIFF at all.
    problem = source.error.empty() ? _("it is not a TIFF stream") : source.error;
    return false;
  }
  Layout layout;
  // The stream's size bounds the pixel count that readLayout accepts.
  if (!readLayout(tiff.get(), stream.size(), layout, problem)) return false;
  if (!readPixels(tiff.get(), layout, image)) {
    problem = _("its pixel data is cut short or damaged");
    image = RawImage();
    return false;
  }
  readProfile(tiff.get(), image);
  return true;
}

}  // namespace orx
