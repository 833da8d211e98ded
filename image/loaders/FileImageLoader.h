// The image of a file that the codec layer reads (JPEG, TIFF, PNG, RGBE, OpenEXR, ...), its
// samples mapped through the response tables of the current parameter set into a full pyramid.
#pragma once
#include "image/model/ImageData.h"

namespace orx {

class ImageImportInfo;

class FileImageLoader : public ImageData {
 public:
  // Loads the file in a background task and returns when it is loaded. Raises what the load
  // raised (see orx::runLoadJob): the codec layer's failures, a band count other than 3 or 4,
  // an unknown pixel type, another task running.
  explicit FileImageLoader(const ImageImportInfo& info);

 private:
  // Reads the samples through the tables of signal_response_tables, log-encodes them, limits
  // the dynamic range and reduces the pyramid: four progress steps.
  void load();

  const ImageImportInfo& info;  // valid during construction only
};

}  // namespace orx
