#include "views/DisplayLut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "image/colour/colourTransforms.h"
#include "image/colour/iccProfiles.h"

namespace {

unsigned char byteOf(const DisplayLut& lut, float v) {
  const float rgb[3] = {v, v, v};
  unsigned char out[3];
  lut.toRgb8(rgb, out);
  EXPECT_EQ(out[0], out[1]);
  EXPECT_EQ(out[0], out[2]);
  return out[0];
}

}  // namespace

// Cell i stands for (i - 2048) / 128 EV; a value goes to the nearest centre.
TEST(DisplayLut, InitialLevelsMapCellsAndBytes) {
  const DisplayLut lut;
  const struct {
    float value;
    int cell;
    double level;
    int byte;
  } rows[] = {
      {0.0f, 2048, 0.0, 0},                         // linear 1 = black
      {15.0f, 3968, 32767.5, 127},                  // (32768 - 1) / 65534 * 65535
      {15.99609375f, 4096, 65535.0, 255},           // EV 16: 65536 is above white
      {16.0f, 4096, 65535.0, 255},
      {float(std::log2(65535.0)), 4096, 65535.0, 255},
      {1000.0f, 4096, 65535.0, 255},
      {-15.99609375f, 1, 0.0, 0},                   // the bottom of the EV axis
      {-1000.0f, 0, 0.0, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.value);
    EXPECT_EQ(lut.table.FindBin(r.value), r.cell);
    EXPECT_DOUBLE_EQ(lut.table.GetArray()[r.cell], r.level);
    EXPECT_EQ(byteOf(lut, r.value), r.byte);
  }
}

// Black 0 and white 2^-15 put cell 0 (EV -16) at half scale and cell 1 just above it, so the
// byte tells which cell a value read: 0.5 -> 32767.5 -> 127, 2^-0.9921875 = 0.50271 -> 128.
TEST(DisplayLut, ValuesBelowTheAxisAndNaNReadTheFirstCell) {
  DisplayLut lut;
  lut.blackLevel = 0.0;
  lut.whiteLevel = std::exp2(-15.0);
  lut.rebuild();
  EXPECT_EQ(byteOf(lut, -1000.0f), 127);
  EXPECT_EQ(byteOf(lut, std::numeric_limits<float>::quiet_NaN()), 127);
  EXPECT_EQ(byteOf(lut, -std::numeric_limits<float>::infinity()), 127);
  EXPECT_EQ(byteOf(lut, -15.99609375f), 128);
}

// White 65536 with the ratio 65535 : 1 kept: EV 16 is exactly white and EV 0 below black.
TEST(DisplayLut, WhiteAtTwoToTheSixteenKeepsTheRatioAndReachesFullScale) {
  DisplayLut lut;
  lut.blackLevel = 65536.0 / (lut.whiteLevel / lut.blackLevel);
  lut.whiteLevel = 65536.0;
  lut.rebuild();
  EXPECT_EQ(lut.table.GetArray()[4096], 65535.0);
  EXPECT_EQ(lut.table.GetArray()[2048], 0.0);
  EXPECT_EQ(byteOf(lut, 16.0f), 255);
  // A cell exactly at the black level holds 0: black 2^-1 is cell 1920.
  lut.blackLevel = 0.5;
  lut.rebuild();
  EXPECT_EQ(lut.table.GetArray()[1920], 0.0);
  EXPECT_GT(lut.table.GetArray()[1921], 0.0);
}

