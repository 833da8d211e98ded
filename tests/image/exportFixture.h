// Helpers of the export tests: log2 half images built in the test, an exact identity colour
// transform, and independent readers of the written files (libtiff, libpng, OpenEXR, and
// ImageMagick or exiftool as child programs).
#pragma once
#include "image/model/OrientedImageView.h"
#include "image/colour/colourHandles.h"

#include <Imath/half.h>
#include <OpenEXR/ImfCompression.h>
#include <vigra/codec.hxx>
#include <vigra/rgbvalue.hxx>

#include <string>
#include <vector>

namespace orxtest {

using HalfRgb = vigra::RGBValue<half>;

// A stored buffer of log2 half pixels, row by row.
struct LogImage {
  int width = 0;
  int height = 0;
  std::vector<HalfRgb> pixels;

  LogImage(int width, int height)
      : width(width), height(height), pixels(std::size_t(width * height)) {}
  HalfRgb& at(int x, int y) { return pixels[std::size_t(y * width + x)]; }
  orx::OrientedImageView<HalfRgb> view(orx::ExifOrientation orientation = 1) {
    return {pixels.data(), width, width, height, orientation};
  }
};

// A Little CMS transform, TYPE_RGB_16 on both sides, that hands every sample on unchanged.
orx::Transform identityTransform();

// An image as an independent reader found it: samples interleaved R, G, B (extra bands
// dropped), in the file's own units (integers as stored, floating point as stored).
struct ReadBack {
  int width = 0;
  int height = 0;
  std::vector<double> samples;
  double at(int x, int y, int band) const {
    return samples[std::size_t((y * width + x) * 3 + band)];
  }
};

ReadBack readWithLibtiff(const std::string& fileName);
ReadBack readWithLibpng(const std::string& fileName);
ReadBack readWithOpenExr(const std::string& fileName);
// ImageMagick's identify and convert, samples of `depth` 8 or 16 bits as stored (no colour
// space conversion). A failure throws unless ImageMagick printed the `tolerated` diagnostic.
ReadBack readWithImageMagick(const std::string& fileName, int depth,
                             const std::string& tolerated = "");

// The ICC profile embedded in the file, as exiftool extracts it; empty when there is none.
std::string embeddedProfile(const std::string& fileName);

// The OpenEXR file's compression as OpenEXR reports it.
Imf::Compression exrCompression(const std::string& fileName);

// An encoder that keeps every written sample in memory (as double, interleaved R, G, B) and the
// progress bar's fill at each nextScanline, for the row writers.
class RecordingEncoder : public vigra::Encoder {
 public:
  std::vector<double> samples;
  std::vector<float> progressAtRow;
  unsigned width = 0, height = 0, bands = 0;
  bool finalized = false;

  void init(const std::string&) override {}
  void close() override {}
  void abort() override {}
  std::string getFileType() const override { return "TIFF"; }
  unsigned int getOffset() const override { return 3; }
  void setWidth(unsigned int w) override { width = w; }
  void setHeight(unsigned int h) override { height = h; }
  void setNumBands(unsigned int n) override { bands = n; }
  void setCompressionType(const std::string&, int) override {}
  void setPixelType(const std::string& type) override { pixelType = type; }
  void finalizeSettings() override;
  void* currentScanlineOfBand(unsigned int band) override;
  void nextScanline() override;

 private:
  std::string pixelType;
  std::size_t sampleSize = 0;
  std::vector<unsigned char> row;
};

}  // namespace orxtest
