// The codec layer's OpenEXR writer: exactly three HALF channels "R", "G", "B", written one scan
// line at a time, so the system's log2 half images reach the file without conversion.
#pragma once
#include <vigra/codec.hxx>

#include <memory>
#include <string>

namespace orx {

// The encoder interface of vigra's codec layer. Settings: size, 3 bands, pixel type "HALF" and a
// compression ("RLE", "ZIP" (one scan line per block), "PIZ", "PXR24"; any other name keeps the
// current one, NONE at start). finalizeSettings creates the file; each row is filled through
// currentScanlineOfBand (width halves per band, offset 1) and written by nextScanline, top to
// bottom. close completes the file and raises std::runtime_error when it could not be written;
// a destroyed encoder that was not closed still completes its file. Errors are
// std::runtime_error, and vigra's precondition violation for a setting after finalizeSettings.
class EXREncoder : public vigra::Encoder {
 public:
  EXREncoder();
  ~EXREncoder() override;

  void init(const std::string& fileName) override;
  void close() override;
  void abort() override;

  std::string getFileType() const override;
  unsigned int getOffset() const override;

  void setWidth(unsigned int width) override;
  void setHeight(unsigned int height) override;
  void setNumBands(unsigned int bands) override;
  void setCompressionType(const std::string& name, int quality = -1) override;
  void setPixelType(const std::string& pixelType) override;
  void finalizeSettings() override;

  void* currentScanlineOfBand(unsigned int band) override;
  void nextScanline() override;

 private:
  struct Impl;
  Impl& settings();  // the implementation while it still takes settings
  std::unique_ptr<Impl> impl;
};

}  // namespace orx
