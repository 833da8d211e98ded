#include "image/export/imageExport.h"

#include "image/colour/ColourTransformInfo.h"
#include "image/codecs/ImageExportInfo.h"
#include "toolkit/Progress.h"
#include "base/formatTables.h"
#include "base/parallel.h"
#include "image/colour/colourTransforms.h"
#include "tests/image/exportFixture.h"
#include "tests/standInDevice.h"
#include "image/colour/iccProfiles.h"
#include "image/export/exportRows.h"
#include "image/codecs/sampleTypes.h"
#include "tests/image/imageTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

using orxtest::LogImage;
using orxtest::ReadBack;

const float minusInfinity = -std::numeric_limits<float>::infinity();

// Displayed 6 x 2: three 2 x 2 blocks of one colour each, so that JPEG's chroma subsampling
// keeps them apart. Log2 values per block: A (15, 16, -inf), B (14, 12, 10), C (17, 8, 4).
const float blockLogs[3][3] = {{15, 16, minusInfinity}, {14, 12, 10}, {17, 8, 4}};

LogImage blockImage() {
  LogImage image(6, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 6; ++x) {
      const float* c = blockLogs[x / 2];
      image.at(x, y) = orxtest::HalfRgb(half(c[0]), half(c[1]), half(c[2]));
    }
  return image;
}

// Integer outputs take the linear values clipped to 65535: A (32768, 65535, 0),
// B (16384, 4096, 1024), C (65535, 256, 16); with full scale 65504:
// UINT8, v * 255 / 65504:  A 127.57 -> 128, 255.12 -> 255, 0;  B 63.78 -> 64, 15.95 -> 16,
//   3.99 -> 4;  C 255.12 -> 255, 0.997 -> 1, 0.062 -> 0.
// UINT16, v * 65535 / 65504 = v * (1 + 31 / 65504):  A 32783.51 -> 32784, 65566.0 -> 65535
//   (clamped), 0;  B 16391.75 -> 16392, 4097.94 -> 4098, 1024.48 -> 1024;  C 65535 (clamped),
//   256.12 -> 256, 16.008 -> 16.
const double uint8Blocks[3][3] = {{128, 255, 0}, {64, 16, 4}, {255, 1, 0}};
const double uint16Blocks[3][3] = {{32784, 65535, 0}, {16392, 4098, 1024}, {65535, 256, 16}};
// Floating-point outputs keep what lies above 65535; the full scale 65504 becomes 1.
const double linearBlocks[3][3] = {{32768, 65536, 0}, {16384, 4096, 1024}, {131072, 256, 16}};

double uint32Expected(int block, int band) {
  const double clipped = std::min(linearBlocks[block][band], 65535.0);
  return std::min(clipped * 4294967295.0 / 65504.0, 4294967295.0);
}

struct FormatCheck {
  const char* format;  // key of orx::outputFormats
  std::function<ReadBack(const std::string&)> read;
  std::function<double(int block, int band)> expected;
  std::function<double(double expected)> tolerance;
  bool carriesProfile;
};

double exact(double) { return 0.0; }

std::vector<FormatCheck> formatChecks() {
  const auto uint8 = [](int k, int b) { return uint8Blocks[k][b]; };
  const auto uint16 = [](int k, int b) { return uint16Blocks[k][b]; };
  const auto scaled = [](int k, int b) { return linearBlocks[k][b] / 65504.0; };
  const auto magick8 = [](const std::string& f) { return orxtest::readWithImageMagick(f, 8); };
  const auto magick16 = [](const std::string& f) { return orxtest::readWithImageMagick(f, 16); };
  return {
      // ImageMagick's 16-bit reading of RGBE clips at 1 and keeps the format's 8-bit mantissa.
      {"RGBE", magick16,
       [](int k, int b) { return std::min(linearBlocks[k][b] / 65504.0, 1.0) * 65535; },
       [](double) { return 0.01 * 65535; }, false},
      {"OpenEXR", orxtest::readWithOpenExr, scaled, [](double e) { return 1e-3 * e; }, false},
      {"TIFF FP", orxtest::readWithLibtiff, scaled, [](double e) { return 1e-4 * e; }, true},
      {"TIFF 32", orxtest::readWithLibtiff, uint32Expected, [](double e) { return 1e-6 * e + 1; },
       true},
      {"TIFF 16", orxtest::readWithLibtiff, uint16, exact, true},
      {"TIFF 8", orxtest::readWithLibtiff, uint8, exact, true},
      {"PNG 16", orxtest::readWithLibpng, uint16, exact, true},
      {"PNG 8", orxtest::readWithLibpng, uint8, exact, true},
      {"PPM 16", magick16, uint16, exact, false},
      {"PPM 8", magick8, uint8, exact, false},
      {"BMP", magick8, uint8, exact, false},
      {"JPEG", magick8, uint8, [](double) { return 3.0; }, true},
  };
}

