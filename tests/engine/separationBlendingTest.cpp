// Separation blending: the choice of the source by separation limits, the transition, the
// mask, the merged scale, the anchor row; and identical pixels for any schedule.
#include "engine/blend/separationBlending.h"
#include "engine/blend/anchorBlending.h"
#include "engine/blend/separationRowVectors.h"
#include "engine/render/alignmentView.h"
#include "base/pixelVectors.h"
#include "engine/render/renderPasses.h"
#include "engine/tonemap/luminance.h"
#include "engine/tonemap/postProcess.h"
#include "engine/tonemap/receptor.h"
#include "pyramid/levelResampling.h"
#include "tests/engine/engineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace orx {
namespace {

using test::Levels;

struct Pixel {
  float green;
  double relEv;
  double greenLimit;
  bool included = true;
  bool selected = false;
};

struct SeparationFixture : ::testing::Test {
  SeparationFixture() { scene.evHigh2 = 15.99609375f; }  // no shift
  // Separates one pixel of the given rows (listed darkest first) under Exif exposure.
  FloatRgb separate(const std::vector<Pixel>& rows, double transitionRange,
                    MaskValue* mark = nullptr) {
    SeparationSettings panel;
    panel.autoExposure = false;
    panel.mask = true;
    panel.transitionRange = transitionRange;
    std::vector<Levels<HalfRgb>> images(rows.size());
    SourcePyramids<PyramidPreviewImage<HalfRgb>> pyramids;
    for (std::size_t k = 0; k < rows.size(); ++k) {
      images[k] = test::wholeLevel<HalfRgb>(vigra::Diff2D(1, 1));
      const half g(rows[k].green);
      test::at(images[k][0], 0, 0) = HalfRgb(g, g, g);
      SeparationRow row;
      row.image = int(k);
      row.included = rows[k].included;
      row.selected = rows[k].selected;
      row.relativeEv = rows[k].relEv;
      for (double& limit : row.limits) limit = rows[k].greenLimit;
      panel.rows.push_back(row);
      pyramids.push_back({int(k), &images[k]});
    }
    Levels<FloatRgb> out = test::wholeLevel<FloatRgb>(vigra::Diff2D(1, 1));
    Levels<MaskValue> mask = test::wholeLevel<MaskValue>(vigra::Diff2D(1, 1));
    test::at(mask[0], 0, 0) = 7;  // a stale value
    blendSeparation(panel, scene, pyramids, out, mask);
    if (mark) *mark = test::at(mask[0], 0, 0);
    return test::at(out[0], 0, 0);
  }
  SceneState scene;
};

TEST_F(SeparationFixture, SourceChoiceTransitionAndMask) {
  // The darker row (relEV 2, green 1.0) is listed first; the brighter one (relEV 0, green
  // 4.75) lies at 4.75 - 2 = 2.75 on the darker row's scale.
  struct Case {
    const char* what;
    double limit;  // the brighter row's green limit
    double transitionRange;
    bool darkerSelected;
    float expected;
    MaskValue mark;
  };
  const Case cases[] = {
      // e = 2.75 - 2.45 = 0.3, f = 2.95 - 2.75 = 0.2: (1.0 * 0.3 + 2.75 * 0.2) / 0.5
      {"within the transition", 2.95, 0.5, false, 1.7f, 0},
      {"at the limit: weight 0 for the brighter row", 2.75, 0.5, false, 1.0f, 0},
      {"above the limit: the darker row", 2.7, 0.5, true, 1.0f, 1},
      {"no transition range", 2.95, 0.0, false, 2.75f, 0},
  };
  for (const Case& c : cases) {
    MaskValue mark = 9;
    const FloatRgb out = separate({{1.0f, 2.0, 99.0, true, c.darkerSelected},
                                   {4.75f, 0.0, c.limit}},
                                  c.transitionRange, &mark);
    for (int ch = 0; ch < 3; ++ch) EXPECT_FLOAT_EQ(out[ch], c.expected) << c.what;
    EXPECT_EQ(mark, c.mark) << c.what;
  }
}

TEST_F(SeparationFixture, NoOrOneRowWritesTheMaskToo) {
  MaskValue mark = 9;
  // No row: zeros, unshifted; the mask says no selected row.
  scene.evHigh2 = 3.0f;
  EXPECT_EQ(separate({{1.0f, 2.0, 0.0, false, true}}, 0.5, &mark)[1], 0.0f);
  EXPECT_EQ(mark, 0);
  // One row: its own values plus the shift, no relative EV; marked when selected.
  EXPECT_FLOAT_EQ(separate({{1.0f, 2.0, -5.0, true, true}}, 0.5, &mark)[1],
                  1.0f + 15.99609375f - 3.0f);
  EXPECT_EQ(mark, 1);
}

TEST(SeparationScale, ToMergedIntensity) {
  SeparationRow row;
  row.relativeEv = 2.0;
  float v[3] = {1, 1, 1};
  toMergedIntensity(v, row, false, 0.5);
  for (float x : v) EXPECT_EQ(x, 2.5f);  // 2 - 0.5 + 1

  // Auto: 1 + 0.5 (matching) + 0.25 (channel offset) + 0.125 (white balance)
  auto matching = test::constantWeights(0.5);
  for (int c = 0; c < 3; ++c) {
    row.matching[c] = matching;
    row.channelOffsets[c] = 0.25;
    row.wbOffsets[c] = 0.125;
  }
  float w[3] = {1, 1, 1};
  toMergedIntensity(w, row, true, 0.5);
  for (float x : w) EXPECT_EQ(x, 1.875f);
}

// The vector rows compare floats with float bounds in place of the double limits: each bound
// must decide alike for every float, at limits between floats, on floats, beyond the float
// range, at zeros of either sign, at infinities and NaN.
TEST(SeparationScale, FloatBoundsDecideAsTheDoubleLimits) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr float fmax = std::numeric_limits<float>::max();
  constexpr float tiny = std::numeric_limits<float>::denorm_min();
  const double limits[] = {2.0, 0.1, -0.1, 1.0 + 0x1p-30, 1.0 - 0x1p-30, 0.0, -0.0, 1e-50,
                           -1e-50, 0.5 * double(tiny), double(fmax), double(fmax) * 1.0000001,
                           1e300, -1e300, -double(fmax), inf, -inf, nan, 15.99609375, -15.99609375};
  for (double limit : limits) {
    const float near = std::isfinite(limit) ? float(std::clamp(limit, -double(fmax), double(fmax)))
                                            : 0.0f;
    std::vector<float> values = {0.0f,  -0.0f, tiny, -tiny, fmax, -fmax, float(inf), float(-inf),
                                 float(nan), 1.0f, -1.0f, near};
    float up = near, down = near;
    for (int k = 0; k < 3; ++k) {
      up = std::nextafter(up, float(inf));
      down = std::nextafter(down, float(-inf));
      values.push_back(up);
      values.push_back(down);
    }
    const float above = separationVectors::floatAbove(limit);
    const float below = separationVectors::floatBelow(limit);
    for (float v : values) {
      EXPECT_EQ(v > above, double(v) > limit) << "v " << v << ", limit " << limit;
      EXPECT_EQ(v < below, double(v) < limit) << "v " << v << ", limit " << limit;
    }
  }
}

