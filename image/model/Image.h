// The handle through which the rest of the system holds an image: copying it shares the one
// registered image, and the last handle to go releases it.
#pragma once
#include <string>

#include "image/model/OrxSharedImage.h"

class ImageData;
class OrxSharedImage;

namespace orx {

class Image {
 public:
  // A new blank 0 x 0 image, registered under a name no file has.
  Image();
  // The open image of `fileName`, or the file read by the installed handlers; raises
  // OrxException when it cannot be opened.
  explicit Image(const std::string& fileName);
  // The same, a file not yet open read by `handler` alone, or the installed handlers when
  // it is null (OrxSharedImage::get).
  Image(const std::string& fileName, ImageFormatHandler handler);
  Image(const Image& other);
  Image& operator=(const Image& other);
  virtual ~Image();

  const std::string& fileName() const;  // the entry's name

  OrxSharedImage* shared;  // never null
  ImageData* data;         // the entry's image, read and written through this pointer
};

}  // namespace orx
