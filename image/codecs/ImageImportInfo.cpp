#include "image/codecs/ImageImportInfo.h"

#include "image/codecs/codecErrors.h"
#include "base/i18n.h"
#include "image/codecs/imageCodecs.h"

#include <climits>

orx::ImageImportInfo::ImageImportInfo(const std::string& fileName) : fileName(fileName) {
  const std::unique_ptr<vigra::Decoder> header = decoder(fileName);
  const unsigned int w = header->getWidth();
  const unsigned int h = header->getHeight();
  if (w == 0 || h == 0 || w > INT_MAX || h > INT_MAX)
    throwFileError(N_("\"%s\" reports an empty or impossibly large image; only images of 1 to "
                      "2147483647 pixels a side can be opened."),
                   fileName);
  fileType = header->getFileType();
  pixelType = header->getPixelType();
  imageWidth = int(w);
  imageHeight = int(h);
  bands = int(header->getNumBands());
  extraBands = int(header->getNumExtraBands());
}