TEST(SeparationAnchor, TheTopMostIncludedShownRowWins) {
  SeparationSettings panel;
  for (int k = 0; k < 4; ++k) {
    SeparationRow row;
    row.image = k;
    row.anchor = k != 1;
    panel.rows.push_back(row);
  }
  EXPECT_EQ(separationAnchor(panel, {0, 1, 2, 3})->image, 0);
  panel.rows[0].included = false;
  EXPECT_EQ(separationAnchor(panel, {0, 1, 2, 3})->image, 2);
  EXPECT_EQ(separationAnchor(panel, {0, 1, 3})->image, 3);  // row 2 hidden
  EXPECT_EQ(separationAnchor(panel, {0, 1}), nullptr);
}

// The merge's vector rows against the portable loop over rows whose green values hit the
// separation limits and the transitions' starts exactly, next to NaN, infinities, the largest
// and smallest halves, values that fall below the floor and values anywhere, drawn at random
// for every layer and channel. Rows of 8k + 5 pixels leave a portable tail; a part from
// column 3 starts the vector blocks off the row's start.
TEST(SeparationRows, TheVectorRowsGiveThePortableBits) {
  if (!pixelVectorsUsable()) GTEST_SKIP() << "no AVX2 on this processor";
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Limits 1, 3, 5, 7; with the range 0.5 the fades start at 0.5, 2.5, 4.5.
  std::vector<half> pool;
  for (float v : {-1.0f, 0.5f, 1.0f, 2.5f, 3.0f, 4.5f, 5.0f, 0.75f, -3.0f, nan, -nan, inf, -inf,
                  65504.0f, -65504.0f, 0.0f, -0.0f, 5.96e-8f})
    pool.push_back(half(v));
  pool.emplace_back();
  pool.back().setBits(0x7C01);  // a signalling NaN
  auto matching = std::make_shared<CellTable>(300, -8.0, 8.0);
  for (std::size_t i = 0; i < matching->cells.size(); ++i)
    matching->cells[i] = 0.1 * double(i % 7) - 0.3;
  struct Case {
    const char* name;
    int layers;
    double transitionRange;
    float evHigh2;  // above evLimit: values shifted below the floor
    int firstColumn;
    double offset;  // layer j's relative EV is j * offset, its white balance offsets smaller
    bool automatic;
  } cases[] = {{"three layers", 3, 0.5, evLimit, 0, 0.0, false},
               {"four layers, no transition", 4, 0.0, evLimit, 0, 0.0, false},
               {"wide transition, low floor, part from column 3", 3, 1.7, 30.0f, 3, 0.0, false},
               {"rounded offsets", 3, 0.7, evLimit, 0, 0.3, false},
               {"ten layers, the walk reaching the last", 10, 0.7, evLimit, 0, 10.0, false},
               {"Auto", 3, 0.7, evLimit, 0, 0.3, true}};
  const vigra::Diff2D size(8 * 25 + 5, 40);
  std::mt19937 random(7);
  // One draw in four anywhere in the bands, so that the fades round.
  std::uniform_int_distribution<std::size_t> pick(0, pool.size() * 4 / 3);
  std::uniform_real_distribution<float> anywhere(-2.0f, 7.0f);
  const auto value = [&] {
    const std::size_t k = pick(random);
    return k < pool.size() ? pool[k] : half(anywhere(random));
  };
  for (const Case& c : cases) {
    SeparationSettings panel;
    panel.autoExposure = c.automatic;
    panel.mask = true;
    panel.transitionRange = c.transitionRange;
    SceneState scene;
    scene.evHigh2 = c.evHigh2;
    // Without an offset each value is its own merged value.
    std::vector<SeparationRow> rows(std::size_t(c.layers));
    std::vector<Levels<HalfRgb>> images(rows.size());
    std::vector<const SeparationRow*> layers;
    std::vector<const PyramidPreviewImage<HalfRgb>*> sources;
    for (std::size_t j = 0; j < rows.size(); ++j) {
      rows[j].selected = j % 2 == 1;
      for (double& limit : rows[j].limits) limit = 1.0 + 2.0 * double(j);
      rows[j].relativeEv = c.offset * double(j);
      for (int ch = 0; ch < 3; ++ch) {
        rows[j].wbOffsets[ch] = 0.01 * c.offset * double(ch);
        rows[j].channelOffsets[ch] = 0.1 * c.offset * double(ch);
        rows[j].matching[ch] = matching;
      }
      images[j] = test::wholeLevel<HalfRgb>(size);
      test::fillLevel(images[j][0], [&](int, int) {
        return HalfRgb(value(), value(), value());
      });
      layers.push_back(&rows[j]);
      sources.push_back(&images[j][0]);
    }
    const auto merge = [&](bool vectors) {
      setPixelVectorsEnabled(vectors);
      std::pair<Levels<FloatRgb>, Levels<MaskValue>> out(test::wholeLevel<FloatRgb>(size),
                                                         test::wholeLevel<MaskValue>(size));
      const SeparationLevelMerge m(panel, scene, layers, sources, out.first[0], &out.second[0],
                                   0.0);
      m.run({c.firstColumn, 0, size.x, size.y});
      setPixelVectorsEnabled(true);
      return out;
    };
    const auto portable = merge(false);
    const auto vector = merge(true);
    EXPECT_TRUE(test::sameBits(vector.first[0], portable.first[0])) << c.name;
    EXPECT_TRUE(test::sameBits(vector.second[0], portable.second[0])) << c.name;
  }
}

