#include "image/colour/ColourTransformInfo.h"

#include "tests/image/exportFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

// Floating-point outputs send each pixel through the 16-bit transform with its brightest channel
// at 32767.5 and scale it back. (65504, 32752, 0) has s = 32767.5 / 65504, enters the transform
// as (32768, 16384, 0) and comes back as 32768 / s = 65505.0 and 16384 / s = 32752.5.
TEST(ColourTransformInfo, FloatingPointPixelsKeepTheirSize) {
  const orx::Transform identity = orxtest::identityTransform();
  const orx::ColourTransformInfo floating{identity.get(), true};
  const vigra::RGBValue<float> back =
      floating.apply(vigra::RGBValue<float>(65504.0f, 32752.0f, 0.0f));
  EXPECT_NEAR(back.red(), 65505.0f, 0.01f);
  EXPECT_NEAR(back.green(), 32752.5f, 0.01f);
  EXPECT_EQ(back.blue(), 0.0f);
  // Far above 65535 the relative step of the 16-bit sample is all that is lost.
  const vigra::RGBValue<float> bright = floating.apply(vigra::RGBValue<float>(1e6f, 2.5e5f, 1e6f));
  EXPECT_NEAR(bright.red(), 1e6f, 1e6f / 32767.0f);
  EXPECT_NEAR(bright.green(), 2.5e5f, 1e6f / 32767.0f);
  EXPECT_EQ(floating.apply(vigra::RGBValue<float>(0.0f, 0.0f, 0.0f)), vigra::RGBValue<float>(0.0f));
}

// Integer outputs take linear values on the 0..65535 scale: brighter ones are clipped, and each
// becomes a 16-bit sample with halves rounded up.
TEST(ColourTransformInfo, IntegerPixelsAreClippedToTheSixteenBitRange) {
  const orx::Transform identity = orxtest::identityTransform();
  const orx::ColourTransformInfo integer{identity.get(), false};
  EXPECT_EQ(integer.apply(vigra::RGBValue<float>(1e6f, 32768.4f, 0.5f)),
            vigra::RGBValue<float>(65535.0f, 32768.0f, 1.0f));
  EXPECT_EQ(integer.apply(
                vigra::RGBValue<float>(-3.0f, 32768.6f, std::numeric_limits<float>::quiet_NaN())),
            vigra::RGBValue<float>(0.0f, 32769.0f, 0.0f));
}

// A row passes the transform at once; each pixel keeps its own scale, and a dark pixel or an
// infinite one among others gives what it gives alone.
TEST(ColourTransformInfo, RowGivesEachPixelAsAlone) {
  const orx::Transform identity = orxtest::identityTransform();
  const float inf = std::numeric_limits<float>::infinity();
  const vigra::RGBValue<float> pixels[] = {
      {65504.0f, 32752.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {1e6f, 2.5e5f, 1e6f},
      {-1.0f, -2.0f, 0.0f},       {12.5f, 7.0f, 3.0f}, {inf, 1.0f, 2.0f}};
  for (bool floatingPoint : {true, false}) {
    const orx::ColourTransformInfo info{identity.get(), floatingPoint};
    vigra::RGBValue<float> row[6];
    std::copy(std::begin(pixels), std::end(pixels), row);
    info.applyRow(row, 6);
    for (int x = 0; x < 6; ++x) {
      const vigra::RGBValue<float> alone = info.apply(pixels[x]);
      for (int c = 0; c < 3; ++c) {
        if (std::isnan(alone[c]))
          EXPECT_TRUE(std::isnan(row[x][c])) << floatingPoint << " pixel " << x;
        else
          EXPECT_EQ(row[x][c], alone[c]) << floatingPoint << " pixel " << x;
      }
    }
  }
}

// With the display's levels the channels are mapped as the display lookup maps them before the
// transform: black 512 (EV 9) and white 65536 (EV 16), the default 7 EV display range.
TEST(ColourTransformInfo, DisplayLevelsSpanTheSixteenBitRangeBetweenBlackAndWhite) {
  const orx::Transform identity = orxtest::identityTransform();
  orx::ColourTransformInfo info{identity.get(), false};
  info.levels = orx::DisplayLevels{512.0, 65536.0};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float linear;
    float sample;
  } cases[] = {
      {512.0f, 0.0f},        // black itself
      {100.0f, 0.0f},        // below black
      {nan, 0.0f},           // black, as the display shows it
      {33024.0f, 32768.0f},  // (33024 - 512) / 65024 * 65535 = 32767.5, halves rounded up
      {65504.0f, 65503.0f},  // the largest half: 64992 / 65024 * 65535 = 65502.75
      {65536.0f, 65535.0f},  // white
      {1e6f, 65535.0f},      // above white
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.linear);
    const vigra::RGBValue<float> out = info.apply(vigra::RGBValue<float>(c.linear));
    EXPECT_EQ(out, vigra::RGBValue<float>(c.sample));
  }
}
