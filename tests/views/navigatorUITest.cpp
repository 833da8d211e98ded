// The Navigator window: its state without images, the navigator geometry and tile count,
// the display levels it hands its canvases, and the panorama switches.
#include <gtest/gtest.h>

#include "views/navigatorUI.h"

#include <FL/Fl.H>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

#include "tests/toolkit/DisplayFixture.h"
#include "engine/pyramid/PreviewState.h"
#include "image/model/Image.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Light_Button.h"
#include "views/OrxImageNavigator.h"
#include "views/OrxImageScroll.h"
#include "views/OrxPSImageUI.h"
#include "views/Preview.h"

namespace {

struct FakeAligner : NavigatorAligner {
  sigc::signal<void>& alignmentChangedSignal() override { return alignmentChanged; }
  sigc::signal<void> alignmentChanged;
};

struct FakeExposer : NavigatorExposer {
  sigc::signal<void>& modeChangedSignal() override { return modeChanged; }
  sigc::signal<void>& changedSignal() override { return changed; }
  sigc::signal<void>& anchorChangedSignal() override { return anchorChanged; }
  int imageWidth() const override { return width; }
  int imageHeight() const override { return height; }
  int layerCount() const override { return 0; }
  const orx::Image& layerImage(int) const override { throw std::out_of_range("no rows"); }
  bool separationMaskShown() const override { return false; }
  sigc::signal<void> modeChanged, changed, anchorChanged;
  int width = 0, height = 0;
};

struct FakeCompressor : NavigatorCompressor {
  sigc::signal<void>& operatorSelectedSignal() override { return selected; }
  sigc::signal<void>& operatorChangedSignal() override { return changed; }
  sigc::signal<void>& postProcessingChangedSignal() override { return postProcessing; }
  sigc::signal<void> selected, changed, postProcessing;
};

class Navigator : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb::initToolkit();
    window = std::make_unique<navigatorUI>(600, 420, "Navigator");
    window->attachModules(&aligner, &exposer, &compressor);
  }
  void TearDown() override {
    orx::PreviewState& state = orx::PreviewState::instance();
    state.setPanorama360(false);
    state.setZenith(false);
    state.setNadir(false);
  }
  std::vector<DisplayLut*> lookups() {
    return {&window->navigator->lut, &window->preview->scroll->lut,
            &window->preview->thumbnail->lut};
  }

  FakeAligner aligner;
  FakeExposer exposer;
  FakeCompressor compressor;
  std::unique_ptr<navigatorUI> window;
};

}  // namespace

TEST_F(Navigator, WithoutImagesTheCanvasesSayItAndTheControlsAreInactive) {
  xvfb::showAndWait(window.get());
  EXPECT_STREQ(window->navigator->label(), "No images loaded.");
  EXPECT_STREQ(window->preview->scroll->label(), "No images loaded.");
  EXPECT_FALSE(window->navigator->active_r());
  EXPECT_FALSE(window->zoomButton->active_r());
  EXPECT_FALSE(window->panoramaSwitches->panoramaSwitch->active_r());
  EXPECT_FALSE(window->preview->visible());
  EXPECT_EQ(window->imagesLoaded, 0);
}

// Halve while the longer side of the half stays at least 1000.
TEST_F(Navigator, GeometryHalvesTheImageToAboutAThousandPixels) {
  const struct {
    int width, height, refWidth, refHeight, tiles;
  } rows[] = {
      {4000, 3000, 1000, 750, 50},  // 6 bands (16, 144, ... 656 below 734) of 8 tiles, + 2
      {1999, 1000, 1000, 500, 34},  // 4 bands of 8, + 2
      {2000, 2000, 1000, 1000, 66},
      {1998, 100, 1998, 100, 2 + 16},  // 1 band (16 below 84) of 16 tiles
      {900, 32, 900, 32, 2},           // the strips meet: only the strips count
  };
  window->imagesLoaded = 1;
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.width << " x " << r.height);
    exposer.width = r.width;
    exposer.height = r.height;
    window->computeNavigatorGeometry();
    const orx::PreviewGeometry& g = window->navigatorGeometry;
    EXPECT_EQ(g.fullSize, vigra::Diff2D(r.width, r.height));
    EXPECT_EQ(g.referenceSize, vigra::Diff2D(r.refWidth, r.refHeight));
    EXPECT_EQ(g.window, vigra::Diff2D(r.refWidth, r.refHeight));
    EXPECT_EQ(g.origin, vigra::Diff2D(0, 0));
    EXPECT_EQ(window->navigatorTileCount(), r.tiles);
  }
}

