// The files of the writers that do not check their final write, written whole and then cut
// short the way a full disk leaves them: the check must tell every cut from the whole file.
#include "image/codecs/writtenFiles.h"

#include "image/colour/ColourTransformInfo.h"
#include "image/codecs/ImageExportInfo.h"
#include "base/formatTables.h"
#include "tests/image/exportFixture.h"
#include "image/export/imageExport.h"
#include "tests/image/imageTestFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Values that vary along rows and columns, with runs for the run-length writers.
orxtest::LogImage gradientImage() {
  orxtest::LogImage image(13, 7);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x)
      image.at(x, y) = orxtest::HalfRgb(half(float(x / 3 + 10)), half(float(y + 8)), half(12.0f));
  return image;
}

}  // namespace

TEST(isWrittenFileComplete, WholeFilesPassAndEveryCutFails) {
  const struct {
    const char* format;  // key of orx::outputFormats
    const char* compression;
    const char* fileType;  // as the writer names it
  } cases[] = {{"PNG 8", "", "PNG"},      {"PNG 16", "", "PNG"}, {"PPM 8", "", "PNM"},
               {"PPM 16", "", "PNM"},     {"PPM 8", "ASCII", "PNM"}, {"BMP", "", "BMP"},
               {"BMP", "RLE", "BMP"},     {"RGBE", "", "HDR"}};
  orxtest::ScratchFolder folder;
  orxtest::LogImage image = gradientImage();
  const orx::Transform identity = orxtest::identityTransform();
  for (const auto& c : cases) {
    const orx::OutputFormat& format = orx::outputFormats.at(c.format);
    const std::string name = std::string(c.format) + c.compression;
    SCOPED_TRACE(name);
    const std::string file = folder.file(name + format.extension);
    orx::ImageExportInfo info(file);
    info.setFileType(std::string(format.fileType) == "PPM" ? "" : format.fileType);
    info.setPixelType(format.pixelType);
    info.setCompression(c.compression);
    info.setFullScale(65504.0f);
    orx::exportImage(image.view().range(), info,
                     {identity.get(), std::string(format.channelText) == "floating point"});
    EXPECT_TRUE(orx::isWrittenFileComplete(file, c.fileType));

    const std::string bytes = orxtest::readBytes(file);
    const std::string cutFile = folder.file("cut" + std::string(format.extension));
    for (std::size_t cut : {std::size_t(1), std::size_t(2), std::size_t(12), bytes.size() / 2,
                            bytes.size() - 1, bytes.size()}) {
      orxtest::writeBytes(cutFile, bytes.substr(0, bytes.size() - cut));
      EXPECT_FALSE(orx::isWrittenFileComplete(cutFile, c.fileType)) << cut << " bytes cut";
    }
  }
}