// A Separation chain over three random sources: the save and the preview tile pass.
struct SeparationPasses : ::testing::Test {
  SeparationPasses() {
    scene.evHigh2 = 6.0f;
    scene.evLow2 = -10.0f;
    scene.logMean = -1.0;
    scene.logMax = 9.0;
    for (int k = 0; k < 3; ++k) sources.push_back(test::randomPyramid(size, unsigned(3 + k)));
  }
  ~SeparationPasses() override { setWorkerThreadCount(0); }

  RenderSettings settings(bool anchor) const {
    RenderSettings s = test::chainSettings(sources, identityOperator, scene);
    s.blendMode = blendSeparationMode;
    s.hdrPyramidMode = pyramidFromReference;
    s.imagePyramidMode = pyramidFromReference;
    s.separation.autoExposure = false;
    s.separation.mask = true;
    s.separation.maxResponse = 5.0f;
    s.separation.anchorOpacity = 4.0;
    for (int k = 0; k < 3; ++k) {
      SeparationRow row;
      row.image = k;
      row.relativeEv = 2.0 * (2 - k);
      row.selected = k == 1;
      row.anchor = anchor && k == 1;
      for (double& limit : row.limits) limit = 1.0 + 2.0 * k;
      s.separation.rows.push_back(row);
    }
    return s;
  }
  Levels<HalfRgb> save(const RenderSettings& s, int tile, int threads) {
    setWorkerThreadCount(threads);
    Levels<HalfRgb> out(1);
    configurePreviewPyramid(out, size, size, vigra::Diff2D(0, 0), size, false);
    std::string error;
    EXPECT_TRUE(renderImage(s, out, PreviewGeometry{size, size, {0, 0}, {tile, tile}}, error))
        << error;
    return out;
  }
  PipelinePyramids preview(const RenderSettings& s, int threads,
                           int imageMode = pyramidFromReference) {
    setWorkerThreadCount(threads);
    const vigra::Diff2D ref(165, 105);  // a level size of the sources
    const PreviewGeometry g{size, ref, {10, 5}, {140, 95}};
    PipelinePyramids p;
    p.images.resize(sources.size());
    for (auto& image : p.images) buildPreviewPyramid(image, imageMode, g, false);
    buildPreviewPyramid(p.hdr, pyramidFromReference, g, false);
    buildPreviewPyramid(p.mask, pyramidFromReference, g, false);
    buildPreviewPyramid(p.luminance, 1, g, false);
    buildPreviewPyramid(p.toneMapped, 1, g, false);
    buildPreviewPyramid(p.output, 1, g, false);
    RenderSettings tiled = s;
    tiled.tileWidth = 37;
    tiled.tileHeight = 29;
    renderPreviewTiles(g, p, {true, true, true, true}, tiled);
    return p;
  }

