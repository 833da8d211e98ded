// The preview set following the Preview: the regions each scroll, jump, zoom and resize
// renders, the progress units, the record of what the set holds (also when the Preview moves
// while an update runs), and a scrolled set equal to a full render pixel for pixel.
#include <gtest/gtest.h>

#include "views/navigatorUI.h"

#include <FL/Fl.H>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "pyramid/pyramidReduction.h"
#include "engine/render/renderPasses.h"
#include "tests/engine/engineFixture.h"
#include "tests/toolkit/DisplayFixture.h"
#include "tests/views/navigatorFixture.h"
#include "toolkit/Orx_Group.h"
#include "toolkit/Orx_Slider.h"
#include "toolkit/ProgressScope.h"
#include "views/OrxImageNavigator.h"
#include "views/OrxImageScroll.h"
#include "views/Preview.h"

namespace {

using vigra::Diff2D;

struct Region {
  Diff2D origin, size;
  bool operator==(const Region& o) const { return origin == o.origin && size == o.size; }
};

std::ostream& operator<<(std::ostream& out, const Region& r) {
  return out << "(" << r.origin.x << ", " << r.origin.y << ") " << r.size.x << " x " << r.size.y;
}

struct ProgressUnits : orx::ProgressReport {
  void start(int units) override { starts.push_back(units); }
  void step() override {}
  void finish() override {}
  std::vector<int> starts;
};

// The Navigator with one 4000 x 3000 image, the Preview shown at 100 % (reference size =
// image size, zoom 1, so a drag by n screen pixels moves the region by n), a render pass
// that records the windows it is given, and the progress runs.
class PreviewUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb::initToolkit();
    previousReport = orx::setProgressReport(&progress);
    window = std::make_unique<navigatorUI>(600, 420, "Navigator");
    window->attachModules(&aligner, &exposer, &compressor);
    aligner.levels = exposer.levels = compressor.mode = 1;
    exposer.width = 4000;
    exposer.height = 3000;
    exposer.rows.emplace_back();
    window->imagesLoaded = 1;
    window->computeNavigatorGeometry();
    window->updateDisplaySize();
    preview()->setImageSize(Diff2D(4000, 3000));
    for (Fl_Widget* w : {static_cast<Fl_Widget*>(window->navigatorGroup),
                         static_cast<Fl_Widget*>(preview()->scroll),
                         static_cast<Fl_Widget*>(preview()->thumbnail),
                         static_cast<Fl_Widget*>(preview()->zoomGroup)})
      w->activate();
    orx::RenderSession::Passes passes;
    passes.tiles = [this](const orx::PreviewGeometry& g, orx::PipelinePyramids&,
                          orx::PreviewStageFlags, const orx::RenderSettings&) {
      rendered.push_back({g.origin, g.window});
      if (duringPass) duringPass();
    };
    passes.region = [](const orx::RenderSettings&, orx::PipelineViews&,
                       orx::PreviewStageFlags, const orx::PreviewGeometry&) {};
    passes.check = nullptr;
    window->session.setPasses(passes);
    xvfb::showAndWait(window.get());
    window->navigator->viewX = 0.3;
    window->navigator->viewY = 0.3;
    window->showPreview();
  }
  void TearDown() override { orx::setProgressReport(previousReport); }

  Preview* preview() { return window->preview; }
  orx::PreviewGeometry shown() { return preview()->geometry(); }
  void clear() {
    rendered.clear();
    progress.starts.clear();
  }
  // A drag on the scroll canvas from its centre by (dx, dy) screen pixels.
  void dragBy(int dx, int dy) {
    xvfb::mousePush(window.get(), 300, 200);
    xvfb::mouseDrag(window.get(), 300 + dx, 200 + dy);
    xvfb::mouseRelease(window.get(), 300 + dx, 200 + dy);
  }
  // `action` runs on the GUI thread while the first coming pass renders, as a user's input
  // would; the pass waits for it.
  void duringFirstPass(std::function<void()> action) {
    guiAction = std::move(action);
    duringPass = [this] {
      duringPass = nullptr;
      Fl::awake(
          [](void* test) {
            auto* self = static_cast<PreviewUpdate*>(test);
            self->guiAction();
            self->guiActionDone = true;
          },
          this);
      xvfb::waitOnWorker([this] { return guiActionDone.load(); });
    };
  }
  // Only a full window render: one pass over the region shown, and its tiles as progress.
  void expectWholeWindow() {
    const orx::PreviewGeometry g = shown();
    EXPECT_EQ(rendered, (std::vector<Region>{{g.origin, g.window}}));
    const int tiles = ((g.window.x + 127) / 128) * ((g.window.y + 127) / 128);
    EXPECT_EQ(progress.starts, std::vector<int>{tiles});
    EXPECT_EQ(window->session.renderedPreviewGeometry(), g);
  }

  FakeAligner aligner;
  FakeExposer exposer;
  FakeCompressor compressor;
  ProgressUnits progress;
  orx::ProgressReport* previousReport = nullptr;
  std::unique_ptr<navigatorUI> window;
  std::vector<Region> rendered;
  std::function<void()> duringPass;
  std::function<void()> guiAction;
  std::atomic<bool> guiActionDone{false};
};

}  // namespace