vigra::ImageExportInfo::ICCProfile srgbProfileBytes() {
  orx::IccBytes bytes;
  EXPECT_TRUE(orx::serializeProfile(orx::createSrgbProfile().get(), bytes));
  return vigra::ImageExportInfo::ICCProfile(bytes.begin(), bytes.end());
}

// The export settings the save road makes for an output format; PPM files go by extension.
orx::ImageExportInfo saveSettings(const std::string& fileName, const orx::OutputFormat& format) {
  orx::ImageExportInfo info(fileName);
  info.setFileType(std::string(format.fileType) == "PPM" ? "" : format.fileType);
  info.setPixelType(format.pixelType);
  info.setCompression(std::string(format.fileType) == "JPEG" ? "100" : "");
  info.setFullScale(65504.0f);
  return info;
}

// Linear sRGB in, sRGB's tone curve out, as the save makes it for sRGB files.
orx::Transform srgbEncoding() {
  const orx::Profile srgb = orx::createSrgbProfile();
  orx::TransformSpec spec;
  spec.input = srgb.get();
  spec.output = srgb.get();
  spec.linearizeInput = true;
  return orx::createTransform(spec);
}

// Linear sRGB in, a wide-gamut space with sRGB's tone curve out: each output channel mixes
// all three inputs.
orx::Transform wideGamutEncoding() {
  const orx::Profile srgb = orx::createSrgbProfile();
  const orx::Profile wide = orx::profileCopyWithCurve(orx::createLinearWideGamutProfile().get(),
                                                      orx::srgbToneCurve().get(), "wide");
  orx::TransformSpec spec;
  spec.input = srgb.get();
  spec.output = wide.get();
  spec.linearizeInput = true;
  return orx::createTransform(spec);
}

orx::ColourTransformInfo colourFor(const orx::OutputFormat& format, const orx::Transform& t) {
  return {t.get(), std::string(format.channelText) == "floating point"};
}

}  // namespace

TEST(exportImage, EveryOutputFormatIsReadBackByAnIndependentReader) {
  const std::vector<FormatCheck> checks = formatChecks();
  ASSERT_EQ(checks.size(), orx::outputFormats.size());
  orxtest::ScratchFolder folder;
  LogImage image = blockImage();
  const orx::Transform identity = orxtest::identityTransform();
  const vigra::ImageExportInfo::ICCProfile profile = srgbProfileBytes();
  for (const FormatCheck& check : checks) {
    SCOPED_TRACE(check.format);
    const orx::OutputFormat& format = orx::outputFormats.at(check.format);
    const std::string file =
        folder.file(std::string("blocks-") + format.pixelType + format.extension);
    orx::ImageExportInfo info = saveSettings(file, format);
    info.setICCProfile(profile);
    orx::exportImage(image.view().range(), info, colourFor(format, identity));

    const ReadBack back = check.read(file);
    ASSERT_EQ(back.width, 6);
    ASSERT_EQ(back.height, 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 6; ++x)
        for (int b = 0; b < 3; ++b) {
          const double expected = check.expected(x / 2, b);
          EXPECT_NEAR(back.at(x, y, b), expected, check.tolerance(expected))
              << "pixel " << x << "," << y << " band " << b;
        }
    if (check.carriesProfile) {
      const std::string embedded = orxtest::embeddedProfile(file);
      EXPECT_EQ(embedded, std::string(profile.begin(), profile.end()));
    }
  }
}

