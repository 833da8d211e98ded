#include "views/DisplayLut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <type_traits>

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