TEST_F(PreviewUpdate, TheFirstUpdateRendersTheWholeWindow) {
  const orx::PreviewGeometry g = shown();
  EXPECT_EQ(g.referenceSize, Diff2D(4000, 3000));
  EXPECT_EQ(g.window, Diff2D(584, 384));  // the canvas less the two scrollbars
  EXPECT_GT(g.origin.x, 1000);
  expectWholeWindow();
}

// A drag moves the image against the pointer: dragging left by 50 scrolls right by 50.
TEST_F(PreviewUpdate, ScrollsRenderOnlyTheExposedStrips) {
  const int W = 584, H = 384;
  const struct {
    const char* name;
    int dragX, dragY;
    std::vector<Region> strips;  // origins relative to the old region's origin
    int tiles;
  } rows[] = {
      {"right 50", -50, 0, {{{W, 0}, {50, H}}}, 3},
      {"up 30", 0, 30, {{{0, -30}, {W, 30}}}, 5},
      {"right 20, up 15", -20, 15, {{{W, -15}, {20, H}}, {{20, -15}, {W - 20, 15}}}, 3 + 5},
      {"left 40, down 30", 40, -30, {{{-40, 30}, {40, H}}, {{0, H}, {W - 40, 30}}}, 3 + 5},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    clear();
    const Diff2D before = shown().origin;
    dragBy(r.dragX, r.dragY);
    ASSERT_EQ(shown().origin, before - Diff2D(r.dragX, r.dragY));
    std::vector<Region> expected = r.strips;
    for (Region& strip : expected) strip.origin += before;
    EXPECT_EQ(rendered, expected);
    EXPECT_EQ(progress.starts, std::vector<int>{r.tiles});
    EXPECT_EQ(window->session.renderedPreviewGeometry(), shown());
  }
}

TEST_F(PreviewUpdate, AJumpOrAZoomRendersTheWholeWindow) {
  // A click at the thumbnail's lower right corner moves the view there: no overlap.
  clear();
  OrxImageNavigator* thumbnail = preview()->thumbnail;
  const int x = thumbnail->drawX + thumbnail->drawWidth - 2;
  const int y = thumbnail->drawY + thumbnail->drawHeight - 2;
  xvfb::mousePush(window.get(), x, y);
  xvfb::mouseRelease(window.get(), x, y);
  ASSERT_GT(shown().origin.x, 3000);
  expectWholeWindow();

  // One wheel step out: 50 %, another reference size, the same origin or not.
  clear();
  Fl::e_x = 300;
  Fl::e_y = 200;
  Fl::e_dx = 0;
  Fl::e_dy = 1;
  Fl::e_number = FL_MOUSEWHEEL;
  preview()->scroll->handle(FL_MOUSEWHEEL);
  ASSERT_EQ(shown().referenceSize, Diff2D(2000, 1500));
  expectWholeWindow();
}

// The record follows the Preview also while nothing is shown, and a later switch to the
// preview renders everything anew.
TEST_F(PreviewUpdate, AHiddenPreviewIsRecordedButNotRendered) {
  window->showNavigator();
  clear();
  preview()->scroll->setViewX(0.1);
  window->updatePreview();
  EXPECT_TRUE(rendered.empty());
  EXPECT_EQ(window->session.renderedPreviewGeometry(), shown());
  clear();
  window->showPreview();
  expectWholeWindow();
}