TEST_F(Navigator, GeometryWaitsForImages) {
  exposer.width = 4000;
  exposer.height = 3000;
  window->computeNavigatorGeometry();
  EXPECT_EQ(window->navigatorGeometry.referenceSize, vigra::Diff2D(0, 0));
}

// attachModules puts white at 2^16 and keeps the ratio 65535 : 1; a range of d EV puts
// black d EV below white. A range that is not positive would give black >= white.
TEST_F(Navigator, DisplayRangeAndTransformReachAllThreeLookups) {
  window->setDisplayDynamicRange(8.0);
  for (DisplayLut* lut : lookups()) {
    EXPECT_EQ(lut->blackLevel, lut->whiteLevel / 256.0);
    EXPECT_EQ(lut->table.GetArray()[4096], 65535.0);
  }
  for (double refused : {0.0, -3.0, std::numeric_limits<double>::quiet_NaN()}) {
    window->setDisplayDynamicRange(refused);
    for (DisplayLut* lut : lookups()) EXPECT_EQ(lut->blackLevel, lut->whiteLevel / 256.0);
  }

  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHTRANSFORM transform = cmsCreateTransform(srgb, TYPE_RGB_16, srgb, TYPE_RGB_16,
                                               INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
  window->setDisplayTransform(transform);
  window->setDisplayTransform(nullptr);
  for (DisplayLut* lut : lookups()) EXPECT_EQ(lut->transform, transform);
  for (DisplayLut* lut : lookups()) lut->transform = nullptr;
  cmsDeleteTransform(transform);
  cmsCloseProfile(srgb);
}

TEST_F(Navigator, PanelChangesMarkTheViewsChanged) {
  int changes = 0;
  window->signal_changed.connect([&] { ++changes; });
  exposer.changed.emit();
  exposer.anchorChanged.emit();
  compressor.postProcessing.emit();
  aligner.alignmentChanged.emit();
  EXPECT_EQ(changes, 4);
  compressor.changed.emit();  // tone mapping waits for images
  EXPECT_EQ(changes, 4);
}

// 360 Panorama enables Zenith and Nadir with the values they had; turning it off clears the
// render state's poles but not the switches.
TEST_F(Navigator, PanoramaSwitchActivatesZenithAndNadirWithoutChangingThem) {
  OrxPSImageUI* switches = window->panoramaSwitches;
  window->navigatorGroup->activate();
  switches->zenithSwitch->value(1);
  xvfb::showAndWait(window.get());
  const orx::PreviewState& state = orx::PreviewState::instance();

  xvfb::click(switches->panoramaSwitch);
  EXPECT_TRUE(state.pano360);
  EXPECT_TRUE(switches->zenithSwitch->active());
  EXPECT_TRUE(switches->nadirSwitch->active());
  EXPECT_EQ(switches->zenithSwitch->value(), 1);
  EXPECT_EQ(switches->nadirSwitch->value(), 0);
  EXPECT_TRUE(state.zenith);
  EXPECT_FALSE(state.nadir);

  xvfb::click(switches->panoramaSwitch);
  EXPECT_FALSE(state.pano360);
  EXPECT_FALSE(switches->zenithSwitch->active());
  EXPECT_EQ(switches->zenithSwitch->value(), 1);
  EXPECT_FALSE(state.zenith);

  // An inactive switch takes no click; the render state's change signal sets the switch.
  xvfb::click(switches->nadirSwitch);
  EXPECT_EQ(switches->nadirSwitch->value(), 0);
  orx::PreviewState::instance().setNadir(true);
  EXPECT_EQ(switches->nadirSwitch->value(), 1);
}