// Stored 3 x 2 with red log2 10 + i for stored pixel i:   0 1 2
//                                                           3 4 5
// Turned 90 degrees clockwise (code 6) it shows 2 x 3:  3 0 / 4 1 / 5 2.
// Written as 16 bits: 2^(10 + i) * (1 + 31 / 65504) -> 1024, 2049, 4098, 8196, 16392, 32784.
TEST(exportImage, Orientation6IsWrittenTurned) {
  LogImage image(3, 2);
  for (int i = 0; i < 6; ++i)
    image.at(i % 3, i / 3) = orxtest::HalfRgb(half(10.0f + i), half(8.0f), half(9.0f));
  orxtest::ScratchFolder folder;
  const std::string file = folder.file("turned.png");
  orx::ImageExportInfo info = saveSettings(file, orx::outputFormats.at("PNG 16"));
  const orx::Transform identity = orxtest::identityTransform();
  orx::exportImage(image.view(6).range(), info, {identity.get(), false});

  const ReadBack back = orxtest::readWithLibpng(file);
  ASSERT_EQ(back.width, 2);
  ASSERT_EQ(back.height, 3);
  const double reds[3][2] = {{8196, 1024}, {16392, 2049}, {32784, 4098}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) {
      EXPECT_EQ(back.at(x, y, 0), reds[y][x]) << x << "," << y;
      EXPECT_EQ(back.at(x, y, 1), 256);  // 256.12
      EXPECT_EQ(back.at(x, y, 2), 512);  // 512.24
    }
}

// The orientations that keep the width (1 to 4) write the stored pixels mirrored as they say:
// every pixel of the written rows is the upright export's pixel at the mirrored place.
TEST(exportImage, MirroredOrientationsWriteMirroredRows) {
  LogImage image(5, 3);
  for (int i = 0; i < 15; ++i)
    image.at(i % 5, i / 5) = orxtest::HalfRgb(half(2.0f + i), half(9.0f - 0.5f * i), half(4.0f));
  orxtest::ScratchFolder folder;
  const orx::Transform identity = orxtest::identityTransform();
  const auto written = [&](int orientation) {
    const std::string file = folder.file("oriented" + std::to_string(orientation) + ".tif");
    orx::ImageExportInfo info = saveSettings(file, orx::outputFormats.at("TIFF 16"));
    orx::exportImage(image.view(orientation).range(), info, {identity.get(), false});
    return orxtest::readWithLibtiff(file);
  };
  const ReadBack upright = written(1);
  const struct {
    int orientation;
    bool mirrorX, mirrorY;
  } cases[] = {{2, true, false}, {3, true, true}, {4, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "orientation " << c.orientation);
    const ReadBack back = written(c.orientation);
    ASSERT_EQ(back.width, 5);
    ASSERT_EQ(back.height, 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x)
        for (int band = 0; band < 3; ++band)
          EXPECT_EQ(back.at(x, y, band),
                    upright.at(c.mirrorX ? 4 - x : x, c.mirrorY ? 2 - y : y, band))
              << x << "," << y;
  }
}

// An OpenEXR ("HALF") output holds at most 65504; a "FLOAT" one keeps any value. Full scale
// 65504: log2 33 is 2^33 / 65504 = 131136.5 after scaling, log2 20 is 16.0078.
TEST(exportImage, HalfOutputIsClampedAt65504AndFloatIsNot) {
  LogImage image(2, 1);
  image.at(0, 0) = orxtest::HalfRgb(half(33.0f), half(20.0f), half(minusInfinity));
  image.at(1, 0) = orxtest::HalfRgb(half(20.0f), half(33.0f), half(20.0f));
  const orx::Transform identity = orxtest::identityTransform();
  orxtest::ScratchFolder folder;
  for (const char* name : {"OpenEXR", "TIFF FP"}) {
    SCOPED_TRACE(name);
    const orx::OutputFormat& format = orx::outputFormats.at(name);
    const std::string file = folder.file(std::string("bright") + format.extension);
    orx::exportImage(image.view().range(), saveSettings(file, format), colourFor(format, identity));
    const ReadBack back = std::string(name) == "OpenEXR" ? orxtest::readWithOpenExr(file)
                                                         : orxtest::readWithLibtiff(file);
    const double bright = std::string(name) == "OpenEXR" ? 65504.0 : 131136.5;
    EXPECT_NEAR(back.at(0, 0, 0), bright, bright * 1e-4);
    EXPECT_NEAR(back.at(1, 0, 1), bright, bright * 1e-4);
    EXPECT_NEAR(back.at(0, 0, 1), 16.0078, 0.01);
    EXPECT_EQ(back.at(0, 0, 2), 0.0);
  }
}