// A resize renders the whole new window and records it, so the next scroll reuses it.
TEST_F(PreviewUpdate, AResizeIsRecordedForTheNextScroll) {
  clear();
  window->size(500, 380);
  ASSERT_EQ(shown().window, Diff2D(484, 344));
  expectWholeWindow();
  clear();
  const Diff2D before = shown().origin;
  dragBy(-50, 0);
  EXPECT_EQ(rendered, (std::vector<Region>{{before + Diff2D(484, 0), {50, 344}}}));
}

// A resize that arrives while another update renders waits for its end, then renders the
// new window.
TEST_F(PreviewUpdate, AResizeDuringAnotherUpdateFollowsIt) {
  clear();
  duringFirstPass([this] { window->size(500, 380); });
  compressor.updateMappingHistogram(compressor.toneOperator, {}, {});  // tables to apply
  compressor.postProcessing.emit();  // renders the navigator, then the preview
  ASSERT_TRUE(guiActionDone);
  ASSERT_EQ(shown().window, Diff2D(484, 344));
  ASSERT_TRUE(xvfb::waitFor([&] { return rendered.size() == 2; }));
  EXPECT_EQ(rendered.back(), (Region{shown().origin, shown().window}));
  EXPECT_EQ(window->session.renderedPreviewGeometry(), shown());
}

// A set that something else placed (a pyramid rebuild on the Preview's region of the moment)
// no longer holds the recorded region: nothing of it is moved.
TEST_F(PreviewUpdate, ASetPlacedElsewhereIsRenderedAnew) {
  const orx::PreviewGeometry recorded = window->session.renderedPreviewGeometry();
  preview()->scroll->setViewX((recorded.origin.x + 200) / 4000.0);
  ASSERT_EQ(shown().origin, recorded.origin + Diff2D(200, 0));
  window->buildPreviewSet(window->session.previewSet(), shown());
  clear();
  dragBy(-30, 0);
  expectWholeWindow();
}

// The drag goes on while the update for its first step renders: the update that follows
// starts from the region actually rendered and ends on the region shown.
TEST_F(PreviewUpdate, APreviewMovedDuringTheUpdateIsUpdatedAgain) {
  clear();
  const Diff2D start = shown().origin;
  duringFirstPass([this] { xvfb::mouseDrag(window.get(), 200, 200); });
  xvfb::mousePush(window.get(), 300, 200);
  xvfb::mouseDrag(window.get(), 250, 200);
  xvfb::mouseRelease(window.get(), 200, 200);
  ASSERT_TRUE(guiActionDone);
  EXPECT_EQ(shown().origin, start + Diff2D(100, 0));
  EXPECT_EQ(rendered, (std::vector<Region>{{start + Diff2D(584, 0), {50, 384}},
                                           {start + Diff2D(634, 0), {50, 384}}}));
  EXPECT_EQ(window->session.renderedPreviewGeometry(), shown());
}

namespace {

// Every position of every level, borders included, holds the same bits in both sets.
template <class T>
void expectSamePixels(const std::vector<orx::PyramidPreviewImage<T>>& scrolled,
                      const std::vector<orx::PyramidPreviewImage<T>>& whole, const char* what) {
  ASSERT_EQ(scrolled.size(), whole.size()) << what;
  for (std::size_t l = 0; l < whole.size(); ++l) {
    const orx::PyramidPreviewImage<T>& a = scrolled[l];
    const orx::PyramidPreviewImage<T>& b = whole[l];
    ASSERT_TRUE(a.xIndex == b.xIndex && a.yIndex == b.yIndex) << what << " level " << l;
    int differing = 0;
    for (int r = 0; r < int(b.yIndex.size()); ++r)
      for (int c = 0; c < int(b.xIndex.size()); ++c)
        differing += std::memcmp(&a(c, r), &b(c, r), sizeof(T)) != 0;
    EXPECT_EQ(differing, 0) << what << " level " << l << " of " << whole.size();
  }
}

// A loaded image's pyramid: reproducible pixels at full size, every coarser level reduced.
orx::test::Levels<orx::HalfRgb> sourcePyramid(Diff2D size, unsigned seed) {
  orx::test::Levels<orx::HalfRgb> finest = orx::test::randomSource(size, seed);
  orx::test::Levels<orx::HalfRgb> pyramid(std::size_t(orx::pyramidLevelCount(size)));
  pyramid.push_back(std::move(finest[0]));
  orx::configurePreviewPyramid(pyramid, size, size, Diff2D(0, 0), size, true);
  orx::reducePyramid(pyramid, false);
  return pyramid;
}

// Three synthetic 600 x 450 images through Average blending and the Receptor operator.
class PreviewPixels : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb::initToolkit();
    orx::SceneState& state = scene;
    state.evHigh2 = 6.0f;
    state.evLow2 = -10.0f;
    state.logMean = -1.0;
    state.logMax = 9.0;
    for (unsigned k = 0; k < 3; ++k) sources.push_back(sourcePyramid(full, 7 + k));
    holdSettings(aligner, exposer, compressor,
                 orx::test::chainSettings(sources, orx::receptorOperator, scene));
    exposer.rows.resize(3);
    exposer.width = full.x;
    exposer.height = full.y;
    window = std::make_unique<navigatorUI>(600, 420, "Navigator");
    window->attachModules(&aligner, &exposer, &compressor);
    window->imagesLoaded = 1;
    window->scene = scene;
    orx::RenderSession::Passes passes = window->session.passes();
    passes.tiles = [this](const orx::PreviewGeometry& g, orx::PipelinePyramids& set,
                          orx::PreviewStageFlags flags, const orx::RenderSettings& s) {
      rendered.push_back({g.origin, g.window});
      orx::renderPreviewTiles(g, set, flags, s);
    };
    window->session.setPasses(passes);
  }

  const Diff2D full{600, 450};
  orx::SceneState scene;  // the navigator renders with it
  std::vector<orx::test::Levels<orx::HalfRgb>> sources;
  FakeAligner aligner;
  FakeExposer exposer;
  FakeCompressor compressor;
  std::unique_ptr<navigatorUI> window;
  std::vector<Region> rendered;
};

}  // namespace