  // The save of `s` made as each tile run through the stages one by one, on image pyramids
  // the alignment view copied and with every level merged and measured over its whole
  // bordered area: the reference of the anchored save.
  void eachTileOneByOne(const RenderSettings& s, int tile, bool pano, Levels<HalfRgb>& expected) {
    const int flags = s.scene.pyramidFlags();
    expected = test::wholeLevel<HalfRgb>(size);
    for (int y = 0; y < size.y; y += tile)
      for (int x = 0; x < size.x; x += tile) {
        const PreviewGeometry g{size, size, {x, y},
                                {std::min(tile, size.x - x), std::min(tile, size.y - y)}};
        std::vector<Levels<HalfRgb>> images(sources.size());
        SourcePyramids<PyramidPreviewImage<HalfRgb>> pyramids;
        for (std::size_t k = 0; k < images.size(); ++k) {
          ASSERT_TRUE(buildPreviewPyramid(images[k], s.imagePyramidMode, g, pano, flags));
          pyramids.push_back({int(k), &images[k]});
        }
        renderAlignmentView(s.tripod, pyramids, s.tripodShown);
        Levels<FloatRgb> hdr;
        Levels<MaskValue> mask;
        ASSERT_TRUE(buildPreviewPyramid(hdr, s.hdrPyramidMode, g, pano, flags));
        ASSERT_TRUE(buildPreviewPyramid(mask, s.hdrPyramidMode, g, pano, flags));
        blendSeparation(s.separation, s.scene, pyramids, hdr, mask);
        Levels<float> lum(1), toneMapped(1);
        Levels<HalfRgb> out(1);
        configurePreviewPyramid(lum, g, pano, flags);
        configurePreviewPyramid(toneMapped, g, pano, flags);
        configurePreviewPyramid(out, g, pano, flags);
        computeLuminancePyramid(hdr, s.whiteBalance, float(s.mapping.colorContrast), lum);
        mapIdentity(lum, toneMapped);
        postProcess(s.mapping, s.scene, hdr.back(), s.whiteBalance, toneMapped[0], out[0]);
        for (int j = 0; j < g.window.y; ++j)
          for (int i = 0; i < g.window.x; ++i)
            test::at(expected[0], x + i, y + j) = test::at(out[0], x + i, y + j);
      }
  }