// Without a requested pixel type the OpenEXR codec receives HALF samples, not narrowed.
TEST(exportImage, EmptyPixelTypeWritesHalfSamples) {
  LogImage image(1, 1);
  image.at(0, 0) = orxtest::HalfRgb(half(15.0f), half(14.0f), half(13.0f));
  orxtest::ScratchFolder folder;
  const std::string file = folder.file("plain.exr");
  orx::ImageExportInfo info(file);
  info.setFullScale(65504.0f);
  const orx::Transform identity = orxtest::identityTransform();
  orx::exportImage(image.view().range(), info, {identity.get(), true});
  const ReadBack back = orxtest::readWithOpenExr(file);
  EXPECT_NEAR(back.at(0, 0, 0), 32768.0 / 65504, 1e-3);
  EXPECT_NEAR(back.at(0, 0, 2), 8192.0 / 65504, 1e-3);
}

// A real output transform is applied: linear light 0.25 in sRGB is encoded as
// 1.055 * 0.25^(1/2.4) - 0.055 = 0.53710, 35198.8 of 65535, then scaled by 65535 / 65504.
TEST(exportImage, OutputTransformEncodesTheTargetSpace) {
  LogImage image(1, 1);
  image.at(0, 0) = orxtest::HalfRgb(half(14.0f));  // 16384: 0.25 of 65535 within 1/65535
  const orx::Transform transform = srgbEncoding();
  ASSERT_TRUE(transform);
  orxtest::ScratchFolder folder;
  const std::string file = folder.file("srgb.tif");
  orx::exportImage(image.view().range(), saveSettings(file, orx::outputFormats.at("TIFF 16")),
                   {transform.get(), false});
  const ReadBack back = orxtest::readWithLibtiff(file);
  for (int b = 0; b < 3; ++b) EXPECT_NEAR(back.at(0, 0, b), 35215.5, 40.0) << "band " << b;
}

// The bar counts one step per row, narrowed or not, and is full when the last row is written.
// Heights whose ticks divide them exactly: 1 (1 tick), 7 (7 ticks), 20 (10 ticks of 2 rows).
TEST(writeImageBands, ProgressReachesTheEndOnTheLastRow) {
  const orx::Transform identity = orxtest::identityTransform();
  for (int height : {1, 7, 20})
    for (bool narrowing : {true, false}) {
      SCOPED_TRACE("height " + std::to_string(height) + (narrowing ? " narrowed" : ""));
      LogImage image(3, height);
      orxtest::RecordingEncoder encoder;
      encoder.setPixelType(narrowing ? "UINT8" : "HALF");
      const orx::OrientedImageRange<orxtest::HalfRgb> range = image.view().range();
      if (narrowing)
        orx::writeImageBands<std::uint8_t>(encoder, range.begin(), range.end(), true,
                                           {identity.get(), false}, 65504.0f);
      else
        orx::writeImageBands<half>(encoder, range.begin(), range.end(), false,
                                   {identity.get(), true}, 65504.0f);
      ASSERT_EQ(encoder.progressAtRow.size(), std::size_t(height));
      EXPECT_FLOAT_EQ(encoder.progressAtRow.back(), 1.0f);
      EXPECT_TRUE(std::is_sorted(encoder.progressAtRow.begin(), encoder.progressAtRow.end()));
      EXPECT_EQ(orx::Progress::instance()->value(), 0.0f);  // finished
    }
}

