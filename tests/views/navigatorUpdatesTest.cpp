// The Navigator's view updates with a recording renderer: which stages each change renders
// on which set, with which progress total; the strips and tiles of a navigator pass; the
// merged range of Creative blending; the pyramid-mode cascade; and the changes that reach
// the Navigator while a task renders.
#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "tests/toolkit/DisplayFixture.h"
#include "tests/views/navigatorFixture.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/backgroundTask.h"
#include "views/OrxImageNavigator.h"
#include "views/Preview.h"
#include "views/OrxWhiteBalanceTool.h"
#include "views/OrxXYReader.h"

using namespace navtest;

namespace {

// 300 x 200 stays at its size: the strips and two bands of three tiles.
constexpr int width = 300, height = 200;
constexpr int n = 2 + 2 * 3;  // regions of one navigator pass
constexpr int p = 2 * 3;      // tiles of one preview pass over the whole image

class Updates : public NavigatorTest {};

// Runs `action` on the GUI thread while the first pass of the next task renders, and holds
// the pass until it has run.
void duringFirstPass(std::function<void(const Pass&)>& onPass, std::function<void()> action) {
  auto fired = std::make_shared<std::atomic<bool>>(false);
  auto done = std::make_shared<std::atomic<bool>>(false);
  onPass = [fired, done, action](const Pass&) {
    if (fired->exchange(true)) return;
    struct Call {
      std::function<void()> action;
      std::shared_ptr<std::atomic<bool>> done;
    };
    Fl::awake(
        [](void* data) {
          std::unique_ptr<Call> call(static_cast<Call*>(data));
          call->action();
          *call->done = true;
        },
        new Call{action, done});
    ASSERT_TRUE(xvfb::waitOnWorker([done] { return done->load(); }));
  };
}

}  // namespace

TEST_F(Updates, EachChangeRendersTheStagesItAffects) {
  const struct {
    const char* change;
    bool previewShown;
    std::vector<std::string> navigator;
    std::vector<std::string> preview;
    double total;
  } cases[] = {
      {"exposure", false, {"0100", "0010", "0001"}, {}, 3 * n},
      {"exposure", true, {"0100", "0010", "0001"}, {"0111"}, 3 * n + p},
      {"anchor", false, {"0100", "0010", "0001"}, {}, 3 * n},
      {"post-processing", true, {"0001"}, {"0001"}, n + p},
      {"alignment", true, {"1000", "0100", "0010", "0001"}, {"1111"}, 4 * n + p},
      {"tone mapping", true, {"0010", "0001"}, {"0011"}, 2 * n + p},
      {"white balance", false, {"0010", "0001"}, {}, 2 * n},
  };
  OrxWhiteBalanceTool tool(0, 0, 150, 160);
  window->connectWhiteBalanceTool(&tool);
  loadImages(width, height);
  ASSERT_EQ(window->session.navigatorTileCount(), n);
  const std::map<std::string, std::function<void()>> changes_ = {
      {"exposure", [&] { exposer.changed.emit(); }},
      {"anchor", [&] { exposer.anchorChanged.emit(); }},
      {"post-processing", [&] { compressor.postProcessing.emit(); }},
      {"alignment", [&] { aligner.alignmentChanged.emit(); }},
      {"tone mapping", [&] { compressor.changed.emit(); }},
      {"white balance", [&] { tool.signal_changed.emit(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.change) + (c.previewShown ? ", preview shown" : ""));
    if (c.previewShown)
      showPreviewSet();
    else
      window->preview->hide();
    takePasses();
    changes = 0;
    changes_.at(c.change)();
    const std::vector<Pass> passes = takePasses();
    EXPECT_EQ(navigatorStages(passes), c.navigator);
    EXPECT_EQ(navigatorRegions(passes), int(c.navigator.size()) * n);
    EXPECT_EQ(tileStages(passes), c.preview);
    EXPECT_EQ(progressTotal(), c.total);
    EXPECT_EQ(changes, 1);
  }
}

// Every row of the window is rendered once, in full width: the strips never reach above
// the window nor overlap, also when it is lower than two strips.
TEST_F(Updates, StripsAndTilesCoverEachRowOnce) {
  for (int h : {1, 10, 16, 20, 31, 32, 33, 40, 200}) {
    SCOPED_TRACE(::testing::Message() << "height " << h);
    loadImages(50, h);
    takePasses();
    aligner.alignmentChanged.emit();
    std::vector<int> rows(std::size_t(h), 0);
    int regions = 0;
    for (const Pass& pass : takePasses()) {
      if (pass.tiles || !pass.flags.alignmentView) continue;
      ++regions;
      EXPECT_EQ(pass.region.window.x, 50);
      EXPECT_EQ(pass.region.origin.x, 0);
      ASSERT_GE(pass.region.origin.y, 0);
      ASSERT_LE(pass.region.origin.y + pass.region.window.y, h);
      for (int y = 0; y < pass.region.window.y; ++y) ++rows[std::size_t(pass.region.origin.y + y)];
    }
    for (int y = 0; y < h; ++y) EXPECT_EQ(rows[std::size_t(y)], 1) << "row " << y;
    EXPECT_EQ(regions, window->session.navigatorTileCount());
  }
}

// Creative blending takes the merged range from the darkest and brightest pixels probed at
// full resolution; an empty range keeps the published low end and tops out. The operator
// panels hear of the range only when it changed.
TEST_F(Updates, CreativeRangeComesFromTheProbedPixelsAndReachesThePanelsOnChange) {
  exposer.mode = orx::blendCreativeMode;
  exposer.published.darkest = vigra::Diff2D(5, 6);
  exposer.published.brightest = vigra::Diff2D(70, 80);
  orx::FloatRgb dark, bright;
  probeValue = [&](vigra::Diff2D at) {
    if (at == exposer.published.darkest) return dark;
    return at == exposer.published.brightest ? bright : orx::FloatRgb();
  };
  const struct {
    orx::FloatRgb dark, bright;
    float low, high;
    bool told;
  } cases[] = {
      {{-3, -2, -1}, {4, 6, 5}, -3, 6, true},
      {{-3, -2, -1}, {4, 6, 5}, -3, 6, false},  // the same range again
      {{2, 3, 4}, {1, 1, 1}, -10, 15.99609375f, true},  // empty: the published low end
      {{0, 0, 0}, {0, 0, 0}, -10, 15.99609375f, false},
      {{-1, -1, -1}, {2, 2, 2}, -1, 2, true},
  };
  loadImages(width, height);
  const orx::SceneState& state = window->scene;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.low << " .. " << c.high);
    dark = c.dark;
    bright = c.bright;
    compressor.inputRanges.clear();
    exposer.changed.emit();
    EXPECT_EQ(state.evLow2, c.low);
    EXPECT_EQ(state.evHigh2, c.high);
    if (c.told) {
      ASSERT_EQ(compressor.inputRanges.size(), 1u);
      EXPECT_EQ(compressor.inputRanges[0], std::make_pair(double(c.low), double(c.high)));
    } else {
      EXPECT_TRUE(compressor.inputRanges.empty());
    }
  }
}