  vigra::Diff2D size{330, 210};
  SceneState scene;
  std::vector<Levels<HalfRgb>> sources;
};

TEST_F(SeparationPasses, SamePixelsForAnyThreadCount) {
  for (bool anchor : {false, true}) {
    const RenderSettings s = settings(anchor);
    const Levels<HalfRgb> saved = save(s, 100, 1);
    const PipelinePyramids shown = preview(s, 1);
    for (int threads : {2, 8}) {
      EXPECT_TRUE(test::sameBits(save(s, 100, threads)[0], saved[0]))
          << "anchor " << anchor << ", " << threads << " threads";
      const PipelinePyramids p = preview(s, threads);
      EXPECT_TRUE(test::sameBits(p.output[0], shown.output[0]))
          << "anchor " << anchor << ", " << threads << " threads";
      EXPECT_TRUE(test::sameBits(p.mask.back(), shown.mask.back()));
    }
  }
  // Without an anchor every pixel is local: the tile size changes nothing.
  const RenderSettings plain = settings(false);
  EXPECT_TRUE(test::sameBits(save(plain, 300, 2)[0], save(plain, 1000, 1)[0]));
}

// The anchor step's vector rows against the portable loops: the same merge and mask, level by
// level, for pixels that pass every test (a high opacity) and for a strict step whose counts,
// limits and ratios refuse many (noise suppression 5, lower limits, a low opacity).
TEST_F(SeparationPasses, TheAnchorStepsVectorRowsGiveThePortableBits) {
  struct Case {
    const char* name;
    double noiseSuppression, opacity, limitShift;
    bool automatic;
  } cases[] = {{"lenient, Exif", 1, 50.0, 0.0, false},
               {"strict, Exif", 5, 1.2, -2.0, false},
               {"default, Auto", 2, 4.0, 0.0, true}};
  SourcePyramids<PyramidPreviewImage<HalfRgb>> pyramids;
  for (std::size_t k = 0; k < sources.size(); ++k) pyramids.push_back({int(k), &sources[k]});
  const auto merge = [&](const RenderSettings& s, bool vectors) {
    setPixelVectorsEnabled(vectors);
    std::pair<Levels<FloatRgb>, Levels<MaskValue>> out(sources[0].size(), sources[0].size());
    configurePreviewPyramid(out.first, size, size, vigra::Diff2D(0, 0), size, true);
    configurePreviewPyramid(out.second, size, size, vigra::Diff2D(0, 0), size, true);
    blendSeparation(s.separation, s.scene, pyramids, out.first, out.second);
    setPixelVectorsEnabled(true);
    return out;
  };
  for (const Case& c : cases) {
    RenderSettings s = settings(true);
    s.separation.noiseSuppression = c.noiseSuppression;
    s.separation.anchorOpacity = c.opacity;
    s.separation.autoExposure = c.automatic;
    for (SeparationRow& row : s.separation.rows)
      for (double& limit : row.limits) limit += c.limitShift;
    const auto portable = merge(s, false);
    const auto vector = merge(s, true);
    for (std::size_t i = 0; i < portable.first.size(); ++i) {
      EXPECT_TRUE(test::sameBits(vector.first[i], portable.first[i])) << c.name << ", level " << i;
      EXPECT_TRUE(test::sameBits(vector.second[i], portable.second[i])) << c.name << ", level " << i;
    }
  }
  // The anchor replaces pixels in the lenient case: the comparison covers replaced pixels.
  RenderSettings lenient = settings(true);
  lenient.separation.anchorOpacity = 50.0;
  EXPECT_FALSE(test::sameBits(merge(lenient, true).first.back(),
                              merge(settings(false), true).first.back()));
}