// A signed 16-bit output is narrowed to 32767: linear 32768 * 32767 / 65504 = 16391.504 rounds
// to 16392; linear 0 stays 0; clipped 65535 * 32767 / 65504 = 32782.5 is clamped to 32767.
TEST(writeImageBands, SignedOutputIsNarrowedAndClamped) {
  LogImage image(3, 1);
  image.at(0, 0) = orxtest::HalfRgb(half(15.0f));
  image.at(1, 0) = orxtest::HalfRgb(half(minusInfinity));
  image.at(2, 0) = orxtest::HalfRgb(half(16.0f));
  const orx::Transform identity = orxtest::identityTransform();
  orxtest::RecordingEncoder encoder;
  encoder.setPixelType("INT16");
  const orx::OrientedImageRange<orxtest::HalfRgb> range = image.view().range();
  orx::writeImageBands<std::int16_t>(encoder, range.begin(), range.end(), true,
                                     {identity.get(), false}, 65504.0f);
  const std::vector<double> expected = {16392, 16392, 16392, 0, 0, 0, 32767, 32767, 32767};
  EXPECT_EQ(encoder.samples, expected);
}

// Rows are converted in blocks by several threads and written by one: a tall image (blocks of
// 64 rows, the last one partial) must come out in order, with the same samples for any thread
// count, upright and turned. Red log2 is the row number mod 16, green the column's, blue their
// sum's; the 16-bit sample of log2 v is 2^v * 65535 / 65504 rounded.
TEST(writeImageBands, RowsOfEveryBlockComeOutInOrderForAnyThreadCount) {
  const int width = 5, height = 150;
  LogImage image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.at(x, y) = orxtest::HalfRgb(half(float(y % 16)), half(float(x % 16)),
                                        half(float((x + y) % 16)));
  const auto written = [](int v) { return double(std::lround(std::ldexp(1.0, v) * 65535.0 / 65504.0)); };
  const orx::Transform identity = orxtest::identityTransform();
  for (orx::ExifOrientation orientation : {1, 6}) {
    std::vector<double> firstRun;
    for (int threads : {1, 3, 8}) {
      SCOPED_TRACE("orientation " + std::to_string(orientation) + ", " + std::to_string(threads) +
                   " threads");
      orx::setWorkerThreadCount(threads);
      orxtest::RecordingEncoder encoder;
      encoder.setPixelType("UINT16");
      const orx::OrientedImageRange<orxtest::HalfRgb> range = image.view(orientation).range();
      orx::writeImageBands<std::uint16_t>(encoder, range.begin(), range.end(), true,
                                          {identity.get(), false}, 65504.0f);
      ASSERT_EQ(encoder.samples.size(), std::size_t(3 * width * height));
      if (firstRun.empty()) firstRun = encoder.samples;
      EXPECT_EQ(encoder.samples, firstRun);
      if (orientation != 1) continue;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const double* p = &encoder.samples[std::size_t(3 * (y * width + x))];
          ASSERT_EQ(p[0], written(y % 16)) << x << "," << y;
          ASSERT_EQ(p[1], written(x % 16)) << x << "," << y;
          ASSERT_EQ(p[2], written((x + y) % 16)) << x << "," << y;
        }
    }
  }
  orx::setWorkerThreadCount(0);
}

// The stored pixel that displayed pixel (x, y) shows under Exif orientation `code`, from the
// codes' meaning, for a stored picture of width x height.
std::pair<int, int> storedOf(int code, int x, int y, int width, int height) {
  switch (code) {
    case 2: return {width - 1 - x, y};
    case 3: return {width - 1 - x, height - 1 - y};
    case 4: return {x, height - 1 - y};
    case 5: return {y, x};
    case 6: return {y, height - 1 - x};
    case 7: return {width - 1 - y, height - 1 - x};
    case 8: return {width - 1 - y, x};
    default: return {x, y};
  }
}

