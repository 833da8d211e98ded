/*
 * Describes the EXR codec to vigra's codec facade and hands out a new decoder or encoder on each
 * call.
 */
#include "image/codecs/EXRCodecFactory.h"

#include "image/codecs/EXRDecoder.h"
#include "image/codecs/EXREncoder.h"
#include "image/codecs/pixelTypes.h"

vigra::CodecDesc orx::EXRCodecFactory::getCodecDesc() const {
  vigra::CodecDesc desc;
  desc.fileType = "EXR";
  // "HALF" is the only type the encoder accepts; the decoder reports float samples whatever the
  // file stores.
  desc.pixelTypes = {halfPixelType()};
  desc.compressionTypes = {"NONE", "RLE", "ZIP", "PIZ", "PXR24"};
  desc.magicStrings = {{'\x76', '\x2f', '\x31', '\x01'}};
  desc.fileExtensions = {"exr"};
  desc.bandNumbers = {3};
  return desc;
}

std::unique_ptr<vigra::Decoder> orx::EXRCodecFactory::getDecoder() const {
  return std::make_unique<EXRDecoder>();
}

std::unique_ptr<vigra::Encoder> orx::EXRCodecFactory::getEncoder() const {
  return std::make_unique<EXREncoder>();
}