// A slot reached while a task runs starts no task of its own, but its statements before
// and after the runner still run.
TEST_F(Updates, ASlotDuringATaskStartsNoSecondTaskAndStillMarksTheChange) {
  loadImages(width, height);
  duringFirstPass(onPass, [this] { window->onExposureChanged(); });
  takePasses();
  changes = 0;
  compressor.postProcessing.emit();
  EXPECT_EQ(navigatorStages(takePasses()), std::vector<std::string>{"0001"});
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(taskState.load(), taskIdle);
}

// The Preview's read-out reads the preview set's output on the GUI thread: the passes over
// that set, of a settings update and of a preview update, hold its lock, and no other pass
// does.
TEST_F(Updates, OnlyPassesOverThePreviewSetHoldTheOutputLock) {
  loadImages(width, height);
  showPreviewSet();
  std::mutex seenLock;
  std::vector<std::pair<bool, bool>> seen;  // over the preview set, lock held
  onPass = [&](const Pass& pass) {
    // One question at a time (the asking takes the lock a moment), from another thread: the
    // pass's own thread may be the one that holds it.
    std::lock_guard<std::mutex> hold(seenLock);
    bool held = false;
    std::thread ask([&held] {
      held = !orx::previewOutputLock.try_lock();
      if (!held) orx::previewOutputLock.unlock();
    });
    ask.join();
    seen.push_back({pass.tiles && pass.previewSet, held});
  };
  aligner.alignmentChanged.emit();
  window->session.forgetRenderedPreview();
  window->updatePreview();
  int previewPasses = 0;
  for (const auto& [previewSet, held] : seen) {
    EXPECT_EQ(held, previewSet);
    previewPasses += previewSet;
  }
  EXPECT_EQ(previewPasses, 2);
}

