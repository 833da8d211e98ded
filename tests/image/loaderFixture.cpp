/*
 * Gives the loader tests four things: the toolkit's one-time lock, opening through a single
 * handler, writing small images through orx::encoder, and reading back base-window pixels.
 * openWith and openFailure replace the global handler list before constructing orx::Image. They
 * leave that list installed, so later opens in the same test use it. writeImage checks the sample
 * count, configures the encoder, and lets writeSamples fill it row by row.
 */
#include "tests/image/loaderFixture.h"

#include "image/model/ImageData.h"
#include "image/codecs/ImageExportInfo.h"
#include "image/model/OrxException.h"
#include "image/codecs/imageCodecs.h"

#include <FL/Fl.H>
#include <vigra/sized_int.hxx>

#include <memory>
#include <stdexcept>

namespace {

// For each row, every band is filled through its own pointer, which steps by the encoder's offset.
// nextScanline then moves to the next row. Samples are taken from (y * width + x) * bands + b.
template <class T>
void writeSamples(vigra::Encoder& enc, int width, int height, int bands,
                  const std::vector<double>& samples) {
  for (int y = 0; y < height; ++y) {
    for (int b = 0; b < bands; ++b) {
      T* s = static_cast<T*>(enc.currentScanlineOfBand(unsigned(b)));
      for (int x = 0; x < width; ++x, s += enc.getOffset())
        *s = T(samples[(std::size_t(y) * width + x) * bands + b]);
    }
    enc.nextScanline();
  }
}

}  // namespace

void orxtest::initLoading() {
  // The initializer of a function-local static runs once, even with concurrent callers, so
  // Fl::lock is called only on the first call.
  static const bool started = [] {
    Fl::lock();
    return true;
  }();
  (void)started;
}

orx::Image orxtest::openWith(ImageFormatHandler handler, const std::string& fileName) {
  // Clearing first makes the given handler the only one consulted.
  OrxSharedImage::clearHandlers();
  OrxSharedImage::addHandler(handler);
  return orx::Image(fileName);
}

std::string orxtest::openFailure(ImageFormatHandler handler, const std::string& fileName) {
  try {
    openWith(handler, fileName);
  } catch (const OrxException& e) {
    return e.what();
  }
  // "" also covers a file that opens; the handler stays installed afterwards.
  return "";
}

void orxtest::writeImage(const std::string& fileName, int width, int height, int bands,
                         const std::string& pixelType, const std::vector<double>& samples) {
  // The count is checked before any encoder is made: width 7, height 5 and 3 bands need exactly
  // 105 samples.
  if (samples.size() != std::size_t(width) * height * bands)
    throw std::invalid_argument("writeImage: wrong number of samples");
  orx::ImageExportInfo info(fileName);
  std::unique_ptr<vigra::Encoder> enc = orx::encoder(info);
  enc->setWidth(unsigned(width));
  enc->setHeight(unsigned(height));
  enc->setNumBands(unsigned(bands));
  enc->setPixelType(pixelType);
  enc->finalizeSettings();
  if (pixelType == "UINT8") writeSamples<vigra::UInt8>(*enc, width, height, bands, samples);
  if (pixelType == "INT16") writeSamples<vigra::Int16>(*enc, width, height, bands, samples);
  if (pixelType == "UINT16") writeSamples<vigra::UInt16>(*enc, width, height, bands, samples);
  if (pixelType == "INT32") writeSamples<vigra::Int32>(*enc, width, height, bands, samples);
  if (pixelType == "UINT32") writeSamples<vigra::UInt32>(*enc, width, height, bands, samples);
  if (pixelType == "FLOAT") writeSamples<float>(*enc, width, height, bands, samples);
  if (pixelType == "DOUBLE") writeSamples<double>(*enc, width, height, bands, samples);
  enc->close();
}

float orxtest::basePixel(const orx::Image& image, int x, int y, int c) {
  // The index assumes three interleaved channels per pixel in a base-window row; for example, x =
  // 2 and c = 1 read element 7.
  return float(image.data->baseWindow().row(y)[3 * x + c]);
}