TEST_F(SeparationPasses, TheAnchorChangesThePicture) {
  const Levels<HalfRgb> plain = save(settings(false), 1000, 2);
  const Levels<HalfRgb> anchored = save(settings(true), 1000, 2);
  EXPECT_FALSE(test::sameBits(plain[0], anchored[0]));
}

// Image pyramids from the full size hold levels finer than the HDR pyramid's: the merge and
// the anchor step find the levels of each HDR level's size, so the extra levels change nothing.
TEST_F(SeparationPasses, DeeperImagePyramidsMergeAlike) {
  for (bool anchor : {false, true}) {
    const RenderSettings s = settings(anchor);
    const PipelinePyramids shallow = preview(s, 2);
    const PipelinePyramids deep = preview(s, 2, pyramidFromFullSize);
    ASSERT_GT(deep.images[0].size(), shallow.images[0].size());
    EXPECT_TRUE(test::sameBits(deep.output[0], shallow.output[0])) << "anchor " << anchor;
    for (std::size_t i = 0; i < shallow.hdr.size(); ++i) {
      EXPECT_TRUE(test::sameBits(deep.hdr[i], shallow.hdr[i])) << "anchor " << anchor;
      EXPECT_TRUE(test::sameBits(deep.mask[i], shallow.mask[i])) << "anchor " << anchor;
    }
  }
}

// The save merges one-level Separation without an anchor from the sources where they lie and
// carries each tile through its stages a band of rows at a time; the stages run one by one
// on whole levels must give the same bits, under Exif and under Auto exposure.
TEST_F(SeparationPasses, SaveMatchesTheStagesRunOneByOne) {
  auto matching = std::make_shared<CellTable>(300, -8.0, 8.0);
  for (std::size_t i = 0; i < matching->cells.size(); ++i)
    matching->cells[i] = 0.1 * double(i % 7) - 0.3;
  for (bool automatic : {false, true}) {
    RenderSettings s = settings(false);
    s.toneOperator = receptorOperator;
    s.hdrPyramidMode = s.imagePyramidMode = pyramidOneLevel;
    s.separation.autoExposure = automatic;
    for (SeparationRow& row : s.separation.rows)
      for (int c = 0; c < 3; ++c) {
        row.matching[c] = matching;
        row.channelOffsets[c] = 0.05 * c;
      }
    const test::AlignedViews views(s.tripod, size);
    const auto& pyramids = views.pyramids;
    Levels<FloatRgb> hdr = test::wholeLevel<FloatRgb>(size);
    Levels<MaskValue> mask = test::wholeLevel<MaskValue>(size);
    blendSeparation(s.separation, s.scene, pyramids, hdr, mask);
    Levels<float> lum = test::wholeLevel<float>(size);
    computeLuminancePyramid(hdr, s.whiteBalance, float(s.mapping.colorContrast), lum);
    Levels<float> toneMapped = test::wholeLevel<float>(size);
    mapReceptor(s.mapping, s.scene, lum, toneMapped);
    Levels<HalfRgb> expected = test::wholeLevel<HalfRgb>(size);
    postProcess(s.mapping, s.scene, hdr[0], s.whiteBalance, toneMapped[0], expected[0]);
    for (int threads : {1, 3})
      EXPECT_TRUE(test::sameWindowBits(save(s, 100, threads)[0], expected[0], size))
          << (automatic ? "Auto" : "Exif") << ", " << threads << " threads";
  }
}

