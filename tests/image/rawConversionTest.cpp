/*
 * Tests the conversion of decoded raw images into half pixels. Settings become decoder switches,
 * and rows of 16-bit samples pass through response tables into log2 halves with per-channel
 * statistics. Whole images give the same result for any worker count, and camera-profile
 * conversion is compared with dcraw's own output of a shared raw file. decodeArguments and
 * switchesOf cut the fixed head and tail from the argument vector, so each case lists only the
 * switches its settings control.
 */
#include "image/raw/rawConversion.h"
#include "tests/scopedGlobals.h"

#include "image/colour/ResponseTables.h"
#include "tests/image/colourFixture.h"
#include "tests/image/imageTestFixture.h"
#include "image/colour/iccProfiles.h"
#include "tests/image/rawFixture.h"

#include <gtest/gtest.h>
#include "base/paths.h"
#include "base/parallel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orx {
namespace {

// Builds the whole decoder argument vector for a fixed absolute file name. A refusal shows up as a
// failed expectation that prints the message.
std::vector<std::string> decodeArguments(const RawSettings& settings) {
  std::vector<std::string> arguments;
  std::string message;
  EXPECT_TRUE(rawDecoderArguments(rawDecoderOptions(settings), "/r.CR2", arguments, message))
      << message;
  return arguments;
}

// The switches between "-4" and the output switches "-T -t 0 -c" and the file.
std::vector<std::string> switchesOf(const RawSettings& settings) {
  const std::vector<std::string> all = decodeArguments(settings);
  // Drops two entries at the front and five at the end. For a decode these are "dcraw -4" and "-T
  // -t 0 -c file": the 13 entries of the defaults leave the 6 listed below.
  return std::vector<std::string>(all.begin() + 2, all.end() - 5);
}

TEST(rawConversion, SettingsBecomeDecoderSwitches) {
  struct Case {
    const char* label;
    RawSettings settings;
    std::vector<std::string> switches;
  };
  RawSettings recovery;
  recovery.highlightRecovery = 1;
  RawSettings unclipped;
  unclipped.dontClipColours = 1;
  RawSettings both = recovery;
  both.dontClipColours = 1;
  RawSettings all;
  // Each of these flags adds one switch, giving -a, -w, -h and -f in that order ahead of the digit
  // switches.
  all.autoWhiteBalance = all.cameraWhiteBalance = all.halfSize = all.fourColours = 1;
  all.outputColourSpace = 4;
  all.quality = 3;
  all.saturation = 16000;
  all.noiseThreshold = 500;
  // Highlight recovery gives -H 2 and don't-clip gives -H 1; when both are set, recovery wins. -S
  // and -n are added at the end only when saturation and noise threshold are set.
  const Case cases[] = {
      {"defaults", RawSettings(), {"-H", "0", "-o", "1", "-q", "0"}},
      {"recovery without don't clip", recovery, {"-H", "2", "-o", "1", "-q", "0"}},
      {"don't clip", unclipped, {"-H", "1", "-o", "1", "-q", "0"}},
      {"recovery wins", both, {"-H", "2", "-o", "1", "-q", "0"}},
      {"everything",
       all,
       {"-a", "-w", "-h", "-f", "-H", "0", "-o", "4", "-q", "3", "-S", "16000", "-n", "500"}},
  };
  for (const Case& c : cases) EXPECT_EQ(switchesOf(c.settings), c.switches) << c.label;
}

// Worked by hand: 1024 = 2^10; 65535 gives 15.99998, which rounds to the half 16; log2 3 =
// 1.58496 and log2 7 = 2.80735 round to the halves 1.5849609 and 2.8066406 (steps of 2^-10
// and 2^-9); table values below 1, and a NaN, count as 1, log2 0; 2^20 stays 20.
TEST(rawConversion, RowThroughTables) {
  // Red maps every sample to 0.5, which counts as 1. Green maps each sample to itself. Blue is
  // zero except for 2^20 at entry 1, NaN at 2 and 0 at 3, so blue's samples 1, 2, 3 and 1 give 20,
  // 0, 0 and 20.
  std::vector<float> red(65536, 0.5f), green(65536), blue(65536);
  for (int i = 0; i < 65536; ++i) green[std::size_t(i)] = float(i);
  blue[1] = 1048576.0f;
  blue[2] = std::numeric_limits<float>::quiet_NaN();
  blue[3] = 0.0f;
  const std::uint16_t samples[] = {1024, 1024, 1, 0, 65535, 2, 65535, 0, 3, 7, 1024, 1};
  struct Case {
    const char* label;
    RawResponse tables;
    float expected[12];
  };
  const Case cases[] = {
      {"no tables",
       {nullptr, nullptr, nullptr},
       {10, 10, 0, 0, 16, 1, 16, 0, 1.5849609f, 2.8066406f, 10, 0}},
      {"tables",
       {red.data(), green.data(), blue.data()},
       {0, 10, 20, 0, 16, 0, 0, 0, 0, 0, 10, 20}},
  };
  for (const Case& c : cases) {
    half out[12];
    ChannelStatistics stats[3];
    // Width 4: three channels per pixel fill twelve halves, with one statistics entry per channel.
    convertRawRow(samples, 4, c.tables, out, stats);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(float(out[i]), c.expected[i]) << c.label << " " << i;
    for (int ch = 0; ch < 3; ++ch) {
      // The statistics need only lie within 0.01 of the extremes of the stored halves.
      float lo = 100, hi = -100;
      for (int x = 0; x < 4; ++x) {
        lo = std::min(lo, float(out[3 * x + ch]));
        hi = std::max(hi, float(out[3 * x + ch]));
      }
      EXPECT_EQ(stats[ch].count, 4) << c.label;
      EXPECT_NEAR(stats[ch].minimum, lo, 0.01f) << c.label << " channel " << ch;
      EXPECT_NEAR(stats[ch].maximum, hi, 0.01f) << c.label << " channel " << ch;
    }
  }
}

// Rows are independent: any worker count gives the pixels and statistics of one thread.
TEST(rawConversion, SameResultForAnyWorkerCount) {
  // The sizes are a 1 x 1 image and a 7 x 5 one, so a team of 8 meets fewer rows than workers.
  for (const int size : {1, 7}) {
    RawImage image;
    image.width = size;
    image.height = size == 1 ? 1 : 5;
    for (std::size_t i = 0; i < image.pixelCount() * 3; ++i)
      image.pixels.push_back(std::uint16_t(i * 7919 % 65536));
    std::vector<half> reference;
    ChannelStatistics referenceStats[3];
    for (const int threads : {1, 2, 8}) {
      const orxtest::ScopedWorkerCount pinned(threads);
      std::vector<half> out(image.pixels.size());
      const RgbHalfRows rows{out.data(), 3 * image.width, image.width, image.height};
      ChannelStatistics stats[3];
      convertRawPixels(image, {nullptr, nullptr, nullptr}, rows, stats);
      // The single-thread pass becomes the reference that the later passes must match bit for bit,
      // statistics included.
      if (threads == 1) {
        reference = out;
        std::copy(stats, stats + 3, referenceStats);
        continue;
      }
      for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i].bits(), reference[i].bits()) << threads << " threads, sample " << i;
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(stats[c].minimum, referenceStats[c].minimum);
        EXPECT_EQ(stats[c].maximum, referenceStats[c].maximum);
        EXPECT_EQ(stats[c].count, referenceStats[c].count);
      }
    }
    // Sets the worker count back to 0 once every team has run this size.
    setWorkerThreadCount(0);
  }
}

