// The system's own OpenEXR cache files, which hold log2 values as RGB half already: read
// straight into the pyramid's base level.
#pragma once
#include "image/model/ImageData.h"

namespace orx {

class ImageImportInfo;

class LogExrImageLoader : public ImageData {
 public:
  // Loads the file in a background task and returns when it is loaded. Raises what the load
  // raised: OpenEXR's failures, a data window that does not start at (0, 0) or does not have
  // the size the codec layer reported, another task running.
  explicit LogExrImageLoader(const ImageImportInfo& info);

 private:
  // Reads the pixels, takes each channel's range, limits the dynamic range and reduces the
  // pyramid: four progress steps.
  void load();
  // minimum and maximum of each channel of the base window, in parallel over rows.
  void computeRange();

  const ImageImportInfo& info;  // valid during construction only
};

}  // namespace orx
