// The Creative panel under Xvfb: its tables' ranges and bins, the preset and scaling rules,
// the curve tabs, the tables after programmatic changes and while a render holds them, the
// white-balance reference, the expanding exposure field; and the xDOF panel's rows.
#include "modules/creativeBlendingUI.h"
#include "modules/xDOFBlendingUI.h"

#include <gtest/gtest.h>

#include <FL/Fl.H>

#include <cfloat>

#include "modules/Orx_Creative_Layer.h"
#include "plot/OrxCurves.h"
#include "plot/Orx_Histogram_Display.h"
#include "plot/TH1D.h"
#include "tests/modules/panelFixture.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Expand_Slider.h"
#include "toolkit/Orx_Slider.h"
#include "toolkit/Orx_Tabs.h"
#include "toolkit/Orx_Value_Input.h"

namespace {

using orxtest::syntheticImage;

class CreativeTest : public ExposerTest {
 public:
  creativeBlendingUI* panel() { return exposer->creative(); }
  // Images whose green maxima are `maxima`, shown on the Creative tab.
  void showImages(const std::vector<double>& maxima) {
    std::vector<orx::Image> images;
    for (double m : maxima) images.push_back(syntheticImage(m - 8, m, float(m)));
    if (!window->shown()) showExposer();
    exposer->setActiveMode(orx::blendCreativeMode);
    exposer->setImages(images);
  }
  std::vector<int> includedPresets() {
    std::vector<int> numbers;
    for (int i = 0; i < panel()->rowCount(); ++i)
      if (panel()->row(i)->isIncluded())
        numbers.push_back(panel()->row(i)->weightingCurve->preset());
    return numbers;
  }
  // Whether every cell of the table holds its curve at the bin's centre (the outer cells
  // the first and last bin's).
  static bool samplesCurve(const orx::CellTable& table, const OrxCurves& curve) {
    const int n = table.bins();
    for (int i = 0; i <= n + 1; ++i) {
      const double x = table.centre(std::clamp(i, 1, n));
      if (std::abs(table.cells[i] - curve.eval(x)) > 1e-12) return false;
    }
    return true;
  }
  // Drags the middle of a curve's plot area down by 40 pixels.
  void dragCurve(OrxCurves* curve) {
    const int x = curve->x() + curve->w() / 2, y = curve->y() + 8;
    xvfb::mouseMove(window.get(), x, y);
    push(x, y);
    drag(x + 5, y + 40);
    release(x + 5, y + 40);
  }
  // Clicks the tab label of `tab`.
  void clickTab(Fl_Widget* tab) {
    Orx_Tabs* tabs = panel()->curveTabs;
    for (int x = tabs->x(); x < tabs->x() + tabs->w(); ++x)
      if (tabs->which(x, tabs->y() + 8) == tab) {
        xvfb::mouseMove(window.get(), x + 3, tabs->y() + 8);
        push(x + 3, tabs->y() + 8);
        release(x + 3, tabs->y() + 8);
        return;
      }
    ADD_FAILURE() << "no label of the tab";
  }
};

// Rows with green maxima 10 and 12 EV under responses -2 .. 14 span 16 EV below their maxima:
// [-6, 10] and [-4, 12]; the Intensity curve spans both, -6 .. 12, which the merged histogram
// cuts into 18 x 128 + 1 = 2305 cells. Saturation and Contrast: 3 x 128 + 1 = 385.
TEST_F(CreativeTest, RangesAndTableBins) {
  showExposer();
  exposer->setMinResponse(-2);
  exposer->setMaxResponse(14);
  for (int integer : {0, 1}) {
    SCOPED_TRACE(integer);
    exposer->setIntegerInput(integer);
    showImages({12, 10});
    const Orx_Histogram_Display* top = panel()->row(0)->histogramDisplay;
    const Orx_Histogram_Display* bottom = panel()->row(1)->histogramDisplay;
    // The brighter image (light value 12) lies on top.
    const double expected[2][4] = {{-4, 12, -6, 10}, {-2, 14, -2, 14}};
    EXPECT_EQ(top->evMin, expected[integer][0]);
    EXPECT_EQ(top->evMax, expected[integer][1]);
    EXPECT_EQ(bottom->evMin, expected[integer][2]);
    EXPECT_EQ(bottom->evMax, expected[integer][3]);
    EXPECT_EQ(panel()->saturationWeights->bins(), 385);
    EXPECT_EQ(panel()->contrastWeights->bins(), 385);
  }
  exposer->setIntegerInput(0);
  showImages({12, 10});
  EXPECT_EQ(panel()->intensityCurve()->GetX1(), -6.0);
  EXPECT_EQ(panel()->intensityCurve()->GetX2(), 12.0);
  EXPECT_EQ(panel()->intensityWeights->bins(), 2305);
  EXPECT_EQ(panel()->intensityWeights->lower, -6.0);
  // Ranges below 0 EV still give the curve their span.
  showImages({-3, -5});
  EXPECT_EQ(panel()->intensityCurve()->GetX1(), -21.0);
  EXPECT_EQ(panel()->intensityCurve()->GetX2(), -3.0);
}

TEST_F(CreativeTest, PresetsAndScalingFollowTheChoicesAndTheIncludedRows) {
  showImages({12, 10, 8});
  int changes = 0;
  panel()->signal_changed.connect([&] { ++changes; });
  panel()->setPresetCurveIndex(3);  // "Triangle 2"
  panel()->applyPresetCurves();
  EXPECT_EQ(includedPresets(), (std::vector<int>{10, 9, 11}));
  click(panel()->row(1)->includeCheck);
  EXPECT_FALSE(panel()->row(1)->isIncluded());
  EXPECT_FALSE(panel()->row(1)->weightingCurve->visible());
  EXPECT_EQ(includedPresets(), (std::vector<int>{10, 11}));
  EXPECT_EQ(changes, 1);

  panel()->setHistogramScalingIndex(1);  // "Logarithmic"
  panel()->applyHistogramScaling();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(panel()->row(i)->histogramDisplay->axisMode, 1) << i;
  click(panel()->defaultsButton);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(panel()->histogramScalingIndex(), 0);
  EXPECT_EQ(panel()->presetCurveIndex(), 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(panel()->row(i)->histogramDisplay->axisMode, 0) << i;
    EXPECT_TRUE(panel()->row(i)->isIncluded()) << i;
    EXPECT_FALSE(panel()->row(i)->whiteBalanceReference->active()) << i;
  }
}

TEST_F(CreativeTest, ATabSwitchShowsItsCurveAndEmitsNothing) {
  showImages({12, 10});
  int changes = 0;
  exposer->signal_changed.connect([&] { ++changes; });
  const orx::CellTable* intensity = panel()->intensityWeights.get();
  EXPECT_TRUE(panel()->intensityCurve()->visible());
  EXPECT_FALSE(panel()->contrastCurve()->visible());
  clickTab(panel()->contrastTab);
  EXPECT_EQ(panel()->curveTab(), 2);
  EXPECT_FALSE(panel()->intensityCurve()->visible());
  EXPECT_TRUE(panel()->contrastCurve()->visible());
  EXPECT_FALSE(panel()->saturationCurve()->visible());
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(panel()->intensityWeights.get(), intensity);
}

// A user's curve edit rebuilds its table; so do the Defaults, the row defaults and a load,
// which set curves and ranges without the user. A render's snapshot keeps the table it took.
TEST_F(CreativeTest, TablesFollowEveryCurveChangeAndSnapshotsKeepTheirs) {
  showImages({12, 10});
  clickTab(panel()->contrastTab);
  const orx::CreativeSettings snapshot = panel()->creativeSettings({});
  const std::vector<double> before(snapshot.contrastWeights->cells.begin(),
                                   snapshot.contrastWeights->cells.begin() + 387);
  dragCurve(panel()->contrastCurve());
  ASSERT_EQ(panel()->contrastCurve()->preset(), 0) << "the drag did not reach the curve";
  EXPECT_NE(panel()->contrastWeights, snapshot.contrastWeights);
  EXPECT_TRUE(samplesCurve(*panel()->contrastWeights, *panel()->contrastCurve()));
  EXPECT_FALSE(samplesCurve(*snapshot.contrastWeights, *panel()->contrastCurve()));
  EXPECT_TRUE(std::equal(before.begin(), before.end(), snapshot.contrastWeights->cells.begin()));

  click(panel()->defaultsButton);
  EXPECT_TRUE(samplesCurve(*panel()->contrastWeights, *panel()->contrastCurve()));
  EXPECT_EQ(panel()->contrastWeights->cells[100], 1.0);

  panel()->saturationCurve()->setPoints({{0, 0.2}, {0.5, 1}, {1, 0.2}}, true);
  orx::json::Object stored;
  panel()->saturationCurve()->savePoints(stored, "SaturationCurve");
  click(panel()->defaultsButton);
  panel()->saturationCurve()->loadPoints(stored, "SaturationCurve");
  panel()->rebuildAllWeights();  // as the project loader does
  EXPECT_TRUE(samplesCurve(*panel()->saturationWeights, *panel()->saturationCurve()));

  exposer->setMinResponse(-2);
  exposer->setMaxResponse(14);
  showImages({4, 2});  // the row defaults move the Intensity range to [2 - 16, 4]
  EXPECT_EQ(panel()->intensityWeights->lower, -14.0);
  EXPECT_EQ(panel()->intensityWeights->upper, 4.0);
  EXPECT_TRUE(samplesCurve(*panel()->intensityWeights, *panel()->intensityCurve()));
}

TEST_F(CreativeTest, WhiteBalanceReferenceKeepsTheRowJustChosen) {
  showImages({12, 10, 8});
  panel()->row(0)->whiteBalanceReference->value(1);
  panel()->row(1)->whiteBalanceReference->value(1);
  panel()->row(2)->whiteBalanceReference->value(1);
  panel()->onWhiteBalanceReference(panel()->row(2));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(panel()->row(i)->isWhiteBalanceReference(), i == 2) << i;
  for (double offset : panel()->row(0)->whiteBalanceOffset) EXPECT_EQ(offset, 0.0);
}

TEST_F(CreativeTest, SettingsPairRowsWithTheirImages) {
  std::vector<orx::Image> loaded = {syntheticImage(-8, 0, 10), syntheticImage(-10, -2, 12)};
  showExposer();
  exposer->setImages(loaded);
  panel()->row(0)->setIncluded(false);
  const orx::CreativeSettings s = panel()->creativeSettings(loaded);
  ASSERT_EQ(s.rows.size(), 2u);
  EXPECT_EQ(s.rows[0].image, 1);  // light value 12 on top
  EXPECT_FALSE(s.rows[0].included);
  EXPECT_EQ(s.rows[1].image, 0);
  ASSERT_TRUE(s.rows[1].weights);
  EXPECT_NE(s.rows[1].weights->cells.data(), panel()->row(1)->weightTable.GetArray());
  EXPECT_EQ(s.intensityWeights, panel()->intensityWeights);
}

TEST_F(CreativeTest, ExpandSliderFoldsThenUnfoldsWithTheInputsValue) {
  window->begin();
  auto* slider = new Orx_Expand_Slider(20, 40, "Exposure");
  window->end();
  slider->input->range(-8, 8);
  slider->slider->range(-8, 8);
  slider->input->value(2.5);
  showExposer();
  std::vector<double> values;
  slider->signal_value_changed.connect([&](double v) { values.push_back(v); });
  EXPECT_EQ(slider->w(), 50);
  click(slider->arrow);
  EXPECT_EQ(slider->w(), 50);
  EXPECT_FALSE(slider->slider->visible());
  EXPECT_STREQ(slider->arrow->label(), "@<");
  click(slider->arrow);
  EXPECT_EQ(slider->w(), 210);
  EXPECT_EQ(slider->slider->w(), 161);
  EXPECT_TRUE(slider->slider->visible());
  EXPECT_EQ(slider->slider->value(), 2.5);
  EXPECT_STREQ(slider->arrow->label(), "@>");
  // Dragging the knob to the slider's left end sets its lowest value, which the input then
  // shows; the slider reports on release only.
  const int y = slider->slider->y() + 7;
  const int knob = slider->slider->x() + int(slider->slider->w() * (2.5 + 8) / 16);
  xvfb::mouseMove(window.get(), knob, y);
  push(knob, y);
  drag(knob - 60, y);
  drag(slider->slider->x() - 20, y);
  EXPECT_TRUE(values.empty());
  release(slider->slider->x() - 20, y);
  EXPECT_EQ(values, std::vector<double>{-8.0});
  EXPECT_EQ(slider->input->value(), -8.0);
}

class XdofTest : public ExposerTest {};

TEST_F(XdofTest, RowsSpanTheirOwnGreenAndExcludingReportsOnce) {
  showExposer();
  exposer->setImages({syntheticImage(-8, 0, 10), syntheticImage(-10, -2, 12),
                      syntheticImage(-5, 3, 8)});
  xDOFBlendingUI* xdof = exposer->xdof();
  ASSERT_EQ(xdof->rowCount(), 3);
  const double ranges[3][2] = {{-10, -2}, {-8, 0}, {-5, 3}};  // light values 12, 10, 8
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(xdof->row(i)->isIncluded()) << i;
    EXPECT_EQ(xdof->row(i)->histogramDisplay->axisMode, 0) << i;
    EXPECT_EQ(xdof->row(i)->histogramDisplay->evMin, ranges[i][0]) << i;
    EXPECT_EQ(xdof->row(i)->histogramDisplay->evMax, ranges[i][1]) << i;
  }
  std::vector<std::vector<double>> tables;
  for (int i = 0; i < 3; ++i) tables.push_back(xdof->row(i)->weightTable.cellTable().cells);
  int includeChanges = 0, changes = 0;
  xdof->signal_include_changed.connect([&] { ++includeChanges; });
  xdof->signal_changed.connect([&] { ++changes; });
  xdof->excludeAll();
  EXPECT_EQ(includeChanges, 1);
  EXPECT_EQ(changes, 1);
  // Nothing recomputed: every row keeps its range and its weight table.
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(xdof->row(i)->isIncluded()) << i;
    EXPECT_EQ(xdof->row(i)->histogramDisplay->evMin, ranges[i][0]) << i;
    EXPECT_EQ(xdof->row(i)->histogramDisplay->evMax, ranges[i][1]) << i;
    EXPECT_EQ(xdof->row(i)->weightTable.cellTable().cells, tables[std::size_t(i)]) << i;
  }
}

}  // namespace