// A turned write is the upright write of the picture turned in memory, sample for sample, in
// each of the writer's roads: the tables mapping each channel alone, the tables with the
// transform between them, and float rows.
TEST(writeImageBands, EveryOrientationWritesThePictureTurnedInMemory) {
  // Odd and unequal, so that no turn maps onto itself; turned, the rows fill several of the
  // writer's blocks and end in a part of one.
  const int width = 301, height = 23;
  LogImage image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.at(x, y) = orxtest::HalfRgb(half(0.37f * float(x) - 3.0f),
                                        half(0.53f * float(y) + 1.0f),
                                        half(float((x * 7 + y * 3) % 19) - 6.0f));
  const orx::Transform encoding = srgbEncoding();
  ASSERT_TRUE(encoding);
  const struct {
    const char* name;
    const char* pixelType;
    orx::ColourTransformInfo colour;
  } roads[] = {{"tables per channel", "UINT16", {encoding.get(), false, std::nullopt, true}},
               {"tables and transform", "UINT16", {encoding.get(), false, std::nullopt, false}},
               {"float rows", "FLOAT", {encoding.get(), true}}};
  const auto written = [](const orx::OrientedImageView<orxtest::HalfRgb>& view,
                          const char* pixelType, const orx::ColourTransformInfo& colour) {
    orxtest::RecordingEncoder encoder;
    encoder.setPixelType(pixelType);
    const orx::OrientedImageRange<orxtest::HalfRgb> range = view.range();
    if (std::string(pixelType) == "FLOAT")
      orx::writeImageBands<float>(encoder, range.begin(), range.end(), false, colour, 65504.0f);
    else
      orx::writeImageBands<std::uint16_t>(encoder, range.begin(), range.end(), true, colour,
                                          65504.0f);
    return encoder.samples;
  };
  orx::setWorkerThreadCount(3);
  for (int code = 1; code <= 8; ++code) {
    const bool swapped = code >= 5;
    LogImage turned(swapped ? height : width, swapped ? width : height);
    for (int y = 0; y < turned.height; ++y)
      for (int x = 0; x < turned.width; ++x) {
        const auto [sx, sy] = storedOf(code, x, y, width, height);
        turned.at(x, y) = image.at(sx, sy);
      }
    for (const auto& road : roads) {
      SCOPED_TRACE("orientation " + std::to_string(code) + ", " + road.name);
      const std::vector<double> samples = written(image.view(code), road.pixelType, road.colour);
      ASSERT_EQ(samples, written(turned.view(), road.pixelType, road.colour));
    }
  }
  orx::setWorkerThreadCount(0);
}

// The float rows that integer outputs took before their tables, kept here as the reference:
// per channel 2^h in single precision, its display level (when set), a 16-bit sample with
// halves rounded up, one pass of the transform, the result times the factor in double rounded
// to single, then clamped and rounded (halves away from zero) for the sample type.
namespace reference {

cmsUInt16Number transformInput(half h, const std::optional<orx::DisplayLevels>& levels) {
  float v = std::exp2(float(h));
  if (levels) v = float(orx::displayLevel(v, *levels));
  const double d = v;
  if (!(d > 0.0)) return 0;
  if (d > 65535.0) return 65535;
  return cmsUInt16Number(std::floor(d + 0.5));
}

template <class T>
double sample(cmsUInt16Number transformed, float factor) {
  const float value = float(double(float(transformed) / 1.0f) * double(factor));
  if constexpr (std::is_integral_v<T>) {
    const double v = value, lowest = std::numeric_limits<T>::min(),
                 highest = std::numeric_limits<T>::max();
    if (v >= 0.0) return double(v > highest ? T(highest) : T(v + 0.5));
    if (v < 0.0) return double(v < lowest ? T(lowest) : T(v - 0.5));
    return 0.0;
  } else if constexpr (std::is_same_v<T, half>) {
    return double(float(half(value < 65504.0f ? value : 65504.0f)));
  } else {
    return double(T(value));
  }
}

}  // namespace reference

