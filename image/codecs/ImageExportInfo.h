// vigra's export settings plus the system's export scale, the linear value written as the full
// scale of the output.
#pragma once
#include <vigra/imageinfo.hxx>

#include <string>

namespace orx {

// The settings reach the encoder through orx::encoder (imageCodecs.h). The export scale has no
// natural default: every export sets it (65504 for the save's floating-point files, 65535 for
// its integer files, whose values are the display's 16-bit levels, and for thumbnails); it is
// 0 until then. Stored in double precision, set and read in single precision.
class ImageExportInfo : public vigra::ImageExportInfo {
 public:
  explicit ImageExportInfo(const std::string& fileName, const char* mode = "w");

  ImageExportInfo& setFullScale(float value);
  float getFullScale() const;

 private:
  double fullScale = 0.0;
};

}  // namespace orx
