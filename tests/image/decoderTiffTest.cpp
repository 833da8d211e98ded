/*
 * Tests readDecoderTiff, which turns a TIFF byte stream into a RawImage of interleaved 16-bit RGB
 * samples and an optional output profile, or fails with a problem text. Streams come from
 * test::writeTiff in a scratch folder, read back as bytes by tiffStream. withHeight edits one such
 * stream in place so that its header claims more rows than its pixel data holds. Refusals are
 * checked by a fragment of the problem text and by the image's pixels staying empty.
 */
#include "image/raw/decoderTiff.h"

#include "tests/image/colourFixture.h"
#include "tests/image/imageTestFixture.h"
#include "image/colour/iccProfiles.h"
#include "tests/image/rawFixture.h"

#include <gtest/gtest.h>

namespace orx {
namespace {

std::string tiffStream(const orxtest::ScratchFolder& scratch, const test::TiffSpec& spec) {
  const std::string path = scratch.file("stream.tif");
  test::writeTiff(path, spec);
  return orxtest::readBytes(path);
}

// The stream with the height in its first directory replaced (little-endian, as libtiff
// writes here); the pixel data stays as it is.
std::string withHeight(std::string stream, std::uint16_t height) {
  // Reads `bytes` bytes at offset i as a little-endian unsigned number, e.g. bytes 0x60, 0xEA give
  // 0xEA60.
  auto at = [&](std::size_t i, int bytes) {
    unsigned v = 0;
    for (int b = bytes - 1; b >= 0; --b) v = v << 8 | static_cast<unsigned char>(stream[i + b]);
    return v;
  };
  // Offset 4 of a TIFF header holds the offset of the first directory, whose first two bytes give
  // its entry count.
  const std::size_t directory = at(4, 4);
  for (unsigned e = 0; e < at(directory, 2); ++e) {
    // Each directory entry is 12 bytes: tag (2), type (2), count (4), then the value (4), which
    // starts at entry + 8.
    const std::size_t entry = directory + 2 + 12 * e;
    // Tag 257 is the TIFF image length, i.e. the height.
    if (at(entry, 2) != 257) continue;
    const std::size_t value = entry + 8;
    // Only the low two bytes of the value are written, little-endian: 60000 becomes 0x60, 0xEA.
    stream[value] = char(height & 0xFF);
    stream[value + 1] = char(height >> 8);
  }
  return stream;
}

// Samples 1..n in order, so every position is told apart.
std::vector<std::uint16_t> countingSamples(std::size_t n) {
  std::vector<std::uint16_t> v(n);
  // For n = 3 this gives 1000, 2000, 3000; for the 36 samples used below, the largest is 36000,
  // which still fits in 16 bits.
  for (std::size_t i = 0; i < n; ++i) v[i] = std::uint16_t(1000 * (i + 1));
  return v;
}

// Five by two pixels of three samples gives 30 distinct samples, which must come back in the same
// order along with the ICC bytes.
TEST(decoderTiff, ReadsRgbWithItsProfile) {
  orxtest::ScratchFolder scratch;
  IccBytes icc;
  ASSERT_TRUE(serializeProfile(createLinearSrgbProfile().get(), icc));
  const std::vector<std::uint16_t> values = countingSamples(5 * 2 * 3);
  RawImage image;
  std::string problem;
  ASSERT_TRUE(readDecoderTiff(tiffStream(scratch, {5, 2, 3, 16, values, icc}), image, problem))
      << problem;
  EXPECT_EQ(image.width, 5);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.pixels, values);
  EXPECT_EQ(image.outputProfile, icc);
}

// Grey is spread over R, G and B; of R, G, B, G2 the second green is dropped.
TEST(decoderTiff, GreyAndFourColourPixelsBecomeRgb) {
  orxtest::ScratchFolder scratch;
  RawImage image;
  std::string problem;
  // Each of the two grey samples, 7 and 65535, is repeated three times, and no profile is written
  // or reported.
  ASSERT_TRUE(readDecoderTiff(tiffStream(scratch, {2, 1, 1, 16, {7, 65535}, {}}), image, problem));
  EXPECT_EQ(image.pixels, (std::vector<std::uint16_t>{7, 7, 7, 65535, 65535, 65535}));
  EXPECT_TRUE(image.outputProfile.empty());

  // Of the per-pixel samples 1, 2, 3, 4 and 5, 6, 7, 8, the fourth ones (4 and 8) are left out.
  ASSERT_TRUE(readDecoderTiff(tiffStream(scratch, {2, 1, 4, 16, {1, 2, 3, 4, 5, 6, 7, 8}, {}}),
                              image, problem));
  EXPECT_EQ(image.pixels, (std::vector<std::uint16_t>{1, 2, 3, 5, 6, 7}));
}

TEST(decoderTiff, RefusesStreamsItCannotUse) {
  orxtest::ScratchFolder scratch;
  test::writeSyntheticDng(scratch.file("flat.dng"), 1000);
  const std::string small = tiffStream(scratch, {4, 3, 3, 16, countingSamples(36), {}});
  const IccBytes decoded = orxtest::readBytes<IccBytes>(
      test::dcrawTiffFile(scratch.file("flat.dng"), {}, scratch.folder()));
  // The stream must be non-empty before 10 bytes are cut from its end below.
  ASSERT_FALSE(decoded.empty());
  test::TiffSpec lzw{4, 3, 3, 16, countingSamples(36), {}};
  lzw.lzw = true;
  struct Case {
    const char* label;
    std::string stream;
    const char* problem;  // a part of the text
  };
  // An empty expected fragment is found in any text, so the first two cases only require that some
  // problem is reported.
  const Case cases[] = {
      {"empty", "", ""},
      {"not a TIFF", "P6\n4 3\n255\n", ""},
      {"8-bit", tiffStream(scratch, {4, 3, 3, 8, countingSamples(36), {}}), "16-bit"},
      {"two samples", tiffStream(scratch, {4, 3, 2, 16, countingSamples(24), {}}),
       "2 samples per pixel"},
      {"compressed", tiffStream(scratch, lzw), "uncompressed"},
      // dcraw writes its header in front of the pixels; cutting the end loses samples.
      {"pixels cut short", std::string(decoded.begin(), decoded.end() - 10), "cut short"},
      {"size beyond its data", withHeight(small, 60000), "4 x 60000 pixels does not fit"},
  };
  for (const Case& c : cases) {
    RawImage image;
    std::string problem;
    EXPECT_FALSE(readDecoderTiff(c.stream, image, problem)) << c.label;
    EXPECT_FALSE(problem.empty()) << c.label;
    EXPECT_NE(problem.find(c.problem), std::string::npos) << c.label << ": " << problem;
    // A failed read must leave the image without pixels.
    EXPECT_TRUE(image.pixels.empty()) << c.label;
  }
}

}  // namespace
}  // namespace orx
