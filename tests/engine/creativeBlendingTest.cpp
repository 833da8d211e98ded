// Creative blending: the merged gradients integrate back to the source, weights steer the
// gradient and colour means, weightless samples turn grey, no image gives black, and the
// render passes give the same bits for any thread count.
#include "engine/blend/creativeBlending.h"
#include "engine/render/renderPasses.h"
#include "pyramid/pyramidReduction.h"
#include "tests/engine/engineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace orx {
namespace {

using test::Levels;
using test::at;

// A table over [lo, hi] in `bins` bins whose every cell (outer ones too) is f(bin centre).
template <class F>
std::shared_ptr<CellTable> table(int bins, double lo, double hi, F f) {
  auto t = std::make_shared<CellTable>(bins, lo, hi);
  for (int i = 0; i <= bins + 1; ++i) t->cells[i] = f(t->centre(std::clamp(i, 1, bins)));
  return t;
}

std::shared_ptr<CellTable> constantTable(double lo, double hi) {
  return table(385, lo, hi, [](double) { return 1.0; });
}

// A Creative panel of one row per image, every weight 1.
CreativeSettings flatPanel(int images) {
  CreativeSettings c;
  for (int k = 0; k < images; ++k) {
    ExposeRow row;
    row.image = k;
    row.weights = test::constantWeights(1.0);
    c.rows.push_back(row);
  }
  c.intensityWeights = table(2305, -6, 12, [](double) { return 1.0; });
  c.saturationWeights = constantTable(0, 3);
  c.contrastWeights = constantTable(0, 3);
  return c;
}

// A one-level source of w x h whose pixel (x, y) is rgb(x, y).
template <class F>
Levels<HalfRgb> source(int w, int h, F rgb) {
  Levels<HalfRgb> level = test::wholeLevel<HalfRgb>(vigra::Diff2D(w, h));
  test::fillLevel(level[0], [&](int x, int y) {
    const FloatRgb v = rgb(x, y);
    return HalfRgb(half(v[0]), half(v[1]), half(v[2]));
  });
  return level;
}

struct Merge {
  explicit Merge(vigra::Diff2D size) : out(test::wholeLevel<FloatRgb>(size)) {}
  void run(const CreativeSettings& panel, std::vector<Levels<HalfRgb>>& images) {
    SourcePyramids<PyramidPreviewImage<HalfRgb>> pyramids;
    for (std::size_t k = 0; k < images.size(); ++k) pyramids.push_back({int(k), &images[k]});
    blendCreative(panel, scene, pyramids, out);
  }
  SceneState scene;  // evHigh2 at evLimit: no shift
  Levels<FloatRgb> out;
};

TEST(CreativeBlendingTest, OneImageIntegratesBackToItsGreenAndKeepsItsColours) {
  const float green[16] = {0, 1, 3, 2, 1, 2, 5, 4, 0.5f, 3, 4, 6, 2, 2, 1, 0};
  const auto rgb = [&](int x, int y) {
    const float g = green[y * 4 + x];
    return FloatRgb(g + 0.125f * float(x), g, g - 0.25f * float(y));
  };
  std::vector<Levels<HalfRgb>> images{source(4, 4, rgb)};
  Merge m(vigra::Diff2D(4, 4));
  m.run(flatPanel(1), images);
  // The green is the 4 x 4 Poisson case: 20 sweeps from 0 of the divergence of its forward
  // differences (zero past the last column and row) leave it shifted by about -2.6458.
  double lo = 1e9, hi = -1e9, mean = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const FloatRgb v = at(m.out[0], x, y), in = rgb(x, y);
      const double d = double(v[1]) - in[1];
      lo = std::min(lo, d);
      hi = std::max(hi, d);
      mean += d / 16;
      EXPECT_NEAR(v[0] - v[1], in[0] - in[1], 1e-5) << x << "," << y;
      EXPECT_NEAR(v[2] - v[1], in[2] - in[1], 1e-5) << x << "," << y;
    }
  EXPECT_LT(hi - lo, 3e-4);
  EXPECT_NEAR(mean, -2.6458, 5e-4);
}

// Each thread keeps its working levels from call to call: a merge after one of the same size
// with colours and gradients everywhere gives the bits of the same merge on a fresh thread.
TEST(CreativeBlendingTest, AMergeAfterAnotherGivesTheBitsOfAFreshOne) {
  const auto busy = [](int x, int y) {
    return FloatRgb(float((x * 7 + y * 3) % 11), float((x * x + y) % 5), float((x + y) % 3));
  };
  const auto steps = [](int x, int y) {
    return FloatRgb(float(x == 2), float(y == 1) * 0.5f, 0.25f * float(x));
  };
  std::vector<Levels<HalfRgb>> before{source(9, 7, busy), source(9, 7, steps)};
  std::vector<Levels<HalfRgb>> images{source(9, 7, steps)};
  Merge fresh(vigra::Diff2D(9, 7));
  std::thread([&] { fresh.run(flatPanel(1), images); }).join();
  Merge first(vigra::Diff2D(9, 7)), second(vigra::Diff2D(9, 7));
  first.run(flatPanel(2), before);
  second.run(flatPanel(1), images);
  EXPECT_TRUE(test::sameBits(second.out[0], fresh.out[0]));
}