// Every half bit pattern in every channel (a 256 x 256 image; the channels hold three different
// orders of the 65536 patterns), so the edges pass too: not a number, both infinities, negative
// values, 0 and values far above white. Each sample type, narrowed to the 16-bit full scale or
// not, with the display's levels or without them, through a real (non-identity) transform,
// pixel by pixel and by its tables per channel; then through the identity, whose results no
// pixel kept from the first transform may replace; and through a transform that mixes the
// channels although it is said not to, which must still give its own results.
template <class T>
void expectTablesGiveTheFloatRowsSamples(const char* pixelType) {
  const int side = 256;
  LogImage image(side, side);
  for (unsigned i = 0; i < 65536; ++i) {
    half r, g, b;
    r.setBits(static_cast<unsigned short>(i));
    g.setBits(static_cast<unsigned short>(i * 40503u));  // odd: a permutation of the patterns
    b.setBits(static_cast<unsigned short>(i ^ 0xA5A5u));
    image.at(int(i % side), int(i / side)) = orxtest::HalfRgb(r, g, b);
  }
  const orx::Transform encoding = srgbEncoding();
  ASSERT_TRUE(encoding);
  const orx::Transform identity = orxtest::identityTransform();
  const orx::Transform mixing = wideGamutEncoding();
  ASSERT_TRUE(mixing);
  const orx::DisplayLevels shown{512.0, 65536.0}, odd{37.25, 20000.5};
  const struct {
    const char* name;
    cmsHTRANSFORM transform;
    std::optional<orx::DisplayLevels> levels;
    bool narrowing;
    bool perChannel;
  } cases[] = {
      {"sRGB, no levels", encoding.get(), std::nullopt, true, false},
      {"sRGB, default levels", encoding.get(), shown, true, false},
      {"sRGB, odd levels", encoding.get(), odd, true, false},
      {"sRGB, default levels, not narrowed", encoding.get(), shown, false, false},
      {"identity, default levels", identity.get(), shown, true, false},
      {"sRGB per channel, no levels", encoding.get(), std::nullopt, true, true},
      {"sRGB per channel, odd levels", encoding.get(), odd, true, true},
      {"sRGB per channel, default levels, not narrowed", encoding.get(), shown, false, true},
      {"wide gamut said to be per channel", mixing.get(), shown, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(pixelType) + ", " + c.name);
    const orx::ColourTransformInfo colour(c.transform, false, c.levels, c.perChannel);
    orxtest::RecordingEncoder encoder;
    encoder.setPixelType(pixelType);
    const orx::OrientedImageRange<orxtest::HalfRgb> range = image.view().range();
    orx::writeImageBands<T>(encoder, range.begin(), range.end(), c.narrowing, colour, 65535.0f);

    std::vector<cmsUInt16Number> in(3 * 65536), out(3 * 65536);
    for (std::size_t i = 0; i < 65536; ++i)
      for (int k = 0; k < 3; ++k)
        in[3 * i + k] = reference::transformInput(image.pixels[i][k], c.levels);
    cmsDoTransform(c.transform, in.data(), out.data(), 65536);
    const float factor = orx::exportFactor(65535.0f, c.narrowing, orx::narrowingMaximum<T>);
    ASSERT_EQ(encoder.samples.size(), out.size());
    for (std::size_t k = 0; k < out.size(); ++k) {
      const double expected = reference::sample<T>(out[k], factor);  // not a number: 0 * inf
      if (std::isnan(expected)) {
        ASSERT_TRUE(std::isnan(encoder.samples[k]));
        continue;
      }
      ASSERT_EQ(encoder.samples[k], expected)
          << "channel " << k % 3 << " of half bits " << image.pixels[k / 3][int(k % 3)].bits();
    }
  }
}

TEST(writeImageBands, TablesGiveTheSamplesOfTheFloatRows) {
  orx::setWorkerThreadCount(2);  // threads waiting on the slow recording writer only spin
  expectTablesGiveTheFloatRowsSamples<std::uint8_t>("UINT8");
  expectTablesGiveTheFloatRowsSamples<std::int16_t>("INT16");
  expectTablesGiveTheFloatRowsSamples<std::uint16_t>("UINT16");
  expectTablesGiveTheFloatRowsSamples<std::int32_t>("INT32");
  expectTablesGiveTheFloatRowsSamples<std::uint32_t>("UINT32");
  expectTablesGiveTheFloatRowsSamples<half>("HALF");
  expectTablesGiveTheFloatRowsSamples<float>("FLOAT");
  expectTablesGiveTheFloatRowsSamples<double>("DOUBLE");
  orx::setWorkerThreadCount(0);
}

