/*
 * Tests the colour transforms built on Little CMS profiles. It covers the display transform that
 * turns linear 16-bit RGB into display-encoded values, and createTransform with linear
 * (identity-curve) input or output sides. It also covers the two checks that decide when a
 * transform may be worked per channel or settled from channel extremes. Cases send one pixel at a
 * time through run and compare grey results with sRGB and gamma arithmetic worked out in the
 * comments. MatrixAndTableProfiles supplies the built-in, file-read and lookup-table profiles that
 * the last two tests share.
 */
#include "image/colour/colourTransforms.h"

#include "tests/image/colourFixture.h"
#include "image/colour/iccProfiles.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

using Rgb16 = std::array<cmsUInt16Number, 3>;

// Sends one 16-bit RGB pixel through the transform; the buffers are 16-bit RGB, so the transform
// must have been built for that format.
Rgb16 run(cmsHTRANSFORM transform, Rgb16 in) {
  Rgb16 out{};
  cmsDoTransform(transform, in.data(), out.data(), 1);
  return out;
}

// Every channel must lie within tolerance of the same value, as a grey input should give a grey
// output.
void expectGrey(const Rgb16& rgb, double value, double tolerance) {
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(rgb[std::size_t(c)], value, tolerance) << c;
}

// The returned handle is empty when the file cannot be opened, and callers test it before use.
orx::Profile openFile(const std::string& path) {
  return orx::Profile(cmsOpenProfileFromFile(path.c_str(), "r"));
}

}  // namespace

TEST(DisplayTransform, TakesLinearValuesAndGivesDisplayEncodedOnes) {
  const orx::Profile srgb = orx::createSrgbProfile();
  const orx::Transform transform = orx::createDisplayTransform(srgb.get(), srgb.get());
  ASSERT_TRUE(transform);
  struct Case {
    cmsUInt16Number linear;
    double encoded;
  } cases[] = {
      {0, 0},
      // 0.214 * 65535 = 14024; 1.055 * 0.214^(1/2.4) - 0.055 = 0.49994, times 65535 = 32764.
      {14024, 32764},
      // Deep shadow, on the straight part of the curve: 12.92 * 100 = 1292.
      {100, 1292},
      {65535, 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.linear);
    expectGrey(run(transform.get(), {c.linear, c.linear, c.linear}), c.encoded, 2.0);
  }
}

TEST(DisplayTransform, WorksWithTheRealProfilesAsInputAndDisplay) {
  const orx::Profile v2 = openFile(orx::test::realProfileDirectory("icc-profiles-free") + "/sRGB.icc");
  const orx::Profile v4 = openFile(orx::test::realProfileDirectory("colord") + "/sRGB.icc");
  ASSERT_TRUE(v2 && v4);
  // Each real sRGB file serves once as input and once as display. Both describe sRGB, so linear
  // 14024 should still come out near 32764, within a looser 16.
  for (auto [input, display] : {std::pair{v2.get(), v4.get()}, std::pair{v4.get(), v2.get()}}) {
    const orx::Transform transform = orx::createDisplayTransform(input, display);
    ASSERT_TRUE(transform);
    expectGrey(run(transform.get(), {14024, 14024, 14024}), 32764, 16.0);
  }
}

// One-pixel calls from many threads at once, as the canvases make them.
TEST(DisplayTransform, GivesTheSameResultsFromManyThreads) {
  const orx::Profile input = orx::createLinearAdobeRgbProfile();
  const orx::Profile display = orx::createSrgbProfile();
  const orx::Transform transform = orx::createDisplayTransform(input.get(), display.get());
  ASSERT_TRUE(transform);
  std::vector<Rgb16> pixels;
  for (int i = 0; i < 4000; ++i)
    pixels.push_back({cmsUInt16Number(i * 16), cmsUInt16Number(65535 - i * 7), cmsUInt16Number(i * i % 65536)});
  // The serial results are the reference that every thread must reproduce.
  std::vector<Rgb16> serial;
  for (const Rgb16& p : pixels) serial.push_back(run(transform.get(), p));

  std::vector<std::vector<Rgb16>> results(8, std::vector<Rgb16>(pixels.size()));
  std::vector<std::thread> threads;
  // Each thread writes only its own results row, so the one object all threads share is the
  // transform.
  for (std::size_t t = 0; t < results.size(); ++t)
    threads.emplace_back([&, t] {
      for (std::size_t i = 0; i < pixels.size(); ++i) results[t][i] = run(transform.get(), pixels[i]);
    });
  for (auto& thread : threads) thread.join();
  for (const auto& result : results) EXPECT_EQ(result, serial);
}

