// The render passes: tiling and progress, re-run requests, identical pixels for any thread
// count and tile size and to the stages run one by one, the save's refusals and unshifted
// fill, stage flags and dispatch.
#include "engine/render/renderPasses.h"
#include "engine/blend/averageBlending.h"
#include "engine/render/alignmentView.h"
#include "engine/tonemap/luminance.h"
#include "engine/tonemap/postProcess.h"
#include "engine/tonemap/receptor.h"
#include "tests/engine/engineFixture.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>

namespace orx {
namespace {

using test::Levels;

struct PassFixture : ::testing::Test {
  PassFixture() {
    SceneState& state = scene;
    state.pano360 = false;
    state.evHigh2 = 6.0f;
    state.evLow2 = -10.0f;
    state.logMean = -1.0;
    state.logMax = 9.0;
  }
  ~PassFixture() override { setWorkerThreadCount(0); }

  void makeSources(vigra::Diff2D size, int count = 3) {
    this->size = size;
    sources.clear();
    for (int k = 0; k < count; ++k) sources.push_back(test::randomSource(size, unsigned(7 + k)));
  }
  // The save pass into a fresh output level; counts the progress steps.
  Levels<HalfRgb> save(RenderSettings s, int tile, int threads, bool* ok = nullptr) {
    setWorkerThreadCount(threads);
    // Placed as the save command places it, with the panorama's wrap.
    Levels<HalfRgb> out(1);
    configurePreviewPyramid(out, size, size, vigra::Diff2D(0, 0), size, s.scene.pano360);
    steps = 0;
    s.progressStep = [this] { ++steps; };
    std::string error;
    const bool done = renderImage(s, out, PreviewGeometry{size, size, vigra::Diff2D(0, 0),
                                                          vigra::Diff2D(tile, tile)}, error);
    if (ok) *ok = done;
    message = error;
    return out;
  }

