#include "image/codecs/ImageImportInfo.h"

#include "image/codecs/codecErrors.h"
#include "base/i18n.h"
#include "image/codecs/exrChunks.h"
#include "image/codecs/imageCodecs.h"
#include "pyramid/previewPyramid.h"

#include <climits>

orx::ImageImportInfo::ImageImportInfo(const std::string& fileName) : fileName(fileName) {
  const std::unique_ptr<vigra::Decoder> header = decoder(fileName);
  const unsigned int w = header->getWidth();
  const unsigned int h = header->getHeight();
  static_assert(maxImageSide == 1 << 30, "the message names the longest side");
  if (w == 0 || h == 0 || w > unsigned(maxImageSide) || h > unsigned(maxImageSide))
    throwFileError(N_("\"%s\" reports an empty or impossibly large image; only images of 1 to "
                      "1073741824 pixels a side can be opened."),
                   fileName);
  fileType = header->getFileType();
  // Every reader of pixels takes its size from here first, so the chunks are decoded once,
  // before any of them allocates the image.
  if (fileType == "EXR") checkExrChunks(fileName, ExrChunkCheck::decoded);
  pixelType = header->getPixelType();
  imageWidth = int(w);
  imageHeight = int(h);
  bands = int(header->getNumBands());
  extraBands = int(header->getNumExtraBands());
}
