// The render session: the nested pyramid modes, bad inputs reaching the caller of every
// render entry point with eight workers, and what a navigator chain measures.
#include "engine/render/RenderSession.h"
#include "engine/render/alignmentView.h"
#include "tests/engine/engineFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace orx {
namespace {

using test::Levels;

TEST(PyramidModes, StayNestedAndStopAtTheFirstStageThatStays) {
  const PyramidModes built{1, 1, 1};
  const PyramidModes unbuilt{0, 0, 0};
  const PyramidModes bounds{1, 1, 1};
  const struct {
    const char* what;
    PyramidModes current, lowerBounds;
    ModeStage stage;
    int mode;
    PyramidModes modes;
    bool luminance, hdr, image;
  } cases[] = {
      {"first build cascades to every stage", unbuilt, bounds, ModeStage::luminance, 1,
       {1, 1, 1}, true, true, true},
      {"the same mode changes nothing", built, bounds, ModeStage::luminance, 1, {1, 1, 1},
       false, false, false},
      // Luminance 3 lifts HDR and images to 3 as well.
      {"a finer luminance lifts the stages upstream", built, bounds, ModeStage::luminance, 3,
       {3, 3, 3}, true, true, true},
      // The request is below the bound: luminance becomes 3; HDR stays 3, so images stay.
      {"the bound wins over the request", {3, 3, 3}, {1, 1, 3}, ModeStage::luminance, 1,
       {3, 3, 3}, false, false, false},
      // Luminance drops to 1; HDR's bound (2) stops the cascade there at its old mode.
      {"an unchanged HDR stops the cascade", {3, 2, 3}, {1, 2, 1}, ModeStage::luminance, 1,
       {3, 2, 1}, true, false, false},
      // HDR 1 -> 2 (its bound), images at 3 stay: max(2, 1) = 2 differs, so images follow.
      {"HDR request passes its mode to the images", {3, 1, 1}, {1, 2, 1}, ModeStage::hdr, 1,
       {2, 2, 1}, false, true, true},
      {"HDR request leaves luminance alone", {1, 1, 1}, bounds, ModeStage::hdr, 2, {2, 2, 1},
       false, true, true},
      // Images' bound 3 keeps them at 3 although HDR drops to 1.
      {"the images' bound keeps them", {3, 3, 1}, {3, 1, 1}, ModeStage::hdr, 1, {3, 1, 1},
       false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PyramidModeChange change = cascadePyramidModes(c.current, c.lowerBounds, c.stage, c.mode);
    EXPECT_EQ(change.modes.image, c.modes.image);
    EXPECT_EQ(change.modes.hdr, c.modes.hdr);
    EXPECT_EQ(change.modes.luminance, c.modes.luminance);
    EXPECT_EQ(change.luminance, c.luminance);
    EXPECT_EQ(change.hdr, c.hdr);
    EXPECT_EQ(change.image, c.image);
  }
}

struct SessionFixture : ::testing::Test {
  SessionFixture() {
    scene.evHigh2 = 6.0f;
    scene.evLow2 = -10.0f;
    for (unsigned k = 0; k < 2; ++k) sources.push_back(test::randomSource(size, 7 + k));
    session.setTiling(8, 16, 16);
  }
  ~SessionFixture() override { setWorkerThreadCount(0); }

  const PreviewGeometry whole() const { return {size, size, {0, 0}, size}; }

  const vigra::Diff2D size{48, 32};
  SceneState scene;
  std::vector<Levels<HalfRgb>> sources;
  RenderSession session;
};

// Every entry point checks before its teams start: the message reaches the caller and no
// worker terminates the program. Without mapping tables post-processing is left out.
TEST_F(SessionFixture, BadInputsReachTheCallerOfEveryEntryPoint) {
  const RenderSettings good = test::chainSettings(sources, receptorOperator, scene);
  struct Case {
    const char* what;
    std::function<void(RenderSettings&)> breakSettings;
    PyramidModes modes;
    int images;
    const char* message;  // null: renders without error
    bool beforeLuminance = true;  // met by the merged-pixel probe too, which stops at the merge
  };
  const Case cases[] = {
      {"no mapping tables", [](RenderSettings& s) { s.mapping.tables = {}; }, {1, 1, 1}, 2,
       nullptr},
      {"a row without full-resolution pyramid", [](RenderSettings& s) { s.tripod.clear(); },
       {1, 1, 1}, 2, "has no full-resolution pyramid"},
      {"a row without weight table",
       [](RenderSettings& s) { s.average.rows[1].weights.reset(); }, {1, 1, 1}, 2,
       "a row has no weight table"},
      // The sources hold their full size only.
      {"image levels the sources lack", [](RenderSettings&) {}, {2, 1, 1}, 2,
       "no source level of the level's size"},
      {"luminance levels the merge lacks", [](RenderSettings&) {}, {1, 1, 2}, 2,
       "no HDR level of the luminance level's size", false},
      {"an empty set", [](RenderSettings&) {}, {1, 1, 1}, 0, "has no image pyramid"},
  };
  const struct {
    const char* name;
    std::function<void(RenderSession&, RenderSettings&, const SetLayout&)> run;
    bool mergesOnly = false;
  } entryPoints[] = {
      {"renderNavigator",
       [](RenderSession& r, RenderSettings& s, const SetLayout& layout) {
         r.buildNavigatorSet(layout, s.scene);
         r.renderNavigator(s, NavigatorStage::alignment, {});
       }},
      {"renderPreview",
       [this](RenderSession& r, RenderSettings& s, const SetLayout& layout) {
         r.buildSet(r.previewSet(), whole(), layout, s.scene);
         r.renderPreview({true, true, true, true}, s);
       }},
      {"followPreview",
       [this](RenderSession& r, RenderSettings& s, const SetLayout& layout) {
         r.followPreview(whole(), true, r.planPreview(whole(), s, true), layout, s);
       }},
      {"probeMergedPixel",
       [](RenderSession& r, RenderSettings& s, const SetLayout& layout) {
         r.buildNavigatorSet(layout, s.scene);
         r.probeMergedPixel(s, {3, 4});
       },
       true},
  };
  setWorkerThreadCount(8);
  for (const Case& c : cases) {
    for (const auto& entry : entryPoints) {
      SCOPED_TRACE(std::string(c.what) + " into " + entry.name);
      RenderSettings s = good;
      c.breakSettings(s);
      s.imagePyramidMode = c.modes.image;
      s.hdrPyramidMode = c.modes.hdr;
      s.luminancePyramidMode = c.modes.luminance;
      const SetLayout layout{c.images, c.modes};
      RenderSession fresh;
      fresh.setTiling(8, 16, 16);
      fresh.placeNavigator(size);
      const char* message = entry.mergesOnly && !c.beforeLuminance ? nullptr : c.message;
      try {
        entry.run(fresh, s, layout);
        EXPECT_EQ(message, nullptr) << "nothing raised";
      } catch (const std::runtime_error& e) {
        ASSERT_NE(message, nullptr) << e.what();
        EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
      }
    }
  }
}

// The chain hands its measurements back instead of storing them: the merged range of the
// published scene, the merged statistics, the pole means of every luminance level.
TEST_F(SessionFixture, TheNavigatorChainReturnsWhatItMeasured) {
  RenderSettings s = test::chainSettings(sources, receptorOperator, scene);
  s.publishedRange = scene;
  s.publishedRange.evLow2 = -9.0f;
  s.publishedRange.evHigh2 = 5.0f;
  session.placeNavigator(size);
  session.buildNavigatorSet({2, {1, 1, 1}}, scene);
  ChainPanels panels;

  const NavigatorMeasurements m = session.renderNavigator(s, NavigatorStage::exposure, panels);
  std::vector<std::pair<double, double>> told;
  if (m.inputRange) told.push_back(*m.inputRange);
  ASSERT_TRUE(m.scene.has_value());
  EXPECT_EQ(m.scene->evLow2, -9.0f);
  EXPECT_EQ(m.scene->evHigh2, 5.0f);
  EXPECT_EQ(told, (std::vector<std::pair<double, double>>{{-9.0, 5.0}}));
  EXPECT_EQ(m.scene->topRowMeans.size(), session.navigatorSet().luminance.size());
  ASSERT_TRUE(m.merged.has_value());
  // Every pixel of the 48 x 32 navigator level lands in one cell of the green counts.
  double counted = 0;
  for (double n : m.merged->green.cells) counted += n;
  EXPECT_EQ(counted, 48.0 * 32.0);
  // The chain measured its own tables, which post-processing then applied.
  ASSERT_TRUE(m.mappingTables.has_value());
  EXPECT_TRUE(m.mappingTables->mappingCurveTable);

  // A post-processing chain measures nothing.
  EXPECT_FALSE(session.renderNavigator(s, NavigatorStage::postProcessing, panels).scene);
}

// The chain works on its own copy: what it measured reaches the caller's settings only
// through withMeasurements, so a re-run from the same snapshot starts from the same values.
TEST_F(SessionFixture, TheNavigatorChainLeavesItsSettingsAsGiven) {
  RenderSettings s = test::chainSettings(sources, receptorOperator, scene);
  s.publishedRange = scene;
  s.publishedRange.evLow2 = -9.0f;
  s.publishedRange.evHigh2 = 5.0f;
  const auto curveTable = s.mapping.tables.mappingCurveTable;
  const auto toneLut = s.mapping.toneLut;
  session.placeNavigator(size);
  session.buildNavigatorSet({2, {1, 1, 1}}, scene);

  const NavigatorMeasurements m = session.renderNavigator(s, NavigatorStage::alignment, {});
  EXPECT_EQ(s.scene.evLow2, scene.evLow2);
  EXPECT_EQ(s.scene.evHigh2, scene.evHigh2);
  EXPECT_TRUE(s.scene.topRowMeans.empty());
  EXPECT_TRUE(s.mapping.compressor.topRowMeans.empty());
  EXPECT_EQ(s.mapping.tables.mappingCurveTable, curveTable);
  EXPECT_EQ(s.mapping.toneLut, toneLut);

  const RenderSettings after = withMeasurements(s, m);
  EXPECT_EQ(after.scene.evLow2, -9.0f);
  EXPECT_EQ(after.scene.evHigh2, 5.0f);
  EXPECT_EQ(after.mapping.compressor.topRowMeans, m.scene->topRowMeans);
  ASSERT_TRUE(m.mappingTables.has_value());
  EXPECT_EQ(after.mapping.tables.mappingCurveTable, m.mappingTables->mappingCurveTable);
}

// The navigator set's strips and tiles give the same bits for any number of workers, through
// every stage of the chain, for a pixel-local operator and for the Compressor's one domain.
TEST_F(SessionFixture, TheNavigatorChainGivesTheSameBitsForAnyWorkerCount) {
  // The Compressor needs every stage's pyramid from the full size down.
  std::vector<Levels<HalfRgb>> pyramids;
  for (unsigned k = 0; k < 2; ++k) pyramids.push_back(test::randomPyramid(size, 7 + k));
  for (const int op : {receptorOperator, compressorOperator}) {
    SCOPED_TRACE(op);
    const int mode = op == compressorOperator ? pyramidFromFullSize : pyramidOneLevel;
    std::vector<Levels<FloatRgb>> outputs;
    for (const int workers : {1, 2, 8}) {
      setWorkerThreadCount(workers);
      RenderSettings s = test::chainSettings(pyramids, op, scene);
      s.publishedRange = scene;
      s.imagePyramidMode = s.hdrPyramidMode = s.luminancePyramidMode = mode;
      RenderSession r;
      r.setTiling(8, 16, 16);
      r.placeNavigator(size);
      r.buildNavigatorSet({2, {mode, mode, mode}}, scene);
      r.renderNavigator(s, NavigatorStage::alignment, {});
      outputs.push_back(r.navigatorSet().output);
    }
    for (std::size_t k = 1; k < outputs.size(); ++k)
      EXPECT_TRUE(test::sameBits(outputs[0][0], outputs[k][0])) << "run " << k;
  }
}

// With the Tripod panel shown, an image that the alignment view would copy unmoved is read
// where it lies: its pyramid in the navigator set stays unwritten, the picture is the one the
// copy gives, the later stages (the Handheld panel's too) keep reading the source, and a
// shifted image is copied and moved as before, until its shift is zero again.
TEST_F(SessionFixture, UnmovedImagesAreReadInPlaceOfTheirAlignmentCopies) {
  setWorkerThreadCount(4);
  RenderSettings s = test::chainSettings(sources, receptorOperator, scene);
  s.publishedRange = scene;
  const SetLayout layout{2, {1, 1, 1}};
  const auto unwritten = [](const PyramidPreviewImage<HalfRgb>& level) {
    for (int y = 0; y < level.height(); ++y)
      for (int x = 0; x < level.width(); ++x)
        for (int c = 0; c < 3; ++c)
          if (level(x, y)[c].bits() != 0) return false;
    return true;
  };
  // The picture of a set whose images the alignment view copied, rendered from the merge on.
  const auto copied = [&](const RenderSettings& settings) {
    RenderSession r;
    r.setTiling(8, 16, 16);
    r.placeNavigator(size);
    r.buildNavigatorSet(layout, scene);
    SourcePyramids<PyramidPreviewImage<HalfRgb>> images;
    for (int row : settings.shownRows)
      images.push_back({row, &r.navigatorSet().images[std::size_t(row)]});
    renderAlignmentView(settings.tripod, images, true);
    RenderSettings rest = settings;
    rest.tripodShown = false;
    r.renderNavigator(rest, NavigatorStage::exposure, {});
    return r.navigatorSet().output;
  };
  session.placeNavigator(size);
  session.buildNavigatorSet(layout, scene);

  session.renderNavigator(s, NavigatorStage::alignment, {});
  const std::vector<PyramidPreviewImage<FloatRgb>> inPlace = session.navigatorSet().output;
  for (const auto& pyramid : session.navigatorSet().images) EXPECT_TRUE(unwritten(pyramid[0]));
  const std::vector<PyramidPreviewImage<FloatRgb>> expected = copied(s);
  EXPECT_TRUE(test::sameBits(inPlace[0], expected[0]));

  RenderSettings handheld = s;
  handheld.tripodShown = false;
  session.renderNavigator(handheld, NavigatorStage::exposure, {});
  EXPECT_TRUE(test::sameBits(session.navigatorSet().output[0], expected[0]));

  RenderSettings shifted = s;
  shifted.tripod[1].shiftX = 3;
  shifted.tripod[1].shiftY = -2;
  session.renderNavigator(shifted, NavigatorStage::alignment, {});
  EXPECT_TRUE(unwritten(session.navigatorSet().images[0][0]));
  EXPECT_FALSE(unwritten(session.navigatorSet().images[1][0]));
  const std::vector<PyramidPreviewImage<FloatRgb>> moved = copied(shifted);
  EXPECT_TRUE(test::sameBits(session.navigatorSet().output[0], moved[0]));
  EXPECT_FALSE(test::sameBits(moved[0], expected[0]));

  session.renderNavigator(s, NavigatorStage::alignment, {});
  EXPECT_TRUE(test::sameBits(session.navigatorSet().output[0], expected[0]));
}

}  // namespace
}  // namespace orx
