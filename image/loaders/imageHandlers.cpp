/*
 * Each handler runs its loader inside refuseOnFailure, so an exception comes back as a null image
 * with its reason. The three codec-layer handlers share openWith. The raw handler first has
 * claimRawFile accept the file and then turns a decode failure, which raises nothing, into a
 * refusal.
 */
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
ImageData* openWith(const char* fileName, std::string& refusal) {
  return orx::refuseOnFailure(fileName, refusal, [&]() -> ImageData* {
    const orx::ImageImportInfo info(fileName);
    // Run before the loader exists, so an oversized or memory-hungry image is refused before any
    // pyramid is allocated; the file type enables the compression bound.
    orx::checkOpenableSize(fileName, info.width(), info.height(), info.getFileType());
    // The constructor runs the whole load, and info outlives it only inside this lambda, as the
    // loaders' reference requires.
    return new Loader(info);
  });
}

}  // namespace

ImageData* orx::fileImageHandler(const char* fileName, const unsigned char*, int,
                                 std::string& refusal) {
  return openWith<FileImageLoader>(fileName, refusal);
}

ImageData* orx::plainImageHandler(const char* fileName, const unsigned char*, int,
                                  std::string& refusal) {
  return openWith<PlainImageLoader>(fileName, refusal);
}

ImageData* orx::logExrImageHandler(const char* fileName, const unsigned char*, int,
                                   std::string& refusal) {
  return openWith<LogExrImageLoader>(fileName, refusal);
}

ImageData* orx::rawImageHandler(const char* fileName, const unsigned char*, int,
                                std::string& refusal) {
  return refuseOnFailure(fileName, refusal, [&]() -> ImageData* {
    std::string reason;
    if (!claimRawFile(fileName, reason)) return refuseFile(reason, refusal);
    // If the loader is refused below or an exception escapes, the unique_ptr frees it; release
    // hands a loaded one to the registry.
    auto loader = std::make_unique<RawImageLoader>(fileName);
    if (!loader->failure().empty()) return refuseFile(loader->failure(), refusal);
    return loader.release();
  });
}