// Each mode change rebuilds what its stage needs and ends in one update: alignment when the
// image mode changed, else exposure when the HDR mode changed, else tone mapping.
TEST_F(Updates, ModeCascadeEndsInOneUpdateOfTheMostUpstreamChange) {
  loadImages(width, height);
  EXPECT_EQ(aligner.levels, 1);
  EXPECT_EQ(exposer.levels, 1);
  EXPECT_EQ(compressor.mode, 1);
  const auto selectOperator = [&](orx::ToneMappingOperator op) {
    compressor.toneOperator = op;
    compressor.selected.emit();
  };
  const auto selectBlending = [&](int mode) {
    exposer.mode = mode;
    exposer.modeChanged.emit();
  };
  const struct {
    const char* what;
    std::function<void()> action;
    int images, hdr, luminance;
    const char* update;
  } steps[] = {
      {"Compressor", [&] { selectOperator(orx::compressorOperator); }, 3, 3, 3, "1000"},
      {"Simplex", [&] { selectOperator(orx::simplexOperator); }, 1, 1, 1, "1000"},
      {"Receptor", [&] { selectOperator(orx::receptorOperator); }, 1, 1, 1, "0010"},
      {"Creative", [&] { selectBlending(orx::blendCreativeMode); }, 2, 2, 1, "1000"},
      {"Average", [&] { selectBlending(orx::blendAverageMode); }, 1, 1, 1, "1000"},
      {"Compressor again", [&] { selectOperator(orx::compressorOperator); }, 3, 3, 3, "1000"},
      {"Separation", [&] { selectBlending(orx::blendSeparationMode); }, 3, 3, 3, "0100"},
  };
  const auto levelsOf = [](int mode, vigra::Diff2D size) {
    return mode == 1 ? 1u : std::size_t(1 + orx::pyramidLevelCount(size));
  };
  const vigra::Diff2D size(width, height);
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    takePasses();
    changes = 0;
    s.action();
    EXPECT_EQ(changes, 1);
    const std::vector<std::string> stages = navigatorStages(takePasses());
    ASSERT_FALSE(stages.empty());
    EXPECT_EQ(stages.front(), s.update);
    EXPECT_EQ(aligner.levels, s.images);
    EXPECT_EQ(exposer.levels, s.hdr);
    EXPECT_EQ(compressor.mode, s.luminance);
    for (const orx::PipelinePyramids* set :
         {&window->session.navigatorSet(), &window->session.previewSet()}) {
      for (const auto& pyramid : set->images) EXPECT_EQ(pyramid.size(), levelsOf(s.images, size));
      EXPECT_EQ(set->mask.size(), set->hdr.size());
      EXPECT_EQ(set->toneMapped.size(), 1u);
      EXPECT_EQ(set->output.size(), 1u);
    }
    EXPECT_EQ(window->session.navigatorSet().hdr.size(), levelsOf(s.hdr, size));
    EXPECT_EQ(window->session.navigatorSet().luminance.size(), levelsOf(s.luminance, size));
    EXPECT_EQ(compressor.levelCount, int(window->session.navigatorSet().hdr.size()));
  }
}

TEST_F(Updates, RebuildingTheViewsEndsInOneAlignmentUpdate) {
  loadImages(width, height);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(navigatorStages(takePasses()),
            (std::vector<std::string>{"1000", "0100", "0010", "0001"}));
  EXPECT_EQ(window->imagesLoaded, 1);
  EXPECT_EQ(window->navigator->level, &window->session.navigatorSet().output[0]);
  // Once more with modes already built: every pyramid is still built anew.
  compressor.toneOperator = orx::compressorOperator;
  compressor.selected.emit();
  takePasses();
  changes = 0;
  window->rebuildViews();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(navigatorStages(takePasses()).front(), "1000");
  EXPECT_EQ(compressor.mode, 3);
}

// A tab change reached while a task renders the pyramids it would rebuild is carried out,
// with its update, when the task has ended; the running task keeps its levels.
TEST_F(Updates, AModeChangeDuringATaskWaitsForItsEnd) {
  loadImages(width, height);
  std::vector<std::size_t> luminanceLevels;
  std::mutex levelsLock;
  auto record = [&](const Pass&) {
    std::lock_guard<std::mutex> hold(levelsLock);
    luminanceLevels.push_back(window->session.navigatorSet().luminance.size());
  };
  std::function<void(const Pass&)> first;
  duringFirstPass(first, [this] {
    compressor.toneOperator = orx::compressorOperator;
    window->onCompressorLevelsChanged();
    EXPECT_EQ(compressor.mode, 1);
  });
  onPass = [&](const Pass& pass) {
    first(pass);
    record(pass);
  };
  takePasses();
  changes = 0;
  compressor.postProcessing.emit();
  EXPECT_EQ(compressor.mode, 3);
  EXPECT_EQ(aligner.levels, 3);
  EXPECT_EQ(changes, 2);
  const std::vector<std::string> stages = navigatorStages(takePasses());
  EXPECT_EQ(stages, (std::vector<std::string>{"0001", "1000", "0100", "0010", "0001"}));
  ASSERT_GE(luminanceLevels.size(), std::size_t(n));
  for (int i = 0; i < n; ++i) EXPECT_EQ(luminanceLevels[std::size_t(i)], 1u);
  EXPECT_GT(luminanceLevels.back(), 1u);
}

