/*
 * Checks ImageImportInfo, built from a path, in three ways. Real test images must report the
 * expected file type, pixel type, size and three bands. A crafted PNG must report its claimed size
 * even though its pixels are never read. Missing, empty and non-image files must be refused with
 * an exception that quotes the path and gives a reason.
 */
#include "image/codecs/ImageImportInfo.h"

#include "tests/image/imageTestFixture.h"

#include <gtest/gtest.h>

#include <string>

// Sizes as ImageMagick's identify reports them.
TEST(ImageImportInfo, TestMaterialReportsItsFormatSizeAndBands) {
  const struct {
    const char* file;
    const char* type;
    const char* pixelType;
    int width, height;
  } cases[] = {
      {"bracketed-night-aeb-tiny/DSC08201.JPG", "JPEG", "UINT8", 200, 113},
      {"bracketed-fairy-phone/fairy_ev0.jpg", "JPEG", "UINT8", 1440, 1080},
      {"bracketed-window-tripod/window_ev-6.jpg", "JPEG", "UINT8", 1024, 768},
      {"exif-orientation/Landscape_6.jpg", "JPEG", "UINT8", 1200, 1800},
      {"hdr/venice_sunset_1k.hdr", "HDR", "FLOAT", 1024, 512},
      {"hdr/Desk.exr", "EXR", "FLOAT", 644, 874},
      {"hdr/MtTamNorth.exr", "EXR", "FLOAT", 1198, 796},
      {"hdr/pmndrs_sunset_dwab.exr", "EXR", "FLOAT", 512, 256},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Each info is built from the test-data path and must echo that same path back from
    // getFileName.
    const orx::ImageImportInfo info(orxtest::testData(c.file));
    EXPECT_EQ(info.getFileName(), orxtest::testData(c.file));
    EXPECT_EQ(info.getFileType(), c.type);
    EXPECT_EQ(info.getPixelType(), c.pixelType);
    EXPECT_EQ(info.width(), c.width);
    EXPECT_EQ(info.height(), c.height);
    EXPECT_EQ(info.numBands(), 3);
    EXPECT_EQ(info.numExtraBands(), 0);
  }
}

// The header alone is read: a PNG that claims 60000 x 60000 pixels (3.6 billion) reports its
// size without its pixels being touched, so that a loader can refuse it before allocating.
TEST(ImageImportInfo, ReadsOnlyTheHeader) {
  orxtest::ScratchFolder scratch;
  // The length 68 is passed explicitly because the literal contains NUL bytes, and without a
  // length the string would stop at the first of them.
  const std::string png = std::string(
      "\x89PNG\r\n\x1a\n"
      "\x00\x00\x00\x0dIHDR\x00\x00\xea\x60\x00\x00\xea\x60\x08\x02\x00\x00\x00\x0f\xb0\xe2\x15"
      "\x00\x00\x00\x0bIDAT\x78\x9c\x63\x60\x40\x05\x00\x00\x10\x00\x01\x39\xbd\x8f\x65"
      "\x00\x00\x00\x00IEND\xae\x42\x60\x82",
      68);
  orxtest::writeBytes(scratch.file("huge.png"), png);
  const orx::ImageImportInfo info(scratch.file("huge.png"));
  EXPECT_EQ(info.getFileType(), "PNG");
  EXPECT_EQ(info.width(), 60000);
  EXPECT_EQ(info.height(), 60000);
}

TEST(ImageImportInfo, RefusesMissingUnknownAndEmptyImagesByName) {
  orxtest::ScratchFolder scratch;
  // A PPM header with width 0 must be refused as an empty image.
  orxtest::writeBytes(scratch.file("empty.ppm"), "P6\n0 5\n255\n");
  orxtest::writeBytes(scratch.file("text.txt"), "no image here");
  orxtest::writeBytes(scratch.file("renamed.jpg"), "a text file renamed to look like a JPEG");
  orxtest::writeBytes(scratch.file("zero.jpg"), "");
  // text.txt has an empty reason: find of an empty string always returns 0, so only the quoted
  // path and the missing Precondition word are checked for it.
  const struct {
    std::string file;
    const char* reason;
  } cases[] = {
      {scratch.file("missing.jpg"), "cannot be opened"},
      {scratch.file("empty.ppm"), "reports an empty or impossibly large image"},
      {scratch.file("text.txt"), ""},
      {scratch.file("renamed.jpg"), "is not an image file"},
      {scratch.file("zero.jpg"), "is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    try {
      orx::ImageImportInfo info(c.file);
      // Reaching this line means the constructor accepted a file it should have refused.
      FAIL() << "opened";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("\"" + c.file + "\""), std::string::npos) << e.what();
      // The refusal must be the loader's own worded message, not the text of a failed vigra
      // precondition.
      EXPECT_EQ(std::string(e.what()).find("Precondition"), std::string::npos) << e.what();
    }
  }
}