// A transform to a linear-light copy of sRGB: level 32767 (sRGB 0.5) comes out at
// ((0.5 + 0.055) / 1.055)^2.4 = 0.214 of full scale, byte 54 or so.
TEST(DisplayLut, TheTransformConvertsTheLevels) {
  DisplayLut lut;
  lut.rebuild();
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  cmsToneCurve* curves[3] = {linear, linear, linear};
  cmsHPROFILE linearRgb = cmsCreateRGBProfile(&white, &primaries, curves);
  lut.transform = cmsCreateTransform(srgb, TYPE_RGB_16, linearRgb, TYPE_RGB_16,
                                     INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
  ASSERT_NE(lut.transform, nullptr);
  const float mid = 15.0f;  // level 32767
  const unsigned char byte = byteOf(lut, mid);
  EXPECT_GE(byte, 53);
  EXPECT_LE(byte, 56);
  cmsDeleteTransform(lut.transform);
  cmsFreeToneCurve(linear);
  cmsCloseProfile(linearRgb);
  cmsCloseProfile(srgb);
}

// Lookups of the same levels read one table; a lookup whose levels change gets its own and
// leaves the other's cells as they were.
TEST(DisplayLut, LookupsOfTheSameLevelsShareOneTableUntilTheirLevelsDiffer) {
  DisplayLut first, second;
  EXPECT_EQ(first.table.GetArray(), second.table.GetArray());
  const double before = first.table.GetArray()[3968];
  second.whiteLevel = 65536.0 * 4;
  second.rebuild();
  EXPECT_NE(first.table.GetArray(), second.table.GetArray());
  EXPECT_EQ(first.table.GetArray()[3968], before);
  EXPECT_LT(second.table.GetArray()[3968], before);
  DisplayLut third;
  third.whiteLevel = second.whiteLevel;
  third.rebuild();
  EXPECT_EQ(third.table.GetArray(), second.table.GetArray());
}

namespace {

// Every pixel of `values` through toRgb8 one at a time and through rowToRgb8 in rows of
// `width`; the first difference is reported.
void expectRowsAsPixels(const DisplayLut& lut, const std::vector<float>& values, int width) {
  const std::size_t pixels = values.size() / 3;
  std::vector<unsigned char> row(3 * std::size_t(width));
  for (std::size_t first = 0; first < pixels; first += std::size_t(width)) {
    const int count = int(std::min<std::size_t>(std::size_t(width), pixels - first));
    lut.rowToRgb8(&values[3 * first], count, row.data());
    for (int x = 0; x < count; ++x) {
      const float* rgb = &values[3 * (first + std::size_t(x))];
      unsigned char expected[3];
      lut.toRgb8(rgb, expected);
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(int(row[3 * std::size_t(x) + std::size_t(c)]), int(expected[c]))
            << "pixel " << rgb[0] << ", " << rgb[1] << ", " << rgb[2] << " channel " << c;
    }
  }
}

// Log2 values over the whole table and past both ends: every combination of a ladder whose
// steps fall between cells and on the darkest ones, then random pixels with repeats close
// together as in a photograph, NaN and infinities among them.
std::vector<float> testPixels() {
  std::vector<float> ladder;
  for (float v = -17.0f; v <= 17.0f; v += 0.37f) ladder.push_back(v);
  for (float v = -2.0f; v <= 2.0f; v += 1.0f / 32) ladder.push_back(v);
  ladder.push_back(std::numeric_limits<float>::quiet_NaN());
  ladder.push_back(std::numeric_limits<float>::infinity());
  ladder.push_back(-std::numeric_limits<float>::infinity());
  std::vector<float> values;
  for (std::size_t r = 0; r < ladder.size(); r += 4)
    for (std::size_t g = 0; g < ladder.size(); g += 5)
      for (std::size_t b = 0; b < ladder.size(); b += 6)
        values.insert(values.end(), {ladder[r], ladder[g], ladder[b]});
  std::uint32_t state = 99;
  const auto next = [&state] { return (state = state * 1664525u + 1013904223u) >> 8; };
  for (int k = 0; k < 60000; ++k) {
    if (k > 0 && next() % 3 == 0) {  // a colour met a few pixels before
      const std::size_t back = 3 * (1 + next() % 8);
      values.insert(values.end(), values.end() - back, values.end() - back + 3);
      continue;
    }
    for (int c = 0; c < 3; ++c) values.push_back(float(next() % 34000) / 1000.0f - 17.0f);
  }
  return values;
}

}  // namespace

// Rows give the bytes of single pixels for every display transform the program makes:
// without one, channels apart (the same sRGB), mixed a little (a stored sRGB profile read
// back, as the open takes a JPEG's colour space, against the built-in one) or much (Adobe
// RGB into sRGB), and a transform not known to be monotone; at the program's first levels
// and at a narrow display range.
TEST(DisplayLut, RowsGiveTheBytesOfSinglePixels) {
  const orx::Profile srgb = orx::createSrgbProfile();
  const orx::Profile adobe = orx::createAdobeRgbProfile();
  orx::IccBytes bytes;
  ASSERT_TRUE(orx::serializeProfile(srgb.get(), bytes));
  const orx::Profile stored(cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size())));
  ASSERT_TRUE(stored);
  const struct {
    const char* name;
    cmsHPROFILE input, display;
    bool monotone;  // as ColourState finds it
  } transforms[] = {
      {"none", nullptr, nullptr, false},
      {"sRGB to sRGB", srgb.get(), srgb.get(), true},
      {"stored sRGB to sRGB", stored.get(), srgb.get(), true},
      {"Adobe RGB to sRGB", adobe.get(), srgb.get(), true},
      {"stored sRGB to sRGB, not known monotone", stored.get(), srgb.get(), false},
  };
  const std::vector<float> values = testPixels();
  for (const auto& t : transforms) {
    SCOPED_TRACE(t.name);
    orx::Transform transform;
    if (t.input) {
      transform = orx::createDisplayTransform(t.input, t.display);
      ASSERT_TRUE(transform);
      EXPECT_EQ(orx::displayChannelsMonotone(t.input, t.display), true);
    }
    for (double range : {0.0, 8.0}) {
      SCOPED_TRACE(range);
      DisplayLut lut;
      if (range > 0) lut.blackLevel = lut.whiteLevel / std::exp2(range);
      lut.rebuild();
      lut.setTransform(transform.get(), t.monotone);
      lut.prepareRows(1000000);
      if (t.input && t.monotone) {
        EXPECT_GT(lut.settledCount(), 0u);
      }
      expectRowsAsPixels(lut, values, 533);
    }
  }
}

