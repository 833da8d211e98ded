#include "profiler/responseEstimation.h"

#include "bracketFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Pixels of a scene whose log2 radiance runs evenly from `darkest` to `brightest`, seen
// through the sRGB curve in `frames` frames 1 EV apart, as levels of `levels` (256: 8-bit
// levels; else 16-bit samples in bins). Levels from `bandFirst` to `bandLast` are written
// mirrored inside the band, as a camera whose response turned down there would give them.
orx::ResponseSamples srgbSamples(int levels, double darkest, double brightest, int bandFirst,
                                 int bandLast) {
  orx::ResponseSamples s;
  s.levels = levels;
  s.frames = 5;
  for (int j = 0; j < s.frames; ++j) s.logExposure.push_back(j);
  const int pixels = 40000;
  for (int p = 0; p < pixels; ++p) {
    const double radiance = darkest + (brightest - darkest) * p / (pixels - 1);
    for (int j = 0; j < s.frames; ++j) {
      const double encoded = orxtest::srgbEncode(std::min(1.0, std::exp2(radiance + j)));
      int z = levels == 256 ? int(std::lround(255 * encoded))
                            : orx::responseLevel(std::uint16_t(std::lround(65535 * encoded)), levels);
      if (z >= bandFirst && z <= bandLast) z = bandFirst + bandLast - z;
      s.values.push_back(std::uint16_t(z));
    }
  }
  return s;
}

// log2 of the sRGB response at a level's sample position.
double truth(int level, int levels) {
  return std::log2(orxtest::srgbDecode(orx::levelPosition(level, levels) / 65535.0));
}

// The table rises from entry to entry, and the fitted curve lies within `tolerance` EV of
// the sRGB curve at the covered levels outside [skipFirst, skipLast], offset removed; from
// 1/16 of the levels up, as the rounding of the darkest levels says little of the curve.
void expectRisingSrgb(const orx::ResponseFit& fit, int levels, int skipFirst, int skipLast,
                      double tolerance) {
  const std::vector<double> table = orx::responseTable(fit.logInverse);
  EXPECT_EQ(table[0], 0.0);
  EXPECT_EQ(table[65535], 65535.0);
  int flat = 0;
  for (std::size_t i = 1; i < table.size(); ++i) flat += !(table[i] > table[i - 1]);
  EXPECT_EQ(flat, 0);
  std::vector<double> d;
  double mean = 0;
  for (int z = std::max(fit.firstCovered, levels / 16); z <= fit.lastCovered; ++z) {
    if (z >= skipFirst && z <= skipLast) continue;
    d.push_back(fit.logInverse[std::size_t(z)] - truth(z, levels));
    mean += d.back();
  }
  mean /= double(d.size());
  double worst = 0;
  for (double v : d) worst = std::max(worst, std::abs(v - mean));
  EXPECT_LT(worst, tolerance);
}

// Where the data say that the response turns down, the curve still rises over every
// covered level, at 8-bit levels and at 16-bit bins, and keeps to the truth elsewhere.
TEST(EstimateResponse, RisesOverTheCoveredLevelsWhereTheDataTurnDown) {
  const struct {
    int levels, bandFirst, bandLast;
  } cases[] = {{256, 150, 162}, {1024, 600, 650}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.levels) + " levels");
    const orx::ResponseSamples samples = srgbSamples(c.levels, -12, 0, c.bandFirst, c.bandLast);
    orx::ResponseFit fit;
    std::string message;
    ASSERT_TRUE(orx::estimateResponse(samples, orx::ResponseFitParams(), fit, message)) << message;
    EXPECT_LE(fit.firstCovered, c.levels / 64);
    EXPECT_EQ(fit.lastCovered, c.levels - 1 - c.levels / 16);
    // Without the rule the fit would follow the mirrored band down. With frames 1 EV apart
    // the data leave a wave of 1 EV period free, which the band stirs: the curve keeps to
    // the truth elsewhere less closely than with sound data.
    const int margin = c.levels / 32;
    expectRisingSrgb(fit, c.levels, c.bandFirst - margin, c.bandLast + margin, 0.12);
  }
}

// A scene that never reaches the top levels: the covered levels end where its data do, and
// the curve goes on straight beyond them.
TEST(EstimateResponse, ContinuesStraightBeyondTheCoveredLevels) {
  // The brightest pixel reaches 2^-1.5 of full scale in the brightest frame: level 160 of
  // 255 (0.3535 linear, 0.630 encoded).
  const orx::ResponseSamples samples = srgbSamples(256, -9, -5.5, 0, -1);
  orx::ResponseFit fit;
  std::string message;
  ASSERT_TRUE(orx::estimateResponse(samples, orx::ResponseFitParams(), fit, message)) << message;
  EXPECT_EQ(fit.firstCovered, 6);  // 2^-9: 0.0252 encoded
  EXPECT_EQ(fit.lastCovered, 160);
  const std::vector<double>& g = fit.logInverse;
  for (int z = fit.lastCovered + 1; z + 1 <= 239; ++z)
    ASSERT_NEAR(g[z + 1] - g[z], g[z] - g[z - 1], 1e-9) << z;
  expectRisingSrgb(fit, 256, 0, -1, 0.06);
}

TEST(EstimateResponse, RefusesSamplesThatFixNoCurve) {
  const struct {
    const char* name;
    orx::ResponseSamples samples;
    const char* says;
  } cases[] = {
      {"one frame", {256, 1, {0}, {128, 128}}, "at least 2 frames"},
      {"out of the levels", {256, 2, {0, 1}, {100, 300}}, "outside the levels"},
      {"clipped everywhere", {256, 2, {0, 1}, {0, 255, 255, 255}}, "no pixel"},
      {"one level", {256, 2, {0, 1}, {100, 100, 100, 100}}, "fewer than two levels"},
  };
  for (const auto& c : cases) {
    orx::ResponseFit fit;
    std::string message;
    EXPECT_FALSE(orx::estimateResponse(c.samples, orx::ResponseFitParams(), fit, message))
        << c.name;
    EXPECT_NE(message.find(c.says), std::string::npos) << c.name << ": " << message;
  }
}

}  // namespace