// With the Compressor the tone stage solves each set as one region: strips and tiles of
// their own would meet at seams, and the Navigator's two strips would race for the pole
// values they measure. Only the Navigator's region measures a panorama's poles.
TEST_F(Updates, TheCompressorSolvesEachSetAsOneRegionAndOnlyTheNavigatorMeasures) {
  loadImages(width, height);
  window->panorama.setPanorama360(true);
  window->panorama.setZenith(true);
  window->panorama.setNadir(true);
  compressor.toneOperator = orx::compressorOperator;
  compressor.selected.emit();
  showPreviewSet();
  takePasses();
  compressor.bandStatistics.clear();
  compressor.changed.emit();
  std::vector<Pass> solves;
  int measuring = 0;
  for (const Pass& pass : takePasses()) {
    measuring += pass.measuresPoles;
    if (!pass.flags.toneMapping) continue;
    if (pass.tiles)  // the Preview's tiles give the luminance only
      EXPECT_EQ(pass.toneOperator, orx::identityOperator);
    else
      solves.push_back(pass);
  }
  ASSERT_EQ(solves.size(), 2u);  // the Navigator's, then the Preview's
  for (const Pass& solve : solves) {
    EXPECT_EQ(solve.toneOperator, orx::compressorOperator);
    EXPECT_EQ(text(solve.flags), "0010");
    EXPECT_EQ(solve.region.origin, vigra::Diff2D(0, 0));
    EXPECT_EQ(solve.region.window, vigra::Diff2D(width, height));
  }
  EXPECT_TRUE(solves[0].measuresPoles);
  EXPECT_EQ(measuring, 1);
  EXPECT_EQ(compressor.bandStatistics, (std::vector<bool>{true, false}));
}

// A resized navigator renders its set again from the alignment view, with the picker laid
// over the new draw rectangle, and marks nothing changed.
TEST_F(Updates, ANavigatorResizeRendersTheNavigatorSetAgain) {
  OrxWhiteBalanceTool tool(0, 0, 150, 160);
  window->connectWhiteBalanceTool(&tool);
  loadImages(width, height);
  window->resize(window->x(), window->y(), 900, 620);
  takePasses();
  changes = 0;
  window->onNavigatorResized();
  EXPECT_EQ(navigatorStages(takePasses()),
            (std::vector<std::string>{"1000", "0100", "0010", "0001"}));
  EXPECT_EQ(progressTotal(), 4 * n);
  EXPECT_EQ(changes, 0);
  const OrxImageNavigator* canvas = window->navigator;
  EXPECT_EQ(tool.picker->w(), canvas->drawWidth);
  EXPECT_EQ(tool.picker->h(), canvas->drawHeight);
  EXPECT_EQ(tool.picker->x(), canvas->drawX);
  EXPECT_EQ(tool.picker->y(), canvas->drawY);
}

// A picker click while a task renders is sampled once the task has ended, and its change
// re-renders tone mapping.
TEST_F(Updates, APickerClickDuringATaskIsSampledAfterItAndReRenders) {
  OrxWhiteBalanceTool tool(0, 0, 150, 160);
  window->connectWhiteBalanceTool(&tool);
  loadImages(width, height);
  tool.picker->activate();
  duringFirstPass(onPass, [&] {
    Fl::e_x = tool.picker->x() + 2;
    Fl::e_y = tool.picker->y() + 2;
    tool.sample(tool.picker);
    EXPECT_EQ(tool.whiteBalanceChoice->value(), 0);  // not yet
  });
  takePasses();
  changes = 0;
  compressor.postProcessing.emit();
  EXPECT_EQ(tool.whiteBalanceChoice->value(), 1);  // "Custom"
  EXPECT_EQ(navigatorStages(takePasses()), (std::vector<std::string>{"0001", "0010", "0001"}));
  EXPECT_EQ(changes, 2);
}