TEST(CreateTransform, LinearSidesUseIdentityToneCurves) {
  const orx::Profile srgb = orx::createSrgbProfile();
  const orx::Profile adobe = orx::createAdobeRgbProfile();
  struct Case {
    const char* name;
    cmsHPROFILE input, output;
    bool linearInput, linearOutput;
    cmsUInt16Number in;
    double out;
  } cases[] = {
      // Encoded mid-grey to linear: the sRGB decoding of 0.5 is 0.214041 -> 14027.
      {"sRGB, linear output", srgb.get(), srgb.get(), false, true, 32768, 14027},
      // Linear on both sides of one profile: nothing changes.
      {"sRGB, both linear", srgb.get(), srgb.get(), true, true, 20000, 20000},
      {"Adobe RGB, both linear", adobe.get(), adobe.get(), true, true, 20000, 20000},
      // Linear 0.5 into gamma 2.2: 0.5^(1/2.2) = 0.72974 -> 47824.
      {"linear sRGB into Adobe RGB", srgb.get(), adobe.get(), true, false, 32768, 47824},
      {"no linear side", srgb.get(), srgb.get(), false, false, 32768, 32768},
  };
  // The linearize flags swap the matching side's tone curves for the identity; with neither set,
  // sRGB into itself leaves 32768 unchanged.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    orx::TransformSpec spec;
    spec.input = c.input;
    spec.output = c.output;
    spec.linearizeInput = c.linearInput;
    spec.linearizeOutput = c.linearOutput;
    const orx::Transform transform = orx::createTransform(spec);
    ASSERT_TRUE(transform);
    expectGrey(run(transform.get(), {c.in, c.in, c.in}), c.out, 2.0);
  }
}

TEST(CreateTransform, ALinearSideNeedsAMatrixShaperProfile) {
  const orx::Profile lut = orx::test::createLutProfile(cmsSigRgbData, 3);
  const orx::Profile srgb = orx::createSrgbProfile();
  // A lookup-table profile has no curves to replace, so a linear side on it cannot be built, while
  // the plain transform can.
  EXPECT_FALSE(orx::linearProfileCopy(lut.get()));
  orx::TransformSpec spec;
  spec.input = lut.get();
  spec.output = srgb.get();
  EXPECT_TRUE(orx::createTransform(spec));
  spec.linearizeInput = true;
  EXPECT_FALSE(orx::createTransform(spec));
  EXPECT_FALSE(orx::createDisplayTransform(lut.get(), srgb.get()));
  // A null input profile makes createTransform fail too.
  spec.input = nullptr;
  spec.linearizeInput = false;
  EXPECT_FALSE(orx::createTransform(spec));
}

// Matrix-shaper profiles built in and from a file, a lookup-table profile, and sRGB's matrix
// and curves with a lookup table too, which a transform takes instead.
struct MatrixAndTableProfiles {
  // Members are built in declaration order before this body runs, so srgb exists when withTable
  // copies it. made turns true only if the file opened, the copy was made and the LUT profile's
  // AToB0 tag was written into it.
  MatrixAndTableProfiles() {
    made = v2 && withTable &&
           cmsWriteTag(withTable.get(), cmsSigAToB0Tag, cmsReadTag(lut.get(), cmsSigAToB0Tag));
  }
  orx::Profile srgb = orx::createSrgbProfile();
  orx::Profile adobe = orx::createAdobeRgbProfile();
  orx::Profile v2 = openFile(orx::test::realProfileDirectory("icc-profiles-free") + "/sRGB.icc");
  orx::Profile lut = orx::test::createLutProfile(cmsSigRgbData, 3);
  // A copy of sRGB with its own sRGB curve, which the constructor then fits with a lookup table.
  orx::Profile withTable =
      orx::profileCopyWithCurve(srgb.get(), orx::srgbToneCurve().get(), "t");
  bool made = false;
};