// The save with an anchor reads unshifted images' levels where they lie, borders included,
// and replaces pixels in the finest level's window alone. Each tile run through the stages
// one by one, on image pyramids the alignment view copied and with the anchor replacing every
// level, must give the same bits: edge tiles, a panorama's wrapped borders, shifted images.
TEST_F(SeparationPasses, AnchoredSaveMatchesEachTileRunOneByOne) {
  struct Case {
    const char* name;
    bool pano;
    int shiftX;
  } cases[] = {{"plain", false, 0}, {"panorama", true, 0}, {"shifted", false, -3}};
  const int tile = 100;  // 330 x 210: edge tiles of 30 columns and 10 rows
  for (const Case& c : cases) {
    RenderSettings s = settings(true);
    s.separation.anchorOpacity = 50.0;  // many replaced pixels
    s.scene.pano360 = c.pano;
    for (AlignmentSource& a : s.tripod) a.shiftX = c.shiftX;
    const int flags = s.scene.pyramidFlags();
    Levels<HalfRgb> expected;
    eachTileOneByOne(s, tile, c.pano, expected);
    if (HasFatalFailure()) return;
    setWorkerThreadCount(3);
    Levels<HalfRgb> saved(1);
    configurePreviewPyramid(saved, size, size, vigra::Diff2D(0, 0), size, c.pano, flags);
    std::string error;
    ASSERT_TRUE(renderImage(s, saved, PreviewGeometry{size, size, {0, 0}, {tile, tile}}, error))
        << error;
    EXPECT_TRUE(test::sameWindowBits(saved[0], expected[0], size)) << c.name;
  }
}

// The save with an anchor separates and measures each tile's levels only near the finest
// window, as far as the window's statistics reach. Against each tile run one by one with
// every level merged and measured over its whole bordered area: tile sizes that cut the odd
// level sizes anywhere, one tile for the whole image, thread counts, a panorama's wrapped
// borders, and opacities near the ratio of the statistics, so that any statistic missing or
// read from the wrong place changes replaced pixels.
TEST_F(SeparationPasses, AnchoredSaveMeasuresAsFarAsTheWindowReads) {
  struct Case {
    const char* name;
    int tile, threads;
    double opacity;
    bool pano;
  } cases[] = {{"tiles of 100, 3 threads", 100, 3, 1.5, false},
               {"tiles of 47, 2 threads", 47, 2, 1.2, false},
               {"tiles of 64, 8 threads, panorama", 64, 8, 1.5, true},
               {"tiles of 29, 1 thread, panorama", 29, 1, 1.1, true},
               {"one tile", 400, 2, 1.5, false}};
  for (const Case& c : cases) {
    RenderSettings s = settings(true);
    s.separation.anchorOpacity = c.opacity;
    s.scene.pano360 = c.pano;
    const int flags = s.scene.pyramidFlags();
    Levels<HalfRgb> expected;
    eachTileOneByOne(s, c.tile, c.pano, expected);
    if (HasFatalFailure()) return;
    setWorkerThreadCount(c.threads);
    Levels<HalfRgb> saved(1);
    configurePreviewPyramid(saved, size, size, vigra::Diff2D(0, 0), size, c.pano, flags);
    std::string error;
    ASSERT_TRUE(renderImage(s, saved, PreviewGeometry{size, size, {0, 0}, {c.tile, c.tile}},
                            error))
        << error;
    EXPECT_TRUE(test::sameWindowBits(saved[0], expected[0], size)) << c.name;
  }
}