// Fixture that compares conversions of the shared raw file with dcraw's TIFF output, written to a
// scratch folder that lives as long as the test. settings() turns on camera white balance and sets
// the given output and input colour-space indices.
class CameraFile : public ::testing::Test {
 protected:
  // dcraw's own 16-bit output of the shared raw file with the camera's white balance.
  test::ReferenceImage reference(const char* outputColour) {
    // The switches match a decode with camera white balance, -H 0 and -q 0, so only the output
    // colour varies between callers.
    return test::readRgbTiff(test::dcrawTiffFile(
        test::sharedRawFile(), {"-w", "-H", "0", "-o", outputColour, "-q", "0"}, scratch.folder()));
  }
  static RawSettings settings(int outputColourSpace, int inputColourSpace) {
    RawSettings s;
    s.cameraWhiteBalance = 1;
    s.outputColourSpace = outputColourSpace;
    s.inputColourSpace = inputColourSpace;
    return s;
  }
  orxtest::ScratchFolder scratch;
};

// Index -1 keeps the decoder's colours: every pixel is dcraw's own sample read through the
// response tables and stored as its log2 (to half precision, 2^-11 relative).
TEST_F(CameraFile, PixelsAreDcrawsOutputThroughTheTables) {
  RawImage image;
  std::string message;
  // Output colour 1 with input index -1 keeps the decoder's colours, so the samples line up with
  // dcraw's "-o 1" reference.
  ASSERT_TRUE(developRawFile(test::sharedRawFile(), settings(1, -1), image, message)) << message;
  ASSERT_EQ(image.width, 3522);
  ASSERT_EQ(image.height, 2348);
  const test::ReferenceImage dcraw = reference("1");
  ASSERT_EQ(dcraw.rgb.size(), image.pixels.size());

  // Red doubles the sample, green squares it and divides by 65535, and blue has no table. For
  // example, a green sample of 32768 becomes 16384.25, whose log2 is about 14.00002.
  ResponseTables tables;
  for (int i = 0; i < 65536; ++i) {
    tables[0][i] = 2.0f * float(i);                 // twice the light
    tables[1][i] = float(i) * float(i) / 65535.0f;  // a gamma of 2
  }
  const RawResponse response = {tables[0], tables[1], nullptr};
  std::vector<half> out(image.pixels.size());
  const RgbHalfRows rows{out.data(), 3 * image.width, image.width, image.height};
  ChannelStatistics stats[3];
  convertRawPixels(image, response, rows, stats);

  double lowest[3] = {1e9, 1e9, 1e9}, highest[3] = {-1e9, -1e9, -1e9};
  for (std::size_t i = 0; i < out.size(); ++i) {
    const int c = int(i % 3);
    const double s = dcraw.rgb[i];
    const double v = c == 0 ? 2 * s : c == 1 ? s * s / 65535 : s;
    // Values below 1 count as 1, so log2 0. The tolerance of expected / 2048 is the half's
    // relative step, plus 1e-6 for zeros.
    const double expected = std::log2(std::max(v, 1.0));
    ASSERT_NEAR(float(out[i]), expected, expected / 2048 + 1e-6) << "sample " << i;
    lowest[c] = std::min(lowest[c], expected);
    highest[c] = std::max(highest[c], expected);
  }
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(stats[c].minimum, lowest[c], 1e-4) << c;
    EXPECT_NEAR(stats[c].maximum, highest[c], 1e-4) << c;
    EXPECT_EQ(stats[c].count, image.width * image.height);
  }
}

