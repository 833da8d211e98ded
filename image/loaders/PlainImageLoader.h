// A codec-layer file read as it is, without response tables, into one full-size level: the
// project manager's thumbnails.
#pragma once
#include "image/model/ImageData.h"

namespace orx {

class ImageImportInfo;

class PlainImageLoader : public ImageData {
 public:
  // As FileImageLoader, but with no tables, no range limit, no pyramid and no progress bar.
  explicit PlainImageLoader(const ImageImportInfo& info);

 private:
  void load();

  const ImageImportInfo& info;  // valid during construction only
};

}  // namespace orx