// Two flat images have no gradient: u stays 0, and red becomes the mean of the rows' red
// differences weighted by each row's table at its green. A's table holds 3 in its first and
// last cells and 1 elsewhere; B (green 0, red difference 0) weighs 1. A's red difference 1
// then gives 3 / (3 + 1) = 0.75 where A's green lies beyond the table and 1 / 2 inside it.
TEST(CreativeBlendingTest, RowWeightsOutsideTheTableTakeItsEndCells) {
  struct Case {
    float greenA;
    float red;
  };
  for (const Case c : {Case{20.0f, 0.75f}, Case{-20.0f, 0.75f}, Case{1.0f, 0.5f}}) {
    std::vector<Levels<HalfRgb>> images{
        source(3, 2, [&](int, int) { return FloatRgb(c.greenA + 1, c.greenA, c.greenA); }),
        source(3, 2, [](int, int) { return FloatRgb(0, 0, 0); })};
    CreativeSettings panel = flatPanel(2);
    auto a = test::constantWeights(1.0);
    a->cells.front() = a->cells.back() = 3.0;
    panel.rows[0].weights = a;
    Merge m(vigra::Diff2D(3, 2));
    m.run(panel, images);
    EXPECT_EQ(at(m.out[0], 1, 1), FloatRgb(c.red, 0, 0)) << c.greenA;
  }
}

// A row table of 0 at green 5 makes every weight product of that sample 0: no gradient, no
// colour difference, grey at u. Its left neighbour loses its x gradient (W(right) = 0) but
// keeps its colours.
TEST(CreativeBlendingTest, AWeightlessSampleIsGrey) {
  const auto rgb = [](int x, int y) {
    const float g = x == 2 && y == 1 ? 5.0f : float(x + y);
    return FloatRgb(g + 0.5f, g, g - 1.0f);
  };
  std::vector<Levels<HalfRgb>> images{source(4, 3, rgb)};
  CreativeSettings panel = flatPanel(1);
  auto w = test::constantWeights(1.0);
  w->cells[w->cellOf(5.0)] = 0.0;
  panel.rows[0].weights = w;
  Merge m(vigra::Diff2D(4, 3));
  m.run(panel, images);
  const FloatRgb grey = at(m.out[0], 2, 1);
  EXPECT_EQ(grey[0], grey[1]);
  EXPECT_EQ(grey[2], grey[1]);
  const FloatRgb left = at(m.out[0], 1, 1);
  EXPECT_NEAR(left[0] - left[1], 0.5f, 1e-6);
  EXPECT_NEAR(left[2] - left[1], -1.0f, 1e-6);
}

TEST(CreativeBlendingTest, NoIncludedImageGivesUnshiftedBlack) {
  std::vector<Levels<HalfRgb>> images{source(3, 3, [](int, int) { return FloatRgb(1, 2, 3); })};
  CreativeSettings panel = flatPanel(1);
  panel.rows[0].included = false;
  Merge m(vigra::Diff2D(3, 3));
  m.scene.evHigh2 = 4.0f;
  test::fillLevel(m.out[0], [](int, int) { return FloatRgb(7, 7, 7); });
  m.run(panel, images);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(at(m.out[0], x, y), FloatRgb(0, 0, 0));
}

// A has a unit step between x = 1 and 2, B is flat. The Contrast table weighs B's flat
// samples 0.001 and A's step 1, so the mean x gradient at the step is (1 + 0) / 1.001: the
// merged image keeps nearly the whole step, where a pixel average would halve it.
TEST(CreativeBlendingTest, ContrastWeightsKeepTheSharperImagesStep) {
  std::vector<Levels<HalfRgb>> images{
      source(8, 4, [](int x, int) { return FloatRgb(0, x >= 2 ? 1.0f : 0.0f, 0); }),
      source(8, 4, [](int, int) { return FloatRgb(0, 0, 0); })};
  CreativeSettings panel = flatPanel(2);
  panel.contrastWeights = table(385, 0, 3, [](double c) { return c < 0.5 ? 0.001 : 1.0; });
  Merge m(vigra::Diff2D(8, 4));
  m.scene.evHigh2 = 10.0f;  // shifts every channel alike
  m.run(panel, images);
  for (int y = 0; y < 4; ++y)
    EXPECT_GT(at(m.out[0], 2, y)[1] - at(m.out[0], 1, y)[1], 0.95f) << y;
  EXPECT_NEAR(at(m.out[0], 0, 0)[0] - at(m.out[0], 0, 0)[1], 0.0f, 1e-6);
}

TEST(CreativeBlendingTest, RefusesSourcesWithoutTheOutputsLevel) {
  std::vector<Levels<HalfRgb>> images{source(4, 4, [](int, int) { return FloatRgb(0, 0, 0); })};
  Merge m(vigra::Diff2D(8, 8));
  EXPECT_THROW(m.run(flatPanel(1), images), vigra::PreconditionViolation);
}