  SceneState scene;
  vigra::Diff2D size;
  std::vector<Levels<HalfRgb>> sources;
  std::atomic<int> steps{0};
  std::string message;
};

TEST_F(PassFixture, SaveTilesAndProgress) {
  makeSources(vigra::Diff2D(1000, 700), 1);
  RenderSettings s = test::chainSettings(sources, identityOperator, scene);
  save(s, 300, 4);
  EXPECT_EQ(steps, 12);  // columns 300, 300, 300, 100 by rows 300, 300, 100
  makeSources(vigra::Diff2D(120, 80), 1);
  save(test::chainSettings(sources, identityOperator, scene), 300, 4);
  EXPECT_EQ(steps, 1);  // smaller than one tile
}

TEST_F(PassFixture, RerunRequestStopsBeforeTheNextTile) {
  makeSources(vigra::Diff2D(1000, 700), 1);
  RenderSettings s = test::chainSettings(sources, identityOperator, scene);
  s.rerunRequested = [this] { return steps >= 5; };
  save(s, 300, 1);
  EXPECT_EQ(steps, 5);
}

TEST_F(PassFixture, SamePixelsForAnyThreadCountAndTileSize) {
  makeSources(vigra::Diff2D(700, 450));
  for (int op : {identityOperator, receptorOperator}) {
    const RenderSettings s = test::chainSettings(sources, op, scene);
    const Levels<HalfRgb> reference = save(s, 1000, 1);
    for (int threads : {2, 8})
      EXPECT_TRUE(test::sameBits(save(s, 300, threads)[0], reference[0]))
          << "operator " << op << ", " << threads << " threads";
    EXPECT_TRUE(test::sameBits(save(s, 1000, 8)[0], reference[0])) << "operator " << op;
    // Something was rendered: not every pixel equal.
    EXPECT_NE(float(test::at(reference[0], 0, 0)[1]), float(test::at(reference[0], 400, 300)[1]));
  }
}

// The Compressor's save solves the whole image as one domain: neither the tile size nor the
// thread count changes a pixel, so no tile grid can show, with a panorama's poles as well.
// A save never measures pole values, even when the flag was left on by an aborted preview.
TEST_F(PassFixture, CompressorSaveIsOneDomain) {
  makeSources(vigra::Diff2D(430, 310), 3);
  for (bool pano : {false, true}) {
    scene.pano360 = scene.zenith = scene.nadir = pano;
    RenderSettings s = test::chainSettings(sources, compressorOperator, scene);
    s.luminancePyramidMode = s.hdrPyramidMode = s.imagePyramidMode = pyramidFromFullSize;
    s.mapping.compressor.factors.assign(8, 1.5);
    s.mapping.compressor.poles = std::make_shared<PoleTable>();
    s.mapping.compressor.poles->reset(8);
    s.mapping.compressor.measurePoles = true;
    const Levels<HalfRgb> reference = save(s, 1000, 1);
    EXPECT_EQ(s.mapping.compressor.poles->value(PoleTable::zenith, 3, 0), 0.0);
    for (int threads : {1, 2, 8})
      EXPECT_TRUE(test::sameBits(save(s, 100, threads)[0], reference[0]))
          << "panorama " << pano << ", " << threads << " threads";
    EXPECT_TRUE(test::sameBits(save(s, 64, 8)[0], reference[0])) << "panorama " << pano;
    EXPECT_NE(float(test::at(reference[0], 10, 10)[1]), float(test::at(reference[0], 400, 300)[1]));
  }
}

// The save pass takes shortcuts between its stages (unshifted images are merged where they
// lie, a tile's window is carried through the stages a band of rows at a time, post-processing
// reads the luminance the tone stage read); the stages run one by one on whole levels must
// give the same bits, also where a panorama's levels are placed with wrapped borders.
TEST_F(PassFixture, SaveMatchesTheStagesRunOneByOne) {
  makeSources(vigra::Diff2D(333, 190));
  struct Case {
    int op;
    int shiftX;  // of every image, full-size pixels
    bool pano = false;
  };
  for (const Case c : {Case{identityOperator, 0}, Case{receptorOperator, 0},
                       Case{receptorOperator, -5}, Case{receptorOperator, 0, true}}) {
    RenderSettings s = test::chainSettings(sources, c.op, scene);
    for (AlignmentSource& a : s.tripod) a.shiftX = c.shiftX;
    const test::AlignedViews views(s.tripod, size);
    const auto& pyramids = views.pyramids;
    Levels<FloatRgb> hdr = test::wholeLevel<FloatRgb>(size);
    blendAverage(s.average, s.scene, pyramids, hdr);
    Levels<float> lum = test::wholeLevel<float>(size);
    computeLuminancePyramid(hdr, s.whiteBalance, float(s.mapping.colorContrast), lum);
    Levels<float> toneMapped = test::wholeLevel<float>(size);
    if (c.op == receptorOperator)
      mapReceptor(s.mapping, s.scene, lum, toneMapped);
    else
      mapIdentity(lum, toneMapped);
    Levels<HalfRgb> expected = test::wholeLevel<HalfRgb>(size);
    postProcess(s.mapping, s.scene, hdr[0], s.whiteBalance, toneMapped[0], expected[0]);
    s.scene.pano360 = c.pano;
    const Levels<HalfRgb> saved = save(s, c.pano ? 100 : 300, 2);
    EXPECT_TRUE(test::sameWindowBits(saved[0], expected[0], size))
        << "operator " << c.op << ", shift " << c.shiftX << (c.pano ? ", panorama" : "");
  }
}

TEST_F(PassFixture, SaveRefusesXdofAndAnUnpreparedOutput) {
  makeSources(vigra::Diff2D(64, 48), 1);
  RenderSettings s = test::chainSettings(sources, identityOperator, scene);
  s.blendMode = blendXdofMode;
  bool ok = true;
  const Levels<HalfRgb> out = save(s, 300, 2, &ok);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(steps, 0);
  EXPECT_EQ(float(test::at(out[0], 5, 5)[0]), 0.0f);

  // Before the Navigator measured its tables there is no curve: refused before any tile.
  s.blendMode = blendAverageMode;
  RenderSettings untabled = s;
  untabled.mapping.toneLut.reset();
  ok = true;
  save(untabled, 300, 2, &ok);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(steps, 0);

  Levels<HalfRgb> none;
  std::string error;
  s.blendMode = blendAverageMode;
  EXPECT_FALSE(renderImage(s, none, PreviewGeometry{size, size, {0, 0}, {300, 300}}, error));
  EXPECT_FALSE(error.empty());
  const vigra::Diff2D empty(64, 0);  // no rows: nothing to render, nothing wrong
  error.clear();
  EXPECT_TRUE(renderImage(s, none, PreviewGeometry{empty, empty, {0, 0}, {300, 300}}, error));
  EXPECT_TRUE(error.empty());
}

TEST_F(PassFixture, HandheldSaveReadsTheImagesUnshifted) {
  makeSources(vigra::Diff2D(90, 60));
  RenderSettings s = test::chainSettings(sources, identityOperator, scene);
  const Levels<HalfRgb> plain = save(s, 40, 2);
  for (AlignmentSource& a : s.tripod) a.shiftX = 7;
  const Levels<HalfRgb> shifted = save(s, 40, 2);
  s.tripodShown = false;
  const Levels<HalfRgb> handheld = save(s, 40, 2);
  EXPECT_FALSE(test::sameBits(shifted[0], plain[0]));
  EXPECT_TRUE(test::sameBits(handheld[0], plain[0]));
}

TEST_F(PassFixture, HiddenRowsKeepTheirPairing) {
  makeSources(vigra::Diff2D(50, 40));
  RenderSettings all = test::chainSettings(sources, identityOperator, scene);
  all.average.rows[1].included = false;
  const Levels<HalfRgb> expected = save(all, 300, 2);
  RenderSettings hidden = test::chainSettings(sources, identityOperator, scene);
  hidden.shownRows = {0, 2};  // row 1's widget is hidden: it has no image pyramid
  EXPECT_TRUE(test::sameBits(save(hidden, 300, 2)[0], expected[0]));
}

// A navigator pipeline over the whole image (or the given window of it), one level per
// pyramid.
struct NavigatorPipeline {
  NavigatorPipeline(vigra::Diff2D size, std::size_t images, vigra::Diff2D origin = {0, 0},
                    vigra::Diff2D window = {0, 0}) {
    g = PreviewGeometry{size, size, origin, window.x > 0 ? window : size};
    p.images.resize(images);
    for (auto& image : p.images) buildPreviewPyramid(image, 1, g, false);
    buildPreviewPyramid(p.hdr, 1, g, false);
    buildPreviewPyramid(p.mask, 1, g, false);
    buildPreviewPyramid(p.luminance, 1, g, false);
    buildPreviewPyramid(p.toneMapped, 1, g, false);
    buildPreviewPyramid(p.output, 1, g, false);
  }
  void render(PreviewStageFlags flags, const RenderSettings& s, int threads) {
    setWorkerThreadCount(threads);
    renderPreviewTiles(g, p, flags, s);
  }
  PreviewGeometry g;
  PipelinePyramids p;
};

// Every failure a kernel would meet inside a team is found before the team starts: with eight
// workers the caller gets the kernel's message, no tile renders and the program goes on.
TEST_F(PassFixture, BadInputsReachTheCallerBeforeAnyTile) {
  makeSources(vigra::Diff2D(48, 32), 2);
  const RenderSettings good = test::chainSettings(sources, receptorOperator, scene);
  struct Case {
    const char* what;
    std::function<void(RenderSettings&)> breakSettings;
    int imageMode = 1;  // of the preview pipeline's image pyramids
    int hdrMode = 1;
    int luminanceMode = 1;
    std::size_t images = 2;
    const char* message;
    const char* saveMessage = nullptr;  // where the save's own check says it first
  };
  const Case cases[] = {
      {"no mapping tables", [](RenderSettings& s) { s.mapping.tables = {}; }, 1, 1, 1, 2,
       "no mapping curve or tone table", "cannot be rendered for saving yet"},
      {"a row without full-resolution pyramid", [](RenderSettings& s) { s.tripod.clear(); }, 1,
       1, 1, 2, "has no full-resolution pyramid"},
      {"a row without weight table",
       [](RenderSettings& s) { s.average.rows[1].weights.reset(); }, 1, 1, 1, 2,
       "a row has no weight table"},
      // The sources hold their full size only.
      {"image levels the sources lack", [](RenderSettings&) {}, 2, 1, 1, 2,
       "no source level of the level's size"},
      {"luminance levels the merge lacks", [](RenderSettings&) {}, 1, 1, 2, 2,
       "no HDR level of the luminance level's size"},
      {"an empty set", [](RenderSettings&) {}, 1, 1, 1, 0, "has no image pyramid"},
  };
  setWorkerThreadCount(8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RenderSettings s = good;
    c.breakSettings(s);
    s.imagePyramidMode = c.imageMode;
    s.hdrPyramidMode = c.hdrMode;
    s.luminancePyramidMode = c.luminanceMode;
    steps = 0;
    s.progressStep = [this] { ++steps; };

    const PreviewGeometry g{size, size, {0, 0}, size};
    PipelinePyramids p;
    p.images.resize(c.images);
    for (auto& image : p.images) buildPreviewPyramid(image, c.imageMode, g, false);
    buildPreviewPyramid(p.hdr, c.hdrMode, g, false);
    buildPreviewPyramid(p.mask, c.hdrMode, g, false);
    buildPreviewPyramid(p.luminance, c.luminanceMode, g, false);
    buildPreviewPyramid(p.toneMapped, 1, g, false);
    buildPreviewPyramid(p.output, 1, g, false);
    try {
      renderPreviewTiles(g, p, {true, true, true, true}, s);
      ADD_FAILURE() << "the tile pass raised nothing";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(steps, 0);

    // The save builds its own pyramids by the modes; an empty set is a save of no rows.
    if (c.images == 0) continue;
    Levels<HalfRgb> out(1);
    configurePreviewPyramid(out, size, size, vigra::Diff2D(0, 0), size, false);
    // The save answers with its message alone: it throws nothing for what it was handed.
    std::string error;
    bool done = true;
    EXPECT_NO_THROW(done = renderImage(s, out, PreviewGeometry{size, size, {0, 0}, {16, 16}},
                                       error));
    EXPECT_FALSE(done);
    EXPECT_NE(error.find(c.saveMessage ? c.saveMessage : c.message), std::string::npos) << error;
    EXPECT_EQ(steps, 0);
  }
}

TEST_F(PassFixture, PreviewTilesRunOnlyTheFlaggedStages) {
  makeSources(vigra::Diff2D(300, 200));
  RenderSettings s = test::chainSettings(sources, receptorOperator, scene);
  s.tileWidth = s.tileHeight = 128;
  NavigatorPipeline nav(size, sources.size());

  nav.render({false, false, false, true}, s, 2);  // post-processing alone, on a zero HDR
  EXPECT_EQ(test::at(nav.p.luminance[0], 10, 10), 0.0f);
  EXPECT_NE(test::at(nav.p.output[0], 10, 10)[0], 0.0f);

  nav.render({true, true, false, false}, s, 2);
  EXPECT_EQ(test::at(nav.p.luminance[0], 10, 10), 0.0f);
  nav.render({false, false, true, false}, s, 2);  // luminance and tone mapping only
  EXPECT_NE(test::at(nav.p.luminance[0], 10, 10), 0.0f);
  nav.render({false, false, false, true}, s, 2);
  const PyramidPreviewImage<FloatRgb> staged = nav.p.output[0];

  NavigatorPipeline other(size, sources.size());
  s.tileWidth = 37;
  s.tileHeight = 300;
  other.render({true, true, true, true}, s, 8);
  EXPECT_TRUE(test::sameBits(other.p.output[0], staged));
}

TEST_F(PassFixture, RegionPassOnViews) {
  makeSources(vigra::Diff2D(64, 48));
  RenderSettings s = test::chainSettings(sources, identityOperator, scene);
  NavigatorPipeline nav(size, sources.size());
  nav.render({true, true, true, true}, s, 2);

  NavigatorPipeline region(size, sources.size());
  // Luminance of the whole pipeline first, as the Navigator does; then one region.
  region.render({true, true, true, false}, s, 2);
  PipelineViews v;
  for (auto& image : region.p.images) v.images.push_back(makePyramidViews(image));
  v.hdr = makePyramidViews(region.p.hdr);
  v.mask = makePyramidViews(region.p.mask);
  v.luminance = makePyramidViews(region.p.luminance);
  v.toneMapped = makePyramidViews(region.p.toneMapped);
  v.output = makePyramidViews(region.p.output);
  steps = 0;
  s.progressStep = [this] { ++steps; };
  renderPreviewRegion(s, v, {true, true, true, true}, PreviewGeometry{size, size, {8, 4}, {20, 16}});
  EXPECT_EQ(steps, 1);
  for (int y = 4; y < 20; ++y)
    for (int x = 8; x < 28; ++x)
      ASSERT_EQ(test::at(region.p.output[0], x, y), test::at(nav.p.output[0], x, y)) << x << "," << y;
  EXPECT_EQ(test::at(region.p.output[0], 40, 40), FloatRgb(0, 0, 0));  // outside the region
}

// Tile views share the pipeline's buffers, and a tile's borders lie in its neighbours'
// windows: each position must be written by exactly one tile. A window inside the image
// gives the pipeline borders on every side; a tiling must leave every buffer exactly as
// one tile over the whole window does (a gap would keep its zeros).
TEST_F(PassFixture, TilesOfAWindowLeaveEveryStageAsOneTileDoes) {
  makeSources(vigra::Diff2D(300, 200));
  RenderSettings s = test::chainSettings(sources, receptorOperator, scene);
  const vigra::Diff2D origin(20, 12), window(230, 150);
  NavigatorPipeline whole(size, sources.size(), origin, window);
  s.tileWidth = window.x;
  s.tileHeight = window.y;
  whole.render({true, true, true, true}, s, 1);

  NavigatorPipeline tiled(size, sources.size(), origin, window);
  s.tileWidth = 37;
  s.tileHeight = 41;
  tiled.render({true, true, true, true}, s, 8);
  for (std::size_t k = 0; k < sources.size(); ++k)
    EXPECT_TRUE(test::sameBits(tiled.p.images[k][0], whole.p.images[k][0])) << k;
  EXPECT_TRUE(test::sameBits(tiled.p.hdr[0], whole.p.hdr[0]));
  EXPECT_TRUE(test::sameBits(tiled.p.luminance[0], whole.p.luminance[0]));
  EXPECT_TRUE(test::sameBits(tiled.p.toneMapped[0], whole.p.toneMapped[0]));
  EXPECT_TRUE(test::sameBits(tiled.p.output[0], whole.p.output[0]));
}

// The Navigator's Compressor pass over a 360-degree panorama with zenith and nadir: one
// region over the whole luminance pyramid that measures the poles. Repeated, measuring into
// a new table or reading the stored one with measuring off, it gives the same bits; other
// stored values change it.
TEST_F(PassFixture, PanoramaCompressorRegionRepeatsBitForBit) {
  size = vigra::Diff2D(96, 40);
  scene.pano360 = scene.zenith = scene.nadir = true;
  RenderSettings s = test::chainSettings(sources, compressorOperator, scene);
  s.mapping.compressor.factors.assign(8, 1.5);
  const PreviewGeometry g{size, size, vigra::Diff2D(0, 0), size};
  const auto render = [&](std::shared_ptr<PoleTable> poles, bool measure) {
    Levels<float> luminance, toneMapped;
    buildScenePyramid(luminance, pyramidFromFullSize, g, scene);
    buildScenePyramid(toneMapped, pyramidOneLevel, g, scene);
    for (auto& level : luminance)
      test::fillLevel(level, [&](int x, int y) {
        return std::sin(0.2f * float(x * size.x / level.levelSize.x)) * 4.0f -
               0.05f * float(y * size.y / level.levelSize.y);
      });
    s.mapping.compressor.poles = std::move(poles);
    s.mapping.compressor.measurePoles = measure;
    PipelineViews views;
    views.luminance = makePyramidViews(luminance);
    views.toneMapped = makePyramidViews(toneMapped);
    renderPreviewRegion(s, views, {false, false, true, false}, g);
    return toneMapped;
  };
  const auto fresh = [] {
    auto table = std::make_shared<PoleTable>();
    table->reset(8);
    return table;
  };
  const std::shared_ptr<PoleTable> measured = fresh();
  const Levels<float> first = render(measured, true);
  EXPECT_NE(measured->value(PoleTable::zenith, 2, 5), 0.0);
  EXPECT_NE(measured->value(PoleTable::nadir, 1, 19), 0.0);
  EXPECT_TRUE(test::sameBits(render(fresh(), true)[0], first[0])) << "measured again";
  EXPECT_TRUE(test::sameBits(render(measured, false)[0], first[0])) << "stored values";
  // The stored values are what the pass reads: other ones give another picture.
  const std::shared_ptr<PoleTable> other = fresh();
  other->storeFirst(PoleTable::zenith, 2, 5, measured->value(PoleTable::zenith, 2, 5) + 1.0);
  EXPECT_FALSE(test::sameBits(render(other, false)[0], first[0])) << "other stored values";
  EXPECT_NE(test::at(first[0], 5, 5), test::at(first[0], 70, 30));
}

}  // namespace
}  // namespace orx
