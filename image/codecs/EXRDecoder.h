// The codec layer's OpenEXR reader: channels "R", "G", "B" as three float bands. Luminance and
// luminance/chroma files, which have no R, G, B, are converted to RGB by OpenEXR's RGBA interface.
#pragma once
#include <vigra/codec.hxx>

#include <memory>
#include <string>

namespace orx {

// The decoder interface of vigra's codec layer: pixel type "FLOAT", 3 bands, offset 1; the size
// is the data window's, whose left column is the first sample of each band and whose first row
// is the first scan line. A missing R, G or B channel of an RGB file reads 0; other channels
// (alpha, layers) are not read. init refuses a file without R, G, B and Y channels, and one
// that cannot hold what its header claims (exrChunks.h) before OpenEXR allocates by that claim.
// Failures, OpenEXR's included, are std::runtime_error texts that name the file.
class EXRDecoder : public vigra::Decoder {
 public:
  EXRDecoder();
  ~EXRDecoder() override;

  void init(const std::string& fileName) override;
  void close() override;
  void abort() override;

  std::string getFileType() const override;
  std::string getPixelType() const override;
  unsigned int getWidth() const override;
  unsigned int getHeight() const override;
  unsigned int getNumBands() const override;
  unsigned int getOffset() const override;

  const void* currentScanlineOfBand(unsigned int band) const override;
  void nextScanline() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};

}  // namespace orx
