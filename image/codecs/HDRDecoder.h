// The codec layer's Radiance RGBE reader. It is strict about the file's structure: a damaged or
// truncated file is refused with a message instead of being read as garbage or read forever.
#pragma once
#include <vigra/codec.hxx>

#include <memory>
#include <string>

namespace orx {

// The decoder interface of vigra's codec layer for "32-bit_rle_rgbe" files stored top to
// bottom, left to right ("-Y height +X width"): pixel type "FLOAT", 3 bands, offset 3. A sample
// is mantissa x 2^(exponent - 136), 0 for exponent 0. Flat, old run-length and new run-length
// scan lines are read. Failures are std::runtime_error texts that name the file.
class HDRDecoder : public vigra::Decoder {
 public:
  HDRDecoder();
  ~HDRDecoder() override;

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