// Only a transform whose two matrix-shaper profiles cancel out is taken per channel; where it
// is, each output channel of a pixel is that of a grey pixel of the same input channel.
TEST(ChannelsIndependent, OnlyWhenBothSidesHaveTheSameColorants) {
  const MatrixAndTableProfiles p;
  ASSERT_TRUE(p.made);
  const orx::Profile &srgb = p.srgb, &adobe = p.adobe, &v2 = p.v2, &lut = p.lut,
                     &withTable = p.withTable;
  const orx::Profile srgbAgain = orx::createSrgbProfile();
  const orx::Profile wide = orx::createLinearWideGamutProfile();
  struct Case {
    const char* name;
    cmsHPROFILE input, output;
    bool linearInput;
    cmsUInt32Number intent, flags, format;
    bool independent;
  } cases[] = {
      {"sRGB, linear input", srgb.get(), srgb.get(), true, INTENT_RELATIVE_COLORIMETRIC, 0,
       TYPE_RGB_16, true},
      {"two sRGB made apart", srgb.get(), srgbAgain.get(), true, INTENT_RELATIVE_COLORIMETRIC,
       cmsFLAGS_NOCACHE, TYPE_RGB_16, true},
      {"sRGB, no linear side", srgb.get(), srgb.get(), false, INTENT_RELATIVE_COLORIMETRIC, 0,
       TYPE_RGB_16, true},
      {"sRGB into Adobe RGB", srgb.get(), adobe.get(), true, INTENT_RELATIVE_COLORIMETRIC, 0,
       TYPE_RGB_16, false},
      {"sRGB into wide gamut", srgb.get(), wide.get(), true, INTENT_RELATIVE_COLORIMETRIC, 0,
       TYPE_RGB_16, false},
      {"a profile file's sRGB into the built-in one", v2.get(), srgb.get(), true,
       INTENT_RELATIVE_COLORIMETRIC, 0, TYPE_RGB_16, false},
      {"sRGB with a lookup table", srgb.get(), withTable.get(), true,
       INTENT_RELATIVE_COLORIMETRIC, 0, TYPE_RGB_16, false},
      {"a lookup-table profile", lut.get(), lut.get(), false, INTENT_RELATIVE_COLORIMETRIC, 0,
       TYPE_RGB_16, false},
      {"absolute colorimetric", srgb.get(), srgb.get(), true, INTENT_ABSOLUTE_COLORIMETRIC, 0,
       TYPE_RGB_16, false},
      {"black point compensation", srgb.get(), srgb.get(), true, INTENT_RELATIVE_COLORIMETRIC,
       cmsFLAGS_BLACKPOINTCOMPENSATION, TYPE_RGB_16, false},
      {"8-bit samples", srgb.get(), srgb.get(), true, INTENT_RELATIVE_COLORIMETRIC, 0,
       TYPE_RGB_8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    orx::TransformSpec spec;
    spec.input = c.input;
    spec.output = c.output;
    spec.linearizeInput = c.linearInput;
    spec.intent = c.intent;
    spec.flags = c.flags;
    spec.inputFormat = spec.outputFormat = c.format;
    // The refused cases each change one thing from the accepted ones: different colorants, a
    // lookup table, absolute intent, black point compensation or 8-bit samples.
    EXPECT_EQ(orx::channelsIndependent(spec), c.independent);
    if (!c.independent) continue;
    const orx::Transform transform = orx::createTransform(spec);
    ASSERT_TRUE(transform);
    // A linear congruential generator with a fixed seed, taking the high 16 bits of each state,
    // gives the same 20000 pixels on every run.
    std::uint32_t state = 7;
    for (int k = 0; k < 20000; ++k) {
      Rgb16 in;
      for (cmsUInt16Number& v : in) v = cmsUInt16Number((state = state * 69069u + 1u) >> 16);
      const Rgb16 out = run(transform.get(), in);
      // Each output channel must equal that channel of the output for a grey pixel made of the
      // same input value.
      for (std::size_t ch = 0; ch < 3; ++ch)
        ASSERT_EQ(out[ch], run(transform.get(), {in[ch], in[ch], in[ch]})[ch])
            << in[0] << "," << in[1] << "," << in[2] << " channel " << ch;
    }
  }
}

// The display lookup settles a channel's byte from the other channels' extremes only where
// the display transform is a matrix and curves that never turn back.
TEST(DisplayChannelsMonotone, OnlyForMatrixShapersWithCurvesThatNeverTurnBack) {
  const MatrixAndTableProfiles p;
  ASSERT_TRUE(p.made);
  const orx::Profile &srgb = p.srgb, &adobe = p.adobe, &v2 = p.v2, &lut = p.lut,
                     &withTable = p.withTable;
  // Rises to the middle, falls back, rises again.
  const cmsUInt16Number turning[] = {0, 40000, 20000, 65535};
  // A four-point table that rises to 40000, falls to 20000 and rises again, put into a copy of
  // sRGB as its curve.
  const orx::ToneCurve turns(cmsBuildTabulatedToneCurve16(nullptr, 4, turning));
  const orx::Profile turningDisplay = orx::profileCopyWithCurve(srgb.get(), turns.get(), "turns");
  ASSERT_TRUE(turningDisplay);
  const struct {
    const char* name;
    cmsHPROFILE input, display;
    bool monotone;
  } cases[] = {
      {"sRGB", srgb.get(), srgb.get(), true},
      {"Adobe RGB on sRGB", adobe.get(), srgb.get(), true},
      {"a profile file's sRGB on the built-in one", v2.get(), srgb.get(), true},
      {"a display with a lookup table", srgb.get(), withTable.get(), false},
      {"an input with a lookup table", withTable.get(), srgb.get(), false},
      {"lookup tables", lut.get(), lut.get(), false},
      {"a display curve that turns back", srgb.get(), turningDisplay.get(), false},
      {"no display", srgb.get(), nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Monotone needs matrix-shaper profiles on both sides with curves that never fall; any lookup
    // table, a turning curve or a missing display gives false.
    EXPECT_EQ(orx::displayChannelsMonotone(c.input, c.display), c.monotone);
  }
}