// The pyramid modes give one level at the reference size (1), levels down from it (2) or
// from the full size (3, levels finer than the shown one), each with borders of its own.
// Near a level's edge a new origin can need a larger buffer than the old one had: the move
// then falls back to one render of the whole window.
TEST_F(PreviewPixels, AScrolledSetEqualsAFullRender) {
  const struct {
    int mode;
    Diff2D reference, move;
    bool panorama;
    bool largerBuffer;
  } rows[] = {
      {1, full, {37, 0}, false, false},       {1, full, {0, -23}, false, false},
      {1, full, {41, 29}, false, false},      {1, full, {-50, 17}, false, false},
      {1, full, {29, -13}, true, false},      {2, {300, 225}, {-19, -31}, false, false},
      {3, {300, 225}, {-40, 0}, true, false}, {3, {300, 225}, {-12, 9}, false, false},
      {3, {300, 225}, {0, -20}, false, false}, {3, {300, 225}, {23, 11}, false, true},
      {3, {300, 225}, {-21, -17}, false, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << "mode " << r.mode << ", move " << r.move.x << ", "
                                      << r.move.y << (r.panorama ? ", 360" : ""));
    aligner.levels = exposer.levels = compressor.mode = r.mode;
    window->panorama.setPanorama360(r.panorama);
    window->session.previewSet() = {};
    window->session.recordRenderedPreview({});
    navigatorUI::PreviewSnapshot shot = window->previewSnapshot();
    shot.render = true;
    shot.geometry = {full, r.reference, Diff2D(100, 60), Diff2D(160, 120)};
    window->updatePreviewRegion(shot);

    rendered.clear();
    shot.geometry.origin += r.move;
    window->updatePreviewRegion(shot);
    const Region whole{shot.geometry.origin, shot.geometry.window};
    if (r.largerBuffer)
      EXPECT_EQ(rendered, std::vector<Region>{whole});
    else
      EXPECT_EQ(rendered.size(), std::size_t((r.move.x != 0) + (r.move.y != 0)));
    const orx::PipelinePyramids scrolled = window->session.previewSet();

    window->session.recordRenderedPreview({});
    window->updatePreviewRegion(shot);
    ASSERT_EQ(rendered.back(), whole);
    const orx::PipelinePyramids& fresh = window->session.previewSet();
    ASSERT_EQ(scrolled.images.size(), fresh.images.size());
    for (std::size_t k = 0; k < fresh.images.size(); ++k)
      expectSamePixels(scrolled.images[k], fresh.images[k], "image");
    expectSamePixels(scrolled.hdr, fresh.hdr, "HDR");
    expectSamePixels(scrolled.luminance, fresh.luminance, "luminance");
    expectSamePixels(scrolled.toneMapped, fresh.toneMapped, "tone-mapped");
    expectSamePixels(scrolled.output, fresh.output, "output");
  }
}
