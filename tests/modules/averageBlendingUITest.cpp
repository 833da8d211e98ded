/*
 * Tests the Average blending panel inside the exposer. It covers preset curves by choice and row
 * count, which controls are active for one row, when EXIF exposures are offered and what they
 * give, and that only one white-balance reference stays on. It also checks that weight tables
 * follow curve edits in place and that merged statistics computed on a worker thread reach the
 * panel's outputs. The settings snapshot must pair rows with the images they came from. The last
 * test, outside the fixture's namespace, checks that deleted panels leave the redraw-after-task
 * list. AverageTest builds one synthetic image per light value and recomputes exposures after
 * setting them.
 */
#include "modules/averageBlendingUI.h"
#include "modules/xDOFBlendingUI.h"
#include "toolkit/backgroundTask.h"

#include <gtest/gtest.h>

#include <FL/Fl.H>

#include <cfloat>
#include <thread>

#include "image/model/ImageData.h"
#include "modules/Orx_Expose_Layer.h"
#include "plot/OrxCurves.h"
#include "plot/Orx_Histogram_Display.h"
#include "tests/modules/panelFixture.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Light_Button.h"
#include "toolkit/Orx_Value_Output.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Output.h"
#include "toolkit/Orx_Round_Button.h"

namespace {

using orxtest::syntheticImage;

class AverageTest : public ExposerTest {
 public:
  averageBlendingUI* panel() { return exposer->average(); }
  void showImages(const std::vector<float>& lightValues) {
    std::vector<orx::Image> images;
    // Image i spans green -10 + 2i .. -2 + 2i, so each later image is 2 EV brighter than the one
    // before.
    for (size_t i = 0; i < lightValues.size(); ++i)
      images.push_back(syntheticImage(-10 + 2.0 * i, -2 + 2.0 * i, lightValues[i]));
    if (!window->shown()) showExposer();
    exposer->setImages(images);
    // Exposures are recomputed after the images are set, so each row's relative EV reflects the
    // light values just given.
    exposer->recomputeExposures();
  }
  std::vector<int> presets() {
    std::vector<int> numbers;
    for (int i = 0; i < panel()->rowCount(); ++i)
      numbers.push_back(panel()->row(i)->weightingCurve->preset());
    return numbers;
  }
};

TEST_F(AverageTest, PresetsFollowTheChoiceAndTheRowCount) {
  const struct {
    int rows;
    int choice;
    std::vector<int> numbers;
  } cases[] = {
      {3, 2, {7, 6, 8}},      // "Triangle 1"
      {3, 0, {1, 1, 1}},      // "Constant"
      {4, 1, {4, 3, 3, 5}},   // "Triangle"
      {3, 4, {13, 12, 14}},   // "Triangle 3"
      {1, 3, {1}},            // one row is flat whatever the choice
  };
  for (const auto& k : cases) {
    // Every light value is FLT_MAX (unknown), so only the row count and the preset choice differ
    // between cases.
    showImages(std::vector<float>(size_t(k.rows), FLT_MAX));
    panel()->setPresetCurveIndex(k.choice);
    panel()->applyPresetCurves();
    EXPECT_EQ(presets(), k.numbers) << k.rows << " rows, choice " << k.choice;
  }
}

TEST_F(AverageTest, OneRowLeavesTheSourceAndPresetsInactive) {
  showImages({12});
  EXPECT_FALSE(panel()->presetChoice->active());
  EXPECT_FALSE(panel()->exposureGroup->active());
  EXPECT_FALSE(panel()->colorPlusButton->active());
  // With a single row, Defaults stays usable while the controls that compare rows are off. A
  // second row brings the preset choice back.
  EXPECT_TRUE(panel()->defaultsButton->active());
  showImages({12, 10});
  EXPECT_TRUE(panel()->presetChoice->active());
}

TEST_F(AverageTest, ExifOfferedOnlyWhenEveryLightValueIsKnownAndTheyDiffer) {
  const struct {
    std::vector<float> lightValues;
    bool exif;
  } cases[] = {
      {{12, 10, 8}, true},
      {{FLT_MAX, FLT_MAX}, false},
      {{12, FLT_MAX, 8}, false},  // one unknown would give relative EVs near 3.4e38
      {{9, 9}, false},
  };
  for (const auto& k : cases) {
    showImages(k.lightValues);
    EXPECT_EQ(panel()->exifButton->active() != 0, k.exif);
    // Auto exposure is on exactly when EXIF is not offered.
    EXPECT_EQ(!panel()->isAutoExposure(), k.exif);
    // Every row's relative EV must stay under 100 in size, including the case with one FLT_MAX
    // light value among known ones.
    for (int i = 0; i < panel()->rowCount(); ++i)
      EXPECT_LT(std::fabs(panel()->row(i)->relativeEv(1)), 100.0) << "row " << i;
  }
}

TEST_F(AverageTest, ExifExposuresFollowTheLightValues) {
  showImages({12, 10, 8});
  ASSERT_FALSE(panel()->isAutoExposure());
  const double top = panel()->row(0)->relativeEv(1);
  // With light values 12, 10 and 8, the top row sits at -2.1 EV and each row below is 2 EV lower.
  // The span is 12 - 8 = 4.
  EXPECT_NEAR(top, -2 - 0.1, 1e-6);
  EXPECT_NEAR(panel()->row(1)->relativeEv(1), top - 2, 1e-6);
  EXPECT_NEAR(panel()->row(2)->relativeEv(1), top - 4, 1e-6);
  EXPECT_FLOAT_EQ(panel()->exposureSpan, 4.0f);
}

TEST_F(AverageTest, WhiteBalanceReferenceKeepsTheRowJustChosen) {
  showImages({12, 10, 8});
  // Two references already on (as a loaded project may leave them), then a third is clicked.
  panel()->row(0)->whiteBalanceReference->value(1);
  panel()->row(1)->whiteBalanceReference->value(1);
  click(panel()->row(2)->whiteBalanceReference);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(panel()->row(i)->isWhiteBalanceReference(), i == 2) << "row " << i;
  // The chosen reference itself carries zero offsets in every channel.
  for (double offset : panel()->row(2)->whiteBalanceOffset) EXPECT_EQ(offset, 0.0);
  // Turning the only reference off clears every offset.
  panel()->row(0)->relativeEvOutput->value(0);  // make row 0's balance differ
  panel()->onWhiteBalanceReference(panel()->row(2));
  EXPECT_NE(panel()->row(0)->whiteBalanceOffset[0], 0.0);
  click(panel()->row(2)->whiteBalanceReference);
  for (int i = 0; i < 3; ++i)
    for (double offset : panel()->row(i)->whiteBalanceOffset) EXPECT_EQ(offset, 0.0);
}

TEST_F(AverageTest, WeightTableFollowsCurveEditsAndDefaults) {
  showImages({12, 10, 8});
  Orx_Expose_Layer* row = panel()->row(1);
  const Orx_Histogram before = row->weightTable;
  const double* cells = row->weightTable.GetArray();
  // Drag the triangle's peak to the right through the real widget.
  OrxCurves* curve = row->weightingCurve;
  const int x = curve->x() + curve->w() / 2, y = curve->y() + 10;
  // The pointer is moved there first, so the press lands on a curve that has already seen the
  // pointer.
  xvfb::mouseMove(window.get(), x, y);
  push(x, y);
  drag(x + 30, y + 20);
  release(x + 30, y + 20);
  // Preset 0 marks a curve edited by hand. Any other value means the drag missed the curve.
  ASSERT_EQ(curve->preset(), 0) << "the drag did not reach the curve";
  auto differs = [](const Orx_Histogram& a, const Orx_Histogram& b) {
    for (int i = 0; i < a.GetNcells(); ++i)
      if (a.GetBinContent(i) != b.GetBinContent(i)) return true;
    return false;
  };
  EXPECT_TRUE(differs(before, row->weightTable));
  const Orx_Histogram edited = row->weightTable;
  click(panel()->defaultsButton);
  // Defaults gives the middle row of three preset 9 and refills its table.
  EXPECT_EQ(curve->preset(), 9);
  EXPECT_TRUE(differs(edited, row->weightTable));
  // The table's storage address is unchanged, so readers holding GetArray see the new weights.
  EXPECT_EQ(row->weightTable.GetArray(), cells);  // written in place
}

TEST_F(AverageTest, MergedStatisticsTextsFromAWorkerThread) {
  showImages({12, 10});
  ImageData level(4, 2);
  orx::RgbHalfRows pixels = level.baseWindow();
  for (int y = 0; y < pixels.height; ++y)
    for (int x = 0; x < pixels.width; ++x) pixels.row(y)[3 * x + 1] = half(x == 0 ? -3.0f : 5.0f);
  pixels.row(1)[1] = half(0.0f);
  std::thread worker(
      [&] { exposer->showMergedStatistics(orx::measureMergedStatistics(level.levels.back())); });
  worker.join();
  // The worker only hands over the measurement. The test waits until mergedHigh turns nonzero
  // before reading the outputs.
  ASSERT_TRUE(xvfb::waitFor([&] { return panel()->mergedHigh != 0; }));
  // The outputs follow from the green extremes: 2^-3 = 0.125, 2^5 = 32, and 5 - (-3) = 8 EV. All 8
  // pixels land in the histogram.
  EXPECT_STREQ(panel()->minLumiOutput->value(), "0.1250");
  EXPECT_STREQ(panel()->maxLumiOutput->value(), "32.00");
  EXPECT_STREQ(panel()->dynamicRangeOutput->value(), "8.00");
  EXPECT_EQ(panel()->mergedHistogramDisplay->evMin, -3.0);
  EXPECT_EQ(panel()->mergedHistogramDisplay->evMax, 5.0);
  EXPECT_EQ(panel()->mergedHistogram.Integral(0, Orx_Histogram::evCells - 1), 8.0);
}

// The render reads a copy whose rows carry their image's place in the loaded list, so that
// a reordered list still pairs each row with its own pyramid.
TEST_F(AverageTest, SettingsPairRowsWithTheirImages) {
  // Loaded in the order of light values 10, 12 and 8. Rows sort brightest first, so row i shows
  // image {1, 0, 2}[i].
  std::vector<orx::Image> loaded = {syntheticImage(-8, 0, 10), syntheticImage(-10, -2, 12),
                                    syntheticImage(-6, 2, 8)};
  showExposer();
  exposer->setImages(loaded);
  exposer->recomputeExposures();
  panel()->row(1)->setIncluded(false);
  panel()->row(2)->whiteBalanceReference->value(1);
  panel()->onWhiteBalanceReference(panel()->row(2));
  panel()->setColorPlus(1);
  const orx::AverageSettings settings = panel()->averageSettings(loaded);
  ASSERT_EQ(settings.rows.size(), 3u);
  EXPECT_TRUE(settings.colorPlus);
  const int identities[] = {1, 0, 2};  // light values 12, 10, 8 from the top
  for (int i = 0; i < 3; ++i) {
    const orx::ExposeRow& copy = settings.rows[size_t(i)];
    const Orx_Expose_Layer* row = panel()->row(i);
    EXPECT_EQ(copy.image, identities[i]);
    EXPECT_EQ(copy.included, i != 1);
    EXPECT_EQ(copy.wbReference, i == 2);
    EXPECT_EQ(copy.relativeEv, row->relativeEv(1));
    EXPECT_EQ(copy.wbOffsets[0], row->whiteBalanceOffset[0]);
    ASSERT_TRUE(copy.weights);
    EXPECT_EQ(copy.weights->cells[2048], row->weightTable.GetBinContent(2048));
    // Each row's weights are copied into their own buffer, not shared with the live table.
    EXPECT_NE(copy.weights->cells.data(), row->weightTable.GetArray());
  }
  // A one-image list gives a snapshot with one row.
  EXPECT_TRUE(panel()->averageSettings({loaded[0]}).rows.size() == 1);
}

}  // namespace

// Background tasks redraw the registered panels when they end; a deleted panel must leave
// that list, or the next task draws through a dangling pointer.
TEST_F(AverageTest, DeletedPanelsLeaveTheRedrawList) {
  auto* average = new averageBlendingUI(0, 0, 400, 300);
  average->connectSignals();
  auto* xdof = new xDOFBlendingUI(0, 0, 400, 300);
  xdof->connectSignals();
  // connectSignals registers each panel in redrawAfterTask, and the destructor must remove it
  // again.
  EXPECT_EQ(redrawAfterTask.count(average) + redrawAfterTask.count(xdof), 2u);
  delete average;
  delete xdof;
  EXPECT_EQ(redrawAfterTask.count(average) + redrawAfterTask.count(xdof), 0u);
}
