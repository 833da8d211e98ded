// What the codec facade reports of an image file before its pixels are read: the loaders size
// their images and pick their readers from it.
#pragma once
#include <string>

namespace orx {

class ImageImportInfo {
 public:
  // Reads the file's header through the codec facade. Raises a std::exception naming the file
  // when it cannot be opened, is of no format the codecs read, reports a width or height
  // outside 1..2147483647, or is an OpenEXR file that cannot hold what its header claims, its
  // chunks decoded to tell (exrChunks.h): that takes about as long as reading its pixels.
  explicit ImageImportInfo(const std::string& fileName);

  const std::string& getFileName() const { return fileName; }
  const std::string& getFileType() const { return fileType; }    // "JPEG", "TIFF", "EXR", ...
  const std::string& getPixelType() const { return pixelType; }  // "UINT8", ..., "DOUBLE"
  int width() const { return imageWidth; }
  int height() const { return imageHeight; }
  int numBands() const { return bands; }  // extra bands such as alpha included
  int numExtraBands() const { return extraBands; }

 private:
  std::string fileName;
  std::string fileType;
  std::string pixelType;
  int imageWidth = 0;
  int imageHeight = 0;
  int bands = 0;
  int extraBands = 0;
};

}  // namespace orx
