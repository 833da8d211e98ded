// Description and factory of the system's OpenEXR codec, which the codec facade uses for the
// file type "EXR" in place of the library's own (that one reads and writes four float bands).
#pragma once
#include <vigra/codec.hxx>

#include <memory>

namespace orx {

// File type "EXR"; pixel type "HALF" only; compressions "NONE", "RLE", "ZIP", "PIZ", "PXR24";
// magic bytes 76 2F 31 01; extension "exr"; 3 bands.
class EXRCodecFactory : public vigra::CodecFactory {
 public:
  vigra::CodecDesc getCodecDesc() const override;
  std::unique_ptr<vigra::Decoder> getDecoder() const override;  // an orx::EXRDecoder
  std::unique_ptr<vigra::Encoder> getEncoder() const override;  // an orx::EXREncoder
};

}  // namespace orx
