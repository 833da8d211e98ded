// The image of a camera raw file: decoded by dcraw with the raw settings of the moment and its
// samples mapped through the response tables into the log2 values of a full pyramid.
#pragma once
#include "image/model/ImageData.h"

#include <string>

namespace orx {

class RawImageLoader : public ImageData {
 public:
  // Loads `path` (UTF-8) in a background task and returns when the task has ended. A file that
  // dcraw cannot decode leaves the image empty and its reason in failure(); any other failure
  // (another task running, too many pixels, memory) is raised as orx::runLoadJob raises it.
  explicit RawImageLoader(const std::string& path);

  // Why the file was not decoded, for the user; empty when it loaded.
  const std::string& failure() const { return decodeFailure; }

 private:
  // Decodes with the settings of signal_raw_settings, converts the samples through the tables
  // of signal_response_tables, limits the dynamic range and reduces the pyramid: four progress
  // steps.
  void load();

  std::string path;
  std::string decodeFailure;
};

}  // namespace orx