// The bytes prepareRows keeps belong to the levels and the transform it saw: a lookup whose
// levels or transform changed after it converts rows through the transform again.
TEST(DisplayLut, RowsFollowLevelsAndTransformChangedAfterThePreparation) {
  const orx::Profile srgb = orx::createSrgbProfile();
  const orx::Profile adobe = orx::createAdobeRgbProfile();
  const orx::Transform same = orx::createDisplayTransform(srgb.get(), srgb.get());
  const orx::Transform mixed = orx::createDisplayTransform(adobe.get(), srgb.get());
  ASSERT_TRUE(same && mixed);
  const std::vector<float> values = testPixels();
  DisplayLut lut;
  lut.setTransform(same.get(), true);
  lut.prepareRows(1000000);
  lut.blackLevel = lut.whiteLevel / 64;
  lut.rebuild();
  expectRowsAsPixels(lut, values, 400);
  lut.prepareRows(1000000);
  lut.transform = mixed.get();
  expectRowsAsPixels(lut, values, 400);
  // Too few pixels to pay for the preparation: the transform converts them all.
  lut.setTransform(mixed.get(), true);
  lut.prepareRows(100);
  EXPECT_EQ(lut.settledCount(), 0u);
  expectRowsAsPixels(lut, values, 400);
  // Kept for the next draw; a transform set again, as a replaced one is, drops them.
  lut.prepareRows(1000000);
  const std::size_t settled = lut.settledCount();
  EXPECT_GT(settled, 0u);
  lut.prepareRows(100);
  EXPECT_EQ(lut.settledCount(), settled);
  lut.setTransform(mixed.get(), true);
  EXPECT_EQ(lut.settledCount(), 0u);
}
