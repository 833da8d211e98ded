// The colour tags of a JPEG header, read as exiftool reads them: the joined ICC chunks, the
// Exif colour space and the interoperability index, in either byte order; and the headers the
// reader leaves to exiftool because it cannot vouch for them.
#include "app/jpegColourTags.h"

#include <gtest/gtest.h>
#include <lcms2.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/app/ShellFixture.h"
#include "tests/childOutput.h"
#include "tests/image/imageTestFixture.h"

using namespace orxtest;

namespace {

class JpegColourTags : public TempHome {};

// An RGB profile with long tabulated curves, so that it takes more than one APP2 chunk.
std::string largeProfile() {
  cmsToneCurve* curves[3];
  for (int c = 0; c < 3; ++c) {
    std::vector<cmsUInt16Number> values(20000);
    for (std::size_t i = 0; i < values.size(); ++i)
      values[i] = cmsUInt16Number((i * 65535 / (values.size() - 1)) >> c << c);
    curves[c] = cmsBuildTabulatedToneCurve16(nullptr, cmsUInt32Number(values.size()), values.data());
  }
  const cmsCIExyY white = {0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::string bytes(size, '\0');
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  for (cmsToneCurve* curve : curves) cmsFreeToneCurve(curve);
  return bytes;
}

std::string segment(unsigned char marker, const std::string& payload) {
  const std::size_t length = payload.size() + 2;
  return std::string{char(0xFF), char(marker), char(length >> 8), char(length & 0xFF)} + payload;
}

std::string iccChunk(int sequence, int count, const std::string& data) {
  return segment(0xE2, std::string("ICC_PROFILE", 12) + char(sequence) + char(count) + data);
}

// SOI, the segments, then the start of a scan.
std::string jpeg(const std::string& segments) {
  return std::string{char(0xFF), char(0xD8)} + segments + segment(0xDA, std::string(10, '\0'));
}

}  // namespace

TEST_F(JpegColourTags, ReadsWhatExiftoolReads) {
  const std::string folder = temporaryFolder;
  const std::string tagged = folder + "/tagged.jpg";  // exiftool writes big-endian Exif
  ASSERT_EQ(runChild({"convert", "-size", "16x16", "xc:gray", tagged}).status, 0);
  ASSERT_EQ(runChild({"exiftool", "-q", "-overwrite_original", "-ColorSpace#=65535",
                      "-InteropIndex=R03", tagged}).status, 0);
  const std::string profiled = folder + "/profiled.jpg";
  writeFile(folder + "/large.icc", largeProfile());
  ASSERT_EQ(runChild({"convert", "-size", "16x16", "xc:gray", profiled}).status, 0);
  ASSERT_EQ(runChild({"exiftool", "-q", "-overwrite_original", "-ICC_Profile<=" + folder + "/large.icc",
                      profiled}).status, 0);
  ASSERT_GT(readFile(folder + "/large.icc").size(), 65519u);  // one chunk's most

  for (const std::string& path :
       {testData("bracketed-night-aeb-tiny/DSC08201.JPG"),  // a camera's little-endian Exif
        testData("bracketed-window-tripod/window_ev0.jpg"),  // no Exif at all
        tagged, profiled}) {
    SCOPED_TRACE(path);
    orx::JpegColourTags tags;
    ASSERT_TRUE(orx::readJpegColourTags(path, tags));
    const std::string profile = runChild({"exiftool", "-b", "-ICC_Profile", path},
                                         CRedirector::ErrorOutput::apart).output;
    EXPECT_EQ(tags.iccProfile, profile);
    const std::string space = output({"exiftool", "-s3", "-n", "-ExifIFD:ColorSpace", path});
    EXPECT_EQ(tags.colourSpace, space.empty() ? -1 : std::stoi(space));
    EXPECT_EQ(tags.interopIndex, output({"exiftool", "-s3", "-n", "-InteropIndex", path}));
  }
  orx::JpegColourTags tags;
  ASSERT_TRUE(orx::readJpegColourTags(profiled, tags));
  EXPECT_EQ(tags.iccProfile, readFile(folder + "/large.icc"));
}

TEST_F(JpegColourTags, HeadersItCannotVouchForAreLeftToExiftool) {
  const std::string big(70000, 'p');
  // A little-endian Exif block whose first directory lies past its end.
  const std::string farDirectory = std::string("Exif\0\0II*\0", 10) + std::string("\xff\0\0\0", 4);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"no JPEG", "GIF89a" + std::string(20, '\0')},
      {"a chunk missing", jpeg(iccChunk(1, 3, "ab") + iccChunk(3, 3, "cd"))},
      {"a chunk twice", jpeg(iccChunk(1, 2, "ab") + iccChunk(1, 2, "ab"))},
      {"chunk counts differ", jpeg(iccChunk(1, 2, "ab") + iccChunk(2, 3, "cd"))},
      {"a segment past the end", jpeg(segment(0xE1, "Exif")).substr(0, 7)},
      {"an Exif directory past its end", jpeg(segment(0xE1, farDirectory))},
      {"no scan before the end", std::string{char(0xFF), char(0xD8)} + segment(0xE0, big.substr(0, 9))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    orx::JpegColourTags tags;
    EXPECT_FALSE(orx::parseJpegColourTags(c.bytes, tags));
    const std::string path = temporaryFolder + "/case.jpg";
    writeFile(path, c.bytes);
    EXPECT_FALSE(orx::readJpegColourTags(path, tags));
  }
  // Chunks out of order are joined in their order; a fill byte before a marker is skipped.
  orx::JpegColourTags tags;
  ASSERT_TRUE(orx::parseJpegColourTags(
      jpeg(iccChunk(2, 2, "cd") + std::string(1, char(0xFF)) + iccChunk(1, 2, "ab")), tags));
  EXPECT_EQ(tags.iccProfile, "abcd");
  EXPECT_EQ(tags.colourSpace, -1);
  // A named pipe is refused without waiting for a writer.
  const std::string pipe = temporaryFolder + "/pipe.jpg";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_FALSE(orx::readJpegColourTags(pipe, tags));
}