// The merge with an anchor is the plain separation of each level followed by the anchor's
// three steps on statistics of all channels, carried coarse to fine by resampling, as the
// separate steps do them, under Exif and under Auto exposure.
TEST_F(SeparationPasses, TheAnchorMergeIsItsStepsRunInTurn) {
  const auto placed = [this](auto& pyramid) {
    pyramid.resize(sources[0].size());  // placed as the sources are
    configurePreviewPyramid(pyramid, size, size, vigra::Diff2D(0, 0), size, true);
  };
  auto matching = std::make_shared<CellTable>(300, -8.0, 8.0);
  for (std::size_t i = 0; i < matching->cells.size(); ++i)
    matching->cells[i] = 0.2 * double(i % 5) - 0.4;
  for (bool automatic : {false, true}) {
    RenderSettings s = settings(true);
    s.separation.autoExposure = automatic;
    s.separation.noiseSuppression = 2;
    for (SeparationRow& row : s.separation.rows)
      for (int c = 0; c < 3; ++c) row.matching[c] = matching;
    SourcePyramids<PyramidPreviewImage<HalfRgb>> pyramids;
    for (std::size_t k = 0; k < sources.size(); ++k) pyramids.push_back({int(k), &sources[k]});
    Levels<FloatRgb> merged;
    Levels<MaskValue> marks;
    placed(merged);
    placed(marks);
    blendSeparation(s.separation, s.scene, pyramids, merged, marks);

    // Rows lowest first; the middle one is the anchor.
    const std::vector<const SeparationRow*> layers = {
        &s.separation.rows[2], &s.separation.rows[1], &s.separation.rows[0]};
    const double evLast = layers.back()->relativeEv;
    Levels<FloatRgb> expected, outputSums, anchorSums;
    Levels<IntRgb> outputCounts, anchorCounts;
    for (auto* pyramid : {&expected, &outputSums, &anchorSums}) placed(*pyramid);
    for (auto* pyramid : {&outputCounts, &anchorCounts}) placed(*pyramid);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (i == 0) {
        test::fillLevel(outputSums[0], [](int, int) { return FloatRgb(0, 0, 0); });
        test::fillLevel(anchorSums[0], [](int, int) { return FloatRgb(0, 0, 0); });
        test::fillLevel(outputCounts[0], [](int, int) { return IntRgb(0, 0, 0); });
        test::fillLevel(anchorCounts[0], [](int, int) { return IntRgb(0, 0, 0); });
      } else {
        resampleLevel(outputSums[i], outputSums[i - 1]);
        resampleLevel(anchorSums[i], anchorSums[i - 1]);
        resampleLevel(outputCounts[i], outputCounts[i - 1]);
        resampleLevel(anchorCounts[i], anchorCounts[i - 1]);
      }
      blendSeparationLevel(s.separation, s.scene, layers,
                           {&sources[2][i], &sources[1][i], &sources[0][i]}, expected[i],
                           nullptr, evLast);
      accumulateLocalDifferences(expected[i], outputSums[i], outputCounts[i]);
      accumulateAnchorDifferences(s.separation.maxResponse, sources[1][i], anchorSums[i],
                                  anchorCounts[i]);
      applyAnchorImage(s.separation, s.scene, expected[i], sources[1][i], outputSums[i],
                       outputCounts[i], anchorSums[i], anchorCounts[i], s.separation.rows[1],
                       evLast);
      EXPECT_TRUE(test::sameBits(merged[i], expected[i]))
          << (automatic ? "Auto" : "Exif") << ", level " << i;
    }
  }
}

}  // namespace
}  // namespace orx