// Decoded in ProPhoto RGB and converted into the built-in sRGB, linear, the colours match
// dcraw's own conversion into linear sRGB: two routes from the camera to one colour space.
// (Left in ProPhoto RGB, the samples would differ from those by 1.5 % to 13 % per channel.)
TEST_F(CameraFile, CameraProfileConversionReachesTheInputColourSpace) {
  const auto& list = iccProfiles();
  const int srgb = int(std::find(list.begin(), list.end(), builtinSrgbEntry) - list.begin());
  RawImage image;
  std::string message;
  ASSERT_TRUE(developRawFile(test::sharedRawFile(), settings(4, srgb), image, message)) << message;
  const test::ReferenceImage dcraw = reference("1");
  ASSERT_EQ(dcraw.rgb.size(), image.pixels.size());
  double sum[3] = {}, difference[3] = {};
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    // Samples above 60000 are left out of both the sum and the difference.
    if (dcraw.rgb[i] > 60000) continue;  // clipped highlights differ by route
    sum[i % 3] += dcraw.rgb[i];
    difference[i % 3] += std::abs(double(image.pixels[i]) - dcraw.rgb[i]);
  }
  // The mean absolute difference per channel must stay under 0.2 % of the mean sample.
  for (int c = 0; c < 3; ++c) EXPECT_LT(difference[c] / sum[c], 0.002) << "channel " << c;
}

TEST(rawConversion, NoProfileLeavesTheImageAlone) {
  RawImage image;
  image.width = 2;
  image.height = 1;
  image.pixels = {100, 200, 300, 40000, 50000, 60000};
  const std::vector<std::uint16_t> before = image.pixels;
  std::string message;
  // With no decoder profile, conversion to entry 1 succeeds and leaves the samples untouched.
  EXPECT_TRUE(applyCameraProfile(image, 1, "/x.CR2", message));  // no decoder profile
  EXPECT_EQ(image.pixels, before);
  // With a linear sRGB profile serialized as the decoder's profile, index -1 still leaves the
  // pixels alone.
  ASSERT_TRUE(serializeProfile(createLinearSrgbProfile().get(), image.outputProfile));
  EXPECT_TRUE(applyCameraProfile(image, -1, "/x.CR2", message));  // keep decoder colours
  EXPECT_EQ(image.pixels, before);
  // An index past the profile list fails, and the message quotes the file name.
  EXPECT_FALSE(applyCameraProfile(image, 100000, "/x.CR2", message));  // no such entry
  EXPECT_NE(message.find("\"/x.CR2\""), std::string::npos) << message;
  // Three bytes are not a readable profile, so conversion to entry 1 fails with a message saying
  // so.
  image.outputProfile = {1, 2, 3};
  EXPECT_FALSE(applyCameraProfile(image, 1, "/x.CR2", message));
  EXPECT_NE(message.find("cannot be read"), std::string::npos) << message;
}

}  // namespace
}  // namespace orx
