#include "image/loaders/imageHandlers.h"

#include "image/loaders/FileImageLoader.h"
#include "image/codecs/ImageImportInfo.h"
#include "image/loaders/LogExrImageLoader.h"
#include "image/loaders/PlainImageLoader.h"
#include "image/loaders/RawImageLoader.h"
#include "image/loaders/imageLoading.h"
#include "image/raw/rawDecoder.h"

#include <memory>

namespace {

// Builds the import information, refuses an image too big to open, then loads it.
template <class Loader>
ImageData* openWith(const char* fileName) {
  return orx::refuseOnFailure(fileName, [&]() -> ImageData* {
    const orx::ImageImportInfo info(fileName);
    orx::checkOpenableSize(fileName, info.width(), info.height(), info.getFileType());
    return new Loader(info);
  });
}

}  // namespace

ImageData* orx::fileImageHandler(const char* fileName, const unsigned char*, int) {
  return openWith<FileImageLoader>(fileName);
}

ImageData* orx::plainImageHandler(const char* fileName, const unsigned char*, int) {
  return openWith<PlainImageLoader>(fileName);
}

ImageData* orx::logExrImageHandler(const char* fileName, const unsigned char*, int) {
  return openWith<LogExrImageLoader>(fileName);
}

ImageData* orx::rawImageHandler(const char* fileName, const unsigned char*, int) {
  return refuseOnFailure(fileName, [&]() -> ImageData* {
    std::string reason;
    if (!claimRawFile(fileName, reason)) return refuseFile(reason);
    auto loader = std::make_unique<RawImageLoader>(fileName);
    if (!loader->failure().empty()) return refuseFile(loader->failure());
    return loader.release();
  });
}
