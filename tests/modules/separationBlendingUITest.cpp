// The Separation panel under Xvfb: row defaults, the transition bands, linked separation
// sliders dragged with the mouse, the anchor rule with raw and non-raw input, the mask's
// reports and loaded values out of range.
#include "modules/separationBlendingUI.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "image/model/ImageData.h"
#include "modules/Orx_Separation_Layer.h"
#include "plot/Orx_Histogram_Display.h"
#include "tests/modules/panelFixture.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Input_Slider.h"
#include "toolkit/Orx_Light_Button.h"
#include "toolkit/Orx_Round_Button.h"
#include "toolkit/Orx_Slider.h"

namespace {

using orxtest::syntheticImage;

class SeparationTest : public ExposerTest {
 public:
  separationBlendingUI* panel() { return exposer->separation(); }
  Orx_Separation_Layer* row(int i) { return static_cast<Orx_Separation_Layer*>(panel()->row(i)); }
  // A click on the row beside its controls toggles its selection.
  void clickRow(int i) {
    const int x = row(i)->x() + 50, y = row(i)->y() + 72;
    push(x, y);
    release(x, y);
  }
  // Images two EV apart, darkest first; raw input allows Exif.
  void showImages(int count, bool raw) {
    std::vector<orx::Image> images;
    for (int i = 0; i < count; ++i)
      images.push_back(syntheticImage(-10 + 2.0 * i, -2 + 2.0 * i, raw ? 12.0f - i : FLT_MAX));
    if (!window->shown()) {
      showExposer();
      exposer->setActiveMode(orx::blendSeparationMode);
    }
    panel()->forceAutoExposure();
    if (raw) panel()->enableExif();
    exposer->setImages(images);
    panel()->setDefaults();
    xvfb::pump();
  }
};

TEST_F(SeparationTest, DefaultsAndControlsForTheRowCount) {
  showImages(1, false);
  EXPECT_TRUE(panel()->defaultsButton->active());
  EXPECT_FALSE(panel()->separationMaskButton->active());
  EXPECT_FALSE(panel()->exposureGroup->active());
  EXPECT_FALSE(panel()->transitionRangeSlider->active());

  showImages(3, false);
  EXPECT_TRUE(panel()->separationMaskButton->active());
  EXPECT_TRUE(panel()->transitionRangeSlider->active());
  EXPECT_EQ(panel()->transitionRange(), 0.5);
  EXPECT_EQ(panel()->anchorOpacity(), 3);
  EXPECT_EQ(panel()->noiseSuppression(), 1);
  // Before any estimation moves them: the top row 0.1 below its maximum, the others 1.1.
  panel()->resetRows();
  for (int i = 0; i < 3; ++i)
    EXPECT_DOUBLE_EQ(row(i)->channelLimit(1),
                     row(i)->imageData().maximum[1] - (i == 0 ? 0.1 : 1.1)) << i;
}

TEST_F(SeparationTest, BandsRunFromTheLimitBelowToTheRowsOwn) {
  showImages(3, false);
  // Exposure order A (row 2), B (row 1), C (row 0).
  const double relEv[3] = {3, 2, 1}, limits[3] = {9, 5, 2};
  for (int i = 0; i < 3; ++i) {
    row(i)->setRelativeEv(1, relEv[i]);
    row(i)->channelMaximum[1] = i == 0 ? 12 : 20;
    row(i)->separationSlider[1]->value(limits[i]);
  }
  panel()->setTransitionRange(0.5);
  const Orx_Histogram_Display* a = row(2)->histogramDisplay;
  const Orx_Histogram_Display* b = row(1)->histogramDisplay;
  const Orx_Histogram_Display* c = row(0)->histogramDisplay;
  // A starts at the merged range's low end: its channel maximum less its image's span.
  const ImageData& image = row(2)->imageData();
  EXPECT_DOUBLE_EQ(a->band1Low, 20 - (image.maximum[1] - image.minimum[1]));
  EXPECT_DOUBLE_EQ(a->band1High, 2);
  EXPECT_DOUBLE_EQ(b->band1Low, 1.5);
  EXPECT_DOUBLE_EQ(b->band1High, 5);
  EXPECT_DOUBLE_EQ(c->band1Low, 4.5);
  EXPECT_DOUBLE_EQ(c->band1High, 12);
  EXPECT_TRUE(a->band1 && b->band1 && c->band1);
  row(1)->setIncluded(false);
  EXPECT_FALSE(b->band1);
}

// Each report of a drag moves the other selected rows by its own step: after the drag they
// have moved exactly as far as the dragged row.
TEST_F(SeparationTest, LinkedSlidersFollowTheDragOnce) {
  showImages(3, true);
  ASSERT_FALSE(panel()->isAutoExposure());
  row(0)->setSelected(true);
  row(1)->setSelected(true);
  const double before[2] = {row(0)->channelLimit(1), row(1)->channelLimit(1)};
  Orx_Slider* s = row(0)->separationSlider[1];
  const int y = s->y() + s->h() / 2;
  // Downwards, so that no limit meets its channel maximum.
  const int x = s->x() + s->w() - 30;
  push(x, y);
  for (int dx : {4, 8, 20}) drag(x - dx, y);
  release(x - 20, y);
  xvfb::pump();
  const double moved = row(0)->channelLimit(1) - before[0];
  ASSERT_LT(moved, -0.1) << "the drag did not reach the slider";
  EXPECT_NEAR(row(1)->channelLimit(1) - before[1], moved, 1e-9);
}

TEST_F(SeparationTest, AnchorRuleWithRawAndNonRawInput) {
  showImages(3, false);
  EXPECT_FALSE(panel()->exifButton->active());
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(row(i)->anchorToggle->active()) << i;
  panel()->setAnchor(row(0), true);  // as a project loaded under Auto would
  EXPECT_FALSE(row(0)->isAnchor());

  showImages(3, true);
  EXPECT_FALSE(panel()->isAutoExposure());
  int changes = 0;
  panel()->signal_anchor_changed.connect([&] { ++changes; });
  click(row(0)->anchorToggle);
  EXPECT_TRUE(row(0)->isAnchor());
  EXPECT_TRUE(panel()->anchorOpacitySlider->active());
  EXPECT_TRUE(panel()->noiseSuppressionSlider->active());
  EXPECT_EQ(exposer->minimumPreviewLevels(), orx::pyramidFromReference);
  click(row(2)->anchorToggle);
  EXPECT_FALSE(row(0)->isAnchor());
  EXPECT_TRUE(row(2)->isAnchor());
  click(row(2)->anchorToggle);
  EXPECT_FALSE(panel()->anchorOpacitySlider->active());
  EXPECT_EQ(exposer->minimumPreviewLevels(), orx::pyramidOneLevel);
  EXPECT_EQ(changes, 3);

  click(row(1)->anchorToggle);
  click(panel()->autoButton);
  EXPECT_FALSE(row(1)->isAnchor());
  EXPECT_FALSE(row(1)->anchorToggle->active());
  click(panel()->exifButton);
  click(row(1)->anchorToggle);
  // A parameter set that is not camera raw: back to Auto, no anchor left.
  panel()->forceAutoExposure();
  EXPECT_TRUE(panel()->isAutoExposure());
  EXPECT_FALSE(row(1)->isAnchor());
  EXPECT_FALSE(panel()->noiseSuppressionSlider->active());
}

TEST_F(SeparationTest, ExifOnlyWhenEveryImageHasALightValue) {
  std::vector<orx::Image> images = {syntheticImage(-10, -2, 12), syntheticImage(-8, 0, FLT_MAX)};
  showExposer();
  panel()->enableExif();
  exposer->setImages(images);
  panel()->setDefaults();
  EXPECT_TRUE(panel()->isAutoExposure());
  EXPECT_FALSE(panel()->exifButton->active());
  panel()->selectExifExposure();  // as a loaded project asks
  EXPECT_TRUE(panel()->isAutoExposure());
}

TEST_F(SeparationTest, SelectionsReportAChangeWhileTheMaskIsOn) {
  showImages(3, false);
  int changes = 0;
  panel()->signal_changed.connect([&] { ++changes; });
  clickRow(1);
  EXPECT_EQ(changes, 0);
  click(panel()->separationMaskButton);
  EXPECT_TRUE(exposer->separationMaskShown());
  EXPECT_EQ(changes, 1);
  clickRow(1);
  EXPECT_EQ(changes, 2);
  EXPECT_FALSE(row(1)->selected);
}

TEST_F(SeparationTest, LoadedValuesAreKeptInRange) {
  showImages(2, true);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double loaded;
    double transition, opacity, noise;
  } const cases[] = {
      {0.7, 0.7, 0.7, 1}, {nan, 0.7, 0.7, 1},  // NaN keeps the last value
      {1e30, 1, 6, 5},    {-1e30, 0, 0, 1},
      {0, 0, 0, 1},       {1e12, 1, 6, 5},
      {2.6, 1, 2.6, 3},
  };
  for (const Case& c : cases) {
    panel()->setTransitionRange(c.loaded);
    panel()->setAnchorOpacity(c.loaded);
    panel()->setNoiseSuppression(c.loaded);
    EXPECT_EQ(panel()->transitionRange(), c.transition) << c.loaded;
    EXPECT_EQ(panel()->anchorOpacity(), c.opacity) << c.loaded;
    EXPECT_EQ(panel()->noiseSuppression(), c.noise) << c.loaded;
  }
}

TEST_F(SeparationTest, SnapshotAndMergedScale) {
  showImages(2, true);
  row(0)->setRelativeEv(1, 2.0);
  float v[3] = {1, 1, 1};
  panel()->toMergedIntensity(v, row(0), 0.5);
  EXPECT_EQ(v[1], 2.5f);  // 2 - 0.5 + 1
  std::vector<orx::Image> loaded = {row(1)->image, row(0)->image};
  click(row(0)->anchorToggle);
  const orx::SeparationSettings s = panel()->separationSettings(loaded);
  ASSERT_EQ(s.rows.size(), 2u);
  EXPECT_EQ(s.rows[0].image, 1);
  EXPECT_TRUE(s.rows[0].anchor);
  EXPECT_EQ(s.rows[0].limits[1], row(0)->channelLimit(1));
  EXPECT_FALSE(s.autoExposure);
}

}  // namespace
