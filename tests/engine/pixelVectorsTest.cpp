// The vector forms of the per-pixel stages against the portable loops, on rows whose width
// is no multiple of eight and on inputs that reach every branch: every half pattern
// (NaN, infinities, subnormals), weights of zero, values outside the lookup axes, a flat
// measured window. The two must give the same bits (any NaN counts as one value).
#include "engine/blend/averageBlending.h"
#include "base/pixelVectors.h"
#include "engine/tonemap/luminance.h"
#include "engine/tonemap/postProcess.h"
#include "engine/tonemap/receptor.h"
#include "tests/engine/engineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace orx {
namespace {

using test::Levels;

// 45 window columns and 65 bordered ones: each vector form leaves a few pixels to the next
// narrower one and to the portable loop.
const vigra::Diff2D kSize(45, 5);

// A level of kSize whose every position holds zero, so that whole buffers compare.
template <class T>
Levels<T> cleared() {
  Levels<T> level = test::wholeLevel<T>(kSize);
  test::fillLevel(level[0], [](int, int) { return T(0.0f); });
  return level;
}

bool same(float a, float b) {
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

template <class T>
int differences(const PyramidPreviewImage<T>& a, const PyramidPreviewImage<T>& b) {
  int count = 0;
  for (std::size_t r = 0; r < a.yIndex.size(); ++r)
    for (std::size_t c = 0; c < a.xIndex.size(); ++c) {
      const T& p = a(int(c), int(r));
      const T& q = b(int(c), int(r));
      if constexpr (std::is_same_v<T, float>) {
        count += !same(p, q);
      } else {
        for (int k = 0; k < 3; ++k) count += !same(float(p[k]), float(q[k]));
      }
    }
  return count;
}

// Runs f with each vector form the processor has (sixteen and eight pixels at a time) and
// with the portable loops; returns the vector forms' results by name and the portable one.
template <class F>
auto allWays(F f) {
  std::vector<std::pair<const char*, decltype(f())>> vectors;
  if (widePixelVectorsUsable()) vectors.emplace_back("sixteen at a time", f());
  setWidePixelVectorsEnabled(false);
  vectors.emplace_back("eight at a time", f());
  setWidePixelVectorsEnabled(true);
  setPixelVectorsEnabled(false);
  auto plain = f();
  setPixelVectorsEnabled(true);
  return std::make_pair(std::move(vectors), std::move(plain));
}

// Ordinary values with specials mixed in.
float someValue(std::mt19937& random) {
  static const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                                   std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity(),
                                   0.0f, -0.0f, 1e30f, -1e30f, 1e-40f, 127.5f, -126.0f};
  const unsigned pick = random() % 16;
  if (pick < 10 && random() % 4 == 0) return specials[pick];
  return std::uniform_real_distribution<float>(-40.0f, 40.0f)(random);
}

struct PixelVectorsTest : ::testing::Test {
  void SetUp() override {
    if (!pixelVectorsUsable()) GTEST_SKIP() << "no AVX2 and F16C on this processor";
    SceneState& state = scene;
    state.evHigh2 = 3.5f;
    state.evLow2 = -12.0f;
    state.logMean = -1.5;
    state.logMax = 6.0;
  }
  SceneState scene;
  std::mt19937 random{20240611};
};

TEST_F(PixelVectorsTest, AverageMatchesThePortableMerge) {
  struct Case {
    const char* what;
    int layers;
    bool reference;
    bool zeroWeights;  // every cell 0: the darkest layer stands
    bool colorPlus;
    double evStep = 1.37;  // relative EV between neighbouring rows, above the darkest's evBase
    double evBase = 0.1;   // whole steps from 0 add in single precision
  };
  const Case cases[] = {
      {"two layers", 2, false, false, false},
      {"three layers", 3, false, false, false},
      {"five layers", 5, false, false, false},
      {"whole EV steps", 3, false, false, false, 2.0, 0.0},
      {"white-balance reference", 3, true, false, false},
      {"no weight anywhere", 3, false, true, false},
      {"Color+", 3, true, false, true},
  };
  for (const Case& c : cases) {
    AverageSettings panel;
    panel.colorPlus = c.colorPlus;
    std::vector<Levels<HalfRgb>> images(std::size_t(c.layers));
    SourcePyramids<PyramidPreviewImage<HalfRgb>> pyramids;
    for (int k = 0; k < c.layers; ++k) {
      images[std::size_t(k)] = test::wholeLevel<HalfRgb>(kSize);
      test::fillLevel(images[std::size_t(k)][0], [&](int, int) {  // any half pattern
        HalfRgb p;
        for (int ch = 0; ch < 3; ++ch) p[ch].setBits(std::uint16_t(random()));
        return p;
      });
      ExposeRow row;
      row.image = k;
      row.relativeEv = c.evStep * (c.layers - 1 - k) + c.evBase;
      row.wbReference = c.reference && k == 1;
      if (c.reference)
        for (int ch = 0; ch < 3; ++ch) row.wbOffsets[ch] = 0.3 * ch - 0.41 * k;
      auto weights = test::evTable();
      for (int i = 0; i < int(weights->cells.size()); ++i)
        weights->cells[std::size_t(i)] =
            c.zeroWeights || i % 7 == 0 ? 0.0 : 0.001 * double(random() % 1000);
      row.weights = weights;
      panel.rows.push_back(row);
      pyramids.push_back({k, &images[std::size_t(k)]});
    }
    const auto [vectors, plain] = allWays([&] {
      Levels<FloatRgb> out = cleared<FloatRgb>();
      blendAverage(panel, scene, pyramids, out);
      return out;
    });
    for (const auto& [form, result] : vectors)
      EXPECT_EQ(differences(result[0], plain[0]), 0) << c.what << ", " << form;
  }
}

TEST_F(PixelVectorsTest, LuminanceAndReceptorMatchThePortableLoops) {
  Levels<FloatRgb> hdr = test::wholeLevel<FloatRgb>(kSize);
  test::fillLevel(hdr[0], [&](int, int) {
    return FloatRgb(someValue(random), someValue(random), someValue(random));
  });
  for (float cc : {0.0f, 3.7f, 5.0f, 10.0f}) {
    const WhiteBalance wb{0.3, -0.7};
    const auto [vectors, plain] = allWays([&] {
      Levels<float> lum = cleared<float>();
      computeLuminancePyramid(hdr, wb, cc, lum);
      return lum;
    });
    for (const auto& [form, result] : vectors)
      EXPECT_EQ(differences(result[0], plain[0]), 0)
          << "luminance, colour contrast " << cc << ", " << form;
  }
  Levels<float> lum = test::wholeLevel<float>(kSize);
  test::fillLevel(lum[0], [&](int, int) { return someValue(random); });
  for (double compression : {0.0, 5.0, 10.0}) {
    MappingSettings panel;
    panel.compression = compression;
    const auto [vectors, plain] = allWays([&] {
      Levels<float> mapped = cleared<float>();
      mapReceptor(panel, scene, lum, mapped);
      return mapped;
    });
    for (const auto& [form, result] : vectors)
      EXPECT_EQ(differences(result[0], plain[0]), 0)
          << "Receptor, compression " << compression << ", " << form;
  }
}

TEST_F(PixelVectorsTest, PostProcessingMatchesThePortableLoop) {
  Levels<FloatRgb> hdr = test::wholeLevel<FloatRgb>(kSize);
  test::fillLevel(hdr[0], [&](int, int) {
    return FloatRgb(someValue(random), someValue(random), someValue(random));
  });
  Levels<float> toneMapped = test::wholeLevel<float>(kSize);
  const SceneState& state = scene;
  const double S = double(state.evHigh2) - double(state.evLow2);
  struct Case {
    const char* what;
    double mappedMin, mappedMax, saturation;
    double curveLow, curveHigh;  // the mapping curve's axis
  };
  const Case cases[] = {
      {"measured window", -9.0, 3.0, 1.3, -S, 0.0},
      {"flat window", -2.0, -2.0, 0.7, -S, 0.0},
      {"inverted window", 4.0, -5.0, 2.0, -S, 0.0},
      {"curve axis wider than the span", -0.3, 0.2, 1.0, -1.5 * S, 2.0},
  };
  for (const Case& c : cases) {
    // Ordinary values, and values within a few steps of a float from the edge of a curve
    // cell, where a cell found by estimate is most likely wrong.
    const double bins = 4097.0;
    const double axis = c.curveHigh - c.curveLow;
    test::fillLevel(toneMapped[0], [&](int, int) {
      if (random() % 2 == 0) return someValue(random) * 0.4f;
      const double u = c.curveLow + axis * double(random() % 4098) / bins;
      float m = float((u + S) / S * (c.mappedMax - c.mappedMin) + c.mappedMin);
      for (int step = int(random() % 5) - 2; step != 0; step += step > 0 ? -1 : 1)
        m = std::nextafter(m, step > 0 ? INFINITY : -INFINITY);
      return m;
    });
    MappingSettings panel;
    panel.saturation = c.saturation;
    panel.colorContrast = 6.5;
    panel.tables.mappedMin = c.mappedMin;
    panel.tables.mappedMax = c.mappedMax;
    panel.tables.mappingCurveTable = test::identityTable(c.curveLow, c.curveHigh);
    auto lut = std::make_shared<CellTable>(4097, c.curveLow, c.curveHigh);
    for (int i = 0; i < int(lut->cells.size()); ++i) lut->cells[std::size_t(i)] = 1e5 * std::sin(i * 0.01);
    panel.toneLut = lut;
    const WhiteBalance wb{-0.2, 0.45};
    const auto [vectorsHalf, plainHalf] = allWays([&] {
      Levels<HalfRgb> out = cleared<HalfRgb>();
      postProcess(panel, scene, hdr[0], wb, toneMapped[0], out[0]);
      return out;
    });
    for (const auto& [form, result] : vectorsHalf)
      EXPECT_EQ(differences(result[0], plainHalf[0]), 0) << c.what << ", half output, " << form;
    const auto [vectorsFloat, plainFloat] = allWays([&] {
      Levels<FloatRgb> out = cleared<FloatRgb>();
      postProcess(panel, scene, hdr[0], wb, toneMapped[0], out[0]);
      return out;
    });
    for (const auto& [form, result] : vectorsFloat)
      EXPECT_EQ(differences(result[0], plainFloat[0]), 0) << c.what << ", float output, " << form;
  }
}

}  // namespace
}  // namespace orx
