// The Navigator window: its state without images, the navigator geometry and tile count,
// the display levels it hands its canvases, and the panorama switches.
#include <gtest/gtest.h>

#include "views/navigatorUI.h"

#include <FL/Fl.H>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "tests/toolkit/DisplayFixture.h"
#include "tests/views/navigatorFixture.h"
#include "image/model/Image.h"
#include "image/model/ImageData.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Light_Button.h"
#include "views/OrxImageNavigator.h"
#include "views/OrxImageScroll.h"
#include "views/OrxPSImageUI.h"
#include "views/OrxWhiteBalanceTool.h"
#include "views/OrxXYReader.h"
#include "views/Preview.h"

namespace {

class Navigator : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb::initToolkit();
    window = std::make_unique<navigatorUI>(600, 420, "Navigator");
    window->attachModules(&aligner, &exposer, &compressor);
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
  // Pixels of an earlier image are dropped, so that no stale picture can be drawn.
  const vigra::Diff2D size(10, 10);
  orx::configurePreviewLevel(window->session.navigatorSet().output[0], size, size,
                             vigra::Diff2D(0, 0), size, false);
  ASSERT_NE(window->session.navigatorSet().output[0].data(), nullptr);
  window->showNoImages();
  EXPECT_EQ(window->session.navigatorSet().output[0].data(), nullptr);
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
    const orx::PreviewGeometry& g = window->session.navigatorGeometry();
    EXPECT_EQ(g.fullSize, vigra::Diff2D(r.width, r.height));
    EXPECT_EQ(g.referenceSize, vigra::Diff2D(r.refWidth, r.refHeight));
    EXPECT_EQ(g.window, vigra::Diff2D(r.refWidth, r.refHeight));
    EXPECT_EQ(g.origin, vigra::Diff2D(0, 0));
    EXPECT_EQ(window->session.navigatorTileCount(), r.tiles);
  }
}

TEST_F(Navigator, GeometryWaitsForImages) {
  exposer.width = 4000;
  exposer.height = 3000;
  window->computeNavigatorGeometry();
  EXPECT_EQ(window->session.navigatorGeometry().referenceSize, vigra::Diff2D(0, 0));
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
  const orx::SceneState& state = window->scene;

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
  window->panorama.setNadir(true);
  EXPECT_EQ(switches->nadirSwitch->value(), 1);
}

// A turned image (code 6) of 3000 x 2000 is placed at 1500 x 1000 and shown 1000 x 1500: in
// the 600 x 400 navigator 400 high and 1000 * 400 / 1500 = 266 wide, (600 - 266) / 2 = 167 in.
TEST_F(Navigator, TheFirstRowsOrientationTurnsTheDisplayedSize) {
  OrxWhiteBalanceTool tool(0, 0, 150, 160);
  window->connectWhiteBalanceTool(&tool);
  exposer.rows.emplace_back();
  exposer.rows[0].data->orientation = 6;
  exposer.width = 3000;
  exposer.height = 2000;
  window->imagesLoaded = 1;
  window->propagateOrientation();
  window->computeNavigatorGeometry();
  window->updateDisplaySize();
  for (OrxImageNavigator* canvas : {window->navigator, window->preview->thumbnail}) {
    EXPECT_EQ(canvas->orientation, 6);
    EXPECT_EQ(canvas->imageWidth, 1000);
    EXPECT_EQ(canvas->imageHeight, 1500);
  }
  EXPECT_EQ(window->preview->scroll->orientation, 6);
  EXPECT_EQ(tool.orientation, 6);
  EXPECT_EQ(window->navigator->drawWidth, 266);
  EXPECT_EQ(window->navigator->drawHeight, 400);
  EXPECT_EQ(window->navigator->drawX, 167);
  EXPECT_EQ(window->preview->thumbnail->drawHeight, 67);  // 1000 * 67 / 1500 = 44 wide
  EXPECT_EQ(window->preview->thumbnail->drawWidth, 44);
}

// The preview's visible window, as fractions of the zoomed image, becomes the navigator's
// rectangle; the picker always lies over the canvas of the shown page.
TEST_F(Navigator, PageSwitchesKeepTheViewRectangleAndCarryThePicker) {
  OrxWhiteBalanceTool tool(0, 0, 150, 160);
  window->connectWhiteBalanceTool(&tool);
  OrxImageScroll* scroll = window->preview->scroll;
  scroll->imageWidth = 1000;
  scroll->imageHeight = 800;
  scroll->setZoom(1.0);
  scroll->setViewX(0.2);
  scroll->setViewY(0.1);

  window->showPreview();
  EXPECT_STREQ(window->label(), "Preview");
  EXPECT_FALSE(window->navigatorGroup->visible());
  EXPECT_TRUE(window->preview->visible());
  EXPECT_EQ(window->session.renderedPreviewGeometry().window, vigra::Diff2D(0, 0));
  EXPECT_EQ(tool.picker->parent(), window->preview->canvasGroup);
  EXPECT_EQ(tool.pyramid, &window->session.previewSet().hdr);
  EXPECT_EQ(tool.picker->x(), scroll->drawX);
  EXPECT_EQ(tool.picker->w(), scroll->drawWidth);

  window->navigator->setViewSize(584 / 1000.0, 384 / 800.0);
  window->showNavigator();
  EXPECT_STREQ(window->label(), "Navigator");
  EXPECT_TRUE(window->navigatorGroup->visible());
  EXPECT_FALSE(window->preview->visible());
  EXPECT_FALSE(window->navigator->showViewRect);
  EXPECT_DOUBLE_EQ(window->navigator->viewX, 0.2);
  EXPECT_DOUBLE_EQ(window->navigator->viewY, 0.1);
  EXPECT_DOUBLE_EQ(window->navigator->viewWidth, 0.584);
  EXPECT_DOUBLE_EQ(window->navigator->viewHeight, 0.48);
  EXPECT_EQ(tool.picker->parent(), window->navigatorGroup);
  EXPECT_EQ(window->navigatorGroup->find(tool.picker),
            window->navigatorGroup->find(window->navigator) + 1);
  EXPECT_EQ(tool.pyramid, &window->session.navigatorSet().hdr);

  // Zooming in from the navigator hands the thumbnail the navigator's position, clamped
  // against the thumbnail's own rectangle size.
  window->preview->thumbnail->setViewSize(0.584, 0.95);
  window->showPreview();
  EXPECT_DOUBLE_EQ(window->preview->thumbnail->viewX, 0.2);
  EXPECT_NEAR(window->preview->thumbnail->viewY, 0.05, 1e-12);  // 1 - 0.95
}

// The state's change signal sets the switch without a click and enables the poles.
TEST_F(Navigator, SetPanoramaSignalsAValueChangeOnlyWhenItChanges) {
  OrxPSImageUI* switches = window->panoramaSwitches;
  int values = 0, clicks = 0;
  switches->panoramaSwitch->signal_value_changed.connect([&](Fl_Widget*) { ++values; });
  switches->panoramaSwitch->signal_clicked.connect([&](Fl_Widget*) { ++clicks; });
  switches->setPanorama(true);
  switches->setPanorama(true);
  EXPECT_EQ(values, 1);
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(switches->zenithSwitch->active());
  switches->setPanorama(false);
  EXPECT_FALSE(switches->nadirSwitch->active());
}