// A full-resolution pyramid as the loaders leave it: random finest level, reduced.
Levels<HalfRgb> reducedSource(vigra::Diff2D size, unsigned seed) {
  Levels<HalfRgb> pyramid;
  buildPreviewPyramid(pyramid, pyramidFromFullSize, PreviewGeometry{size, size, {0, 0}, size}, true);
  // Smooth shapes plus a reproducible hash noise, within [-6, 6].
  test::fillLevel(pyramid.back(), [&](int x, int y) {
    const unsigned h = (unsigned(x) * 73856093u) ^ (unsigned(y) * 19349663u) ^ (seed * 83492791u);
    const float noise = float(h % 1000u) / 1000.0f - 0.5f;
    const float g = 4.0f * std::sin(0.05f * float(x) + float(seed)) * std::cos(0.07f * float(y));
    return HalfRgb(half(g + 0.5f * noise), half(g + noise), half(g - 0.3f + noise));
  });
  reducePyramid(pyramid, false);
  return pyramid;
}

// The save's tiles and the preview's tiles and regions merge on pyramids of their own window:
// the same bits for any number of workers. A merge that read a neighbour's border before that
// neighbour's alignment view filled it would differ from run to run.
TEST(CreativeBlendingTest, PassesGiveTheSameBitsForAnyWorkerCount) {
  const vigra::Diff2D size(157, 93);
  std::vector<Levels<HalfRgb>> sources;
  for (unsigned k = 0; k < 3; ++k) sources.push_back(reducedSource(size, 11 + k));
  SceneState scene;
  scene.pano360 = false;
  scene.evHigh2 = 6.0f;
  scene.evLow2 = -10.0f;
  RenderSettings s = test::chainSettings(sources, identityOperator, scene);
  s.blendMode = blendCreativeMode;
  s.hdrPyramidMode = pyramidFromReference;
  s.imagePyramidMode = pyramidFromReference;
  s.creative = flatPanel(3);
  s.creative.contrastWeights = table(385, 0, 3, [](double c) { return 0.1 + c; });
  s.creative.rows[1].weights = test::chainSettings(sources, identityOperator, scene).average.rows[1].weights;
  s.tileWidth = 37;
  s.tileHeight = 29;

  const auto save = [&](int threads) {
    setWorkerThreadCount(threads);
    Levels<HalfRgb> out(1);
    configurePreviewPyramid(out, size, size, vigra::Diff2D(0, 0), size, false);
    std::string error;
    EXPECT_TRUE(renderImage(s, out, PreviewGeometry{size, size, {0, 0}, {60, 40}}, error)) << error;
    return out;
  };
  const auto tiles = [&](int threads) {
    setWorkerThreadCount(threads);
    const PreviewGeometry g{size, size, {0, 0}, size};
    PipelinePyramids p;
    p.images.resize(sources.size());
    for (auto& image : p.images) buildPreviewPyramid(image, s.imagePyramidMode, g, false);
    buildPreviewPyramid(p.hdr, s.hdrPyramidMode, g, false);
    buildPreviewPyramid(p.mask, s.hdrPyramidMode, g, false);
    buildPreviewPyramid(p.luminance, 1, g, false);
    buildPreviewPyramid(p.toneMapped, 1, g, false);
    buildPreviewPyramid(p.output, 1, g, false);
    renderPreviewTiles(g, p, {true, true, true, true}, s);
    return p;
  };
  const Levels<HalfRgb> saved = save(1);
  const PipelinePyramids tiled = tiles(1);
  for (int threads : {2, 8}) {
    EXPECT_TRUE(test::sameBits(save(threads)[0], saved[0])) << threads;
    const PipelinePyramids p = tiles(threads);
    for (std::size_t k = 0; k < p.hdr.size(); ++k)
      EXPECT_TRUE(test::sameBits(p.hdr[k], tiled.hdr[k])) << threads << " level " << k;
    EXPECT_TRUE(test::sameBits(p.output[0], tiled.output[0])) << threads;
  }
  // What the merge needs is checked before the team starts, so its message reaches the caller.
  const auto refusedWithout = [&](auto& table) {
    const auto kept = table;
    table.reset();
    EXPECT_THROW(tiles(8), std::runtime_error);
    table = kept;
  };
  refusedWithout(s.creative.contrastWeights);
  refusedWithout(s.creative.rows[2].weights);
  setWorkerThreadCount(0);

  // A real merge: the merged green spans most of the sources' 8 EV, and the saved picture is
  // not one flat value.
  const auto spread = [&](const auto& level) {
    float lo = 1e9f, hi = -1e9f;
    for (int y = 0; y < size.y; ++y)
      for (int x = 0; x < size.x; ++x) {
        lo = std::min(lo, float(at(level, x, y)[1]));
        hi = std::max(hi, float(at(level, x, y)[1]));
      }
    return hi - lo;
  };
  EXPECT_GT(spread(tiled.hdr.back()), 6.0f);
  EXPECT_GT(spread(saved[0]), 0.1f);
}

}  // namespace
}  // namespace orx
