/*
 * Passes the name and mode to vigra's settings and keeps the export scale beside them;
 * setFullScale returns the object, so calls chain.
 */
#include "image/codecs/ImageExportInfo.h"

orx::ImageExportInfo::ImageExportInfo(const std::string& fileName, const char* mode)
    : vigra::ImageExportInfo(fileName.c_str(), mode) {}

orx::ImageExportInfo& orx::ImageExportInfo::setFullScale(float value) {
  fullScale = value;
  return *this;
}

float orx::ImageExportInfo::getFullScale() const { return float(fullScale); }