// A row longer than the transformed pixels a thread keeps, whose colours come back at every
// distance: near (the next pixel, a few columns on), far (past the point where other colours
// took their places) and in the next row. Each pixel must get its own colour's transform,
// whatever took or gave back the place where that colour was kept.
TEST(writeImageBands, ColoursMetAgainInALongRowTakeTheirOwnTransform) {
  const int width = 150001, height = 3;
  LogImage image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // 99991 colours (a prime, so the order differs from row to row), each repeated next door.
      const unsigned colour = unsigned((std::int64_t(x / 2) * 7919 + y * 104729) % 99991);
      half r, g, b;
      r.setBits(static_cast<unsigned short>(0x3C00 + colour % 317 * 37));
      g.setBits(static_cast<unsigned short>(0x4400 + colour / 317 * 29));
      b.setBits(static_cast<unsigned short>(0x4000 + colour % 1009 * 13));
      image.at(x, y) = orxtest::HalfRgb(r, g, b);
    }
  const orx::Transform encoding = srgbEncoding();
  ASSERT_TRUE(encoding);
  const orx::ColourTransformInfo colour(encoding.get(), false, std::nullopt);
  std::vector<cmsUInt16Number> in(std::size_t(3) * width * height), out(in.size());
  for (std::size_t i = 0; i < std::size_t(width) * height; ++i)
    for (int k = 0; k < 3; ++k)
      in[3 * i + k] = reference::transformInput(image.pixels[i][k], std::nullopt);
  cmsDoTransform(encoding.get(), in.data(), out.data(), cmsUInt32Number(width * height));
  const float factor = orx::exportFactor(65535.0f, true, orx::narrowingMaximum<std::uint16_t>);
  for (int threads : {1, 2}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    orx::setWorkerThreadCount(threads);
    orxtest::RecordingEncoder encoder;
    encoder.setPixelType("UINT16");
    const orx::OrientedImageRange<orxtest::HalfRgb> range = image.view().range();
    orx::writeImageBands<std::uint16_t>(encoder, range.begin(), range.end(), true, colour,
                                        65535.0f);
    ASSERT_EQ(encoder.samples.size(), out.size());
    for (std::size_t k = 0; k < out.size(); ++k)
      ASSERT_EQ(encoder.samples[k], reference::sample<std::uint16_t>(out[k], factor))
          << "sample " << k % 3 << " of pixel " << k / 3;
  }
  orx::setWorkerThreadCount(0);
}

TEST(exportImage, RefusesWhatItCannotWrite) {
  orxtest::ScratchFolder folder;
  LogImage image(2, 2);
  const orx::Transform identity = orxtest::identityTransform();
  const struct {
    const char* name;
    std::string file;
    const char* pixelType;
    bool withTransform;
    const char* message;
  } cases[] = {
      {"type outside the ranking", folder.file("a.tif"), "UINT12", true,
       "file type TIFF does not support requested pixel type UINT12."},
      {"type without a writer", folder.file("b.tif"), "BILEVEL", true,
       "file type TIFF has no writer for pixel type BILEVEL."},
      {"type the codec refuses", folder.file("c.png"), "FLOAT", true, ""},
      {"no transform", folder.file("d.tif"), "UINT8", false, "no colour transform was given."},
      {"folder that does not exist", folder.file("none/e.tif"), "UINT8", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    orx::ImageExportInfo info(c.file);
    info.setPixelType(c.pixelType);
    info.setFullScale(65504.0f);
    try {
      orx::exportImage(image.view().range(), info,
                       {c.withTransform ? identity.get() : nullptr, false});
      ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// A full disk takes the bytes still buffered when the file closes, which some writers do not
// look at: the export must fail rather than leave a cut file behind as saved.
TEST(exportImage, AFinalWriteThatFailsIsReported) {
  orxtest::ScratchFolder folder;
  const std::string full = folder.file("full");
  if (!orxtest::makeFullDevice(full)) GTEST_SKIP() << "no privilege to make a device";
  LogImage image = blockImage();
  const orx::Transform identity = orxtest::identityTransform();
  for (const char* key : {"PNG 8", "PPM 16", "BMP", "RGBE"}) {
    SCOPED_TRACE(key);
    const orx::OutputFormat& format = orx::outputFormats.at(key);
    orx::ImageExportInfo info(full);
    // No extension to choose the PPM writer by: name vigra's type for it.
    info.setFileType(std::string(format.fileType) == "PPM" ? "PNM" : format.fileType);
    info.setPixelType(format.pixelType);
    info.setFullScale(65504.0f);
    try {
      orx::exportImage(image.view().range(), info, colourFor(format, identity));
      ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find("Can't write to \"" + full + "\""), std::string::npos)
          << e.what();
    }
  }
}
