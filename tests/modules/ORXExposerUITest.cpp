/*
 * Exercises the exposure panel through its public calls. Synthetic images, described by a green
 * range and a light value, go to setImages, and the rows are then read back through averageRow and
 * the xDOF mode's rows. The checks cover the tabs, which mode is shown when a mode is asked for,
 * the order of the rows, display levels, the EV range published to a SceneState, and menu
 * commands. A real bracketed series, loaded from disk with values read by exiftool, checks that
 * order and the relative exposures end to end.
 */
#include "modules/ORXExposerUI.h"

#include <gtest/gtest.h>

#include <FL/Fl.H>

#include <cfloat>
#include <cmath>
#include <sstream>

#include "base/ExiftoolRedirector.h"
#include "engine/SceneState.h"
#include "image/loaders/imageHandlers.h"
#include "image/model/ImageData.h"
#include "image/model/OrxSharedImage.h"
#include "modules/Orx_Expose_Layer.h"
#include "modules/averageBlendingUI.h"
#include "modules/xDOFBlendingUI.h"
#include "plot/Orx_Histogram_Display.h"
#include "tests/modules/panelFixture.h"
#include "toolkit/OrxWidgetBrowser.h"
#include "toolkit/Orx_Tabs.h"
#include "views/OrxImageDisplay.h"

namespace {

using orxtest::syntheticImage;

TEST_F(ExposerTest, TabBarShowsTheThreeBlendingModes) {
  showExposer();
  Orx_Tabs* tabs = nullptr;
  // The search stops at the first Orx_Tabs child, so the tab bar need not be the panel's first
  // child.
  for (int i = 0; i < exposer->children() && !tabs; ++i)
    tabs = dynamic_cast<Orx_Tabs*>(exposer->child(i));
  ASSERT_NE(tabs, nullptr);
  std::vector<std::string> labels;
  for (int i = 0; i < tabs->children(); ++i) labels.push_back(tabs->child(i)->label());
  EXPECT_EQ(labels, (std::vector<std::string>{"Average", "Separation", "Creative"}));
  EXPECT_EQ(exposer->activeMode(), 0);
  EXPECT_TRUE(exposer->average()->visible());
  EXPECT_EQ(exposer->minimumPreviewLevels(), 1);
}

TEST_F(ExposerTest, ModeSelectionKeepsTheModeForXdof) {
  showExposer();
  int changes = 0;
  exposer->signal_mode_changed.connect([&] { ++changes; });
  const struct {
    int asked, shown, minimumLevels;
  } cases[] = {{2, 2, 2}, {3, 2, 2}, {1, 1, 1}, {7, 1, 1}, {0, 0, 1}};
  for (const auto& k : cases) {
    exposer->setActiveMode(k.asked);
    EXPECT_EQ(exposer->activeMode(), k.shown) << "asked " << k.asked;
    EXPECT_EQ(exposer->visibleMode()->visible(), 1) << "asked " << k.asked;
    EXPECT_FALSE(exposer->xdof()->visible());
    EXPECT_EQ(exposer->minimumPreviewLevels(), k.minimumLevels);
  }
  EXPECT_EQ(changes, 0);  // only the user's tab switch reports
}

TEST_F(ExposerTest, RowsComeDarkestFirst) {
  auto named = [](double greenMean, float lightValue) {
    return syntheticImage(greenMean - 3, greenMean + 3, lightValue);
  };
  const struct {
    const char* name;
    std::vector<std::pair<double, float>> images;  // green mean, light value
    // FLT_MAX stands for an image with no light value.
    std::vector<size_t> order;                     // indices into images, top first
  } cases[] = {
      {"light values", {{0, 12}, {0, 10}, {0, 14}}, {2, 0, 1}},
      {"green means", {{-1, FLT_MAX}, {-4, FLT_MAX}, {2, FLT_MAX}}, {1, 0, 2}},
      // One image without a light value: the green mean orders them all.
      {"mixed", {{-1, 12}, {-4, FLT_MAX}, {2, 2}}, {1, 0, 2}},
  };
  showExposer();
  for (const auto& k : cases) {
    std::vector<orx::Image> images;
    for (const auto& [mean, lv] : k.images) images.push_back(named(mean, lv));
    exposer->setImages(images);
    for (size_t j = 0; j < k.order.size(); ++j) {
      EXPECT_EQ(averageRow(int(j))->image.data, images[k.order[j]].data) << k.name << " row " << j;
      EXPECT_EQ(exposer->xdof()->row(int(j))->image.data, images[k.order[j]].data);
    }
  }
  // Equal keys by path, whatever order the collection gives.
  orx::Image a = syntheticImage(-3, 3, 10), b = syntheticImage(-3, 3, 10);
  // a and b share every sort key, so only their file names can decide the order. The test does not
  // assume which name sorts first.
  const bool aFirst = a.fileName() < b.fileName();
  for (const std::vector<orx::Image>& images : {std::vector<orx::Image>{a, b}, {b, a}}) {
    exposer->setImages(images);
    EXPECT_EQ(averageRow(0)->image.data, (aFirst ? a : b).data);
  }
}

TEST_F(ExposerTest, RowsTakeTheDisplaySettingsAndTheirHistograms) {
  showExposer();
  exposer->setImages({syntheticImage(-9, -1, 12), syntheticImage(-7, 1, 10)});
  for (int i = 0; i < 2; ++i) {
    Orx_Expose_Layer* row = averageRow(i);
    EXPECT_EQ(row->histogramDisplay->source, &row->image.data->histograms[1]);
    // The white level is 2 raised to the image's green maximum, and the default display range puts
    // black 8 EV below it (÷256).
    EXPECT_DOUBLE_EQ(row->thumbnail->lut.whiteLevel, std::exp2(row->imageData().maximum[1]));
    EXPECT_DOUBLE_EQ(row->thumbnail->lut.blackLevel, row->thumbnail->lut.whiteLevel / 256);
    // Rows are stacked 85 pixels apart, starting at the top of the layer list.
    EXPECT_EQ(row->y(), exposer->average()->layerList()->y() + 85 * i);
  }
  exposer->setDisplayRange(10);
  // A display range of 10 puts black 10 EV below white: 2^10 = 1024.
  EXPECT_DOUBLE_EQ(averageRow(1)->thumbnail->lut.blackLevel,
                   averageRow(1)->thumbnail->lut.whiteLevel / 1024);
  // The xDOF rows show each image's own green range on a linear axis.
  Orx_Expose_Layer* xdofRow = exposer->xdof()->row(1);
  EXPECT_EQ(xdofRow->histogramDisplay->axisMode, 0);
  EXPECT_EQ(xdofRow->histogramDisplay->evMin, -7);
  EXPECT_EQ(xdofRow->histogramDisplay->evMax, 1);
}

TEST_F(ExposerTest, PublishedRangeFromTheIncludedRowsWithinTheHistogramWidth) {
  showExposer();
  const struct {
    const char* name;
    double lowest, highest;  // of the bottom and the top included image
    float lo, hi;
  } cases[] = {
      {"20 EV", -14, 6, -14, 6},
      {"40 EV", -30, 10, float(10 - 31.9921875), 10},
  };
  orx::SceneState scene;
  for (const auto& k : cases) {
    // The first and last rows are excluded: the range comes from the middle ones.
    std::vector<orx::Image> images = {syntheticImage(-1, 12, 16), syntheticImage(-4, k.highest, 14),
                                      syntheticImage(k.lowest, -2, 12), syntheticImage(-40, -20, 10)};
    // The bottom included image's channel 0 minimum is set to the same low as its green range.
    images[2].data->minimum[0] = float(k.lowest);
    exposer->setImages(images);
    averageRow(0)->setIncluded(false);
    averageRow(3)->setIncluded(false);
    averageRow(1)->setRelativeEv(1, 3);
    averageRow(2)->setRelativeEv(1, 3);  // same exposure scale: no shift
    exposer->publishValueRange(scene);
    const orx::SceneState& state = scene;
    EXPECT_FLOAT_EQ(state.evHigh, k.hi) << k.name;
    EXPECT_FLOAT_EQ(state.evLow, k.lo) << k.name;
  }
  // With no row included, the published range falls back to ±15.99609375 EV.
  exposer->excludeAll();
  exposer->publishValueRange(scene);
  EXPECT_FLOAT_EQ(scene.evLow, -15.99609375f);
  EXPECT_FLOAT_EQ(scene.evHigh, 15.99609375f);
}

TEST_F(ExposerTest, MenuCommandsReachTheVisibleMode) {
  showExposer();
  exposer->setImages({syntheticImage(-9, -1, 12), syntheticImage(-7, 1, 10),
                      syntheticImage(-5, 3, 8)});
  int includeChanges = 0, selections = 0, noSelections = 0;
  exposer->signal_include_changed.connect([&] { ++includeChanges; });
  exposer->signal_selection.connect([&] { ++selections; });
  exposer->signal_no_selection.connect([&] { ++noSelections; });
  exposer->selectAll();
  std::vector<orx::Image> selected;
  exposer->selectedImages(selected);
  ASSERT_EQ(selected.size(), 3u);
  EXPECT_EQ(selected.front().data, averageRow(2)->image.data);  // last row first
  // 15 is the colour the toolkit gives a selected row. The xDOF row below stays unselected, so the
  // selection reached only the visible mode.
  EXPECT_EQ(averageRow(0)->color(), 15u);
  EXPECT_EQ(exposer->xdof()->row(0)->selected, false);
  exposer->excludeSelected();
  EXPECT_FALSE(averageRow(1)->isIncluded());
  exposer->deselectAll();
  exposer->includeAll();
  EXPECT_TRUE(averageRow(1)->isIncluded());
  // excludeSelected and includeAll report one include change each. selectAll reports one selection
  // and deselectAll reports one empty selection.
  EXPECT_EQ(includeChanges, 2);
  EXPECT_EQ(selections, 1);
  EXPECT_EQ(noSelections, 1);
}

// The real bracket: light values as the metadata tool gives them, histograms counted from
// the loaded pixels.
class RealSeriesTest : public ExposerTest {
 public:
  // With exiftool's -n and -s3 options, only the tag's numeric value is printed. std::stod throws
  // if that output holds no number.
  static double exifNumber(const std::string& file, const char* tag) {
    std::string out;
    EXPECT_TRUE(orx::runExiftool({"-n", "-s3", std::string("-") + tag, file}, out)) << file;
    return std::stod(out);
  }
  static orx::Image open(const std::string& file) {
    // Only the file handler is registered, so the image is decoded from the file on disk.
    OrxSharedImage::clearHandlers();
    OrxSharedImage::addHandler(orx::fileImageHandler);
    orx::Image image(file);
    ImageData& data = *image.data;
    const orx::RgbHalfRows rows = data.baseWindow();
    // All three histograms are emptied and recounted from every pixel of the base window, one bin
    // hit per channel value.
    for (int c = 0; c < 3; ++c) data.histograms[c].Reset();
    for (int y = 0; y < rows.height; ++y)
      for (int x = 0; x < rows.width; ++x)
        for (int c = 0; c < 3; ++c)
          data.histograms[c].AddBinContent(data.histograms[c].FindBin(float(rows.row(y)[3 * x + c])));
    data.lightValue = float(exifNumber(file, "LightValue"));
    return image;
  }
};

TEST_F(RealSeriesTest, BracketComesDarkestFirstWithExifExposures) {
  const std::string dir = std::string(ORX_TESTDATA_DIR) + "/bracketed-fairy-phone/";
  std::vector<orx::Image> images;
  for (const char* name : {"fairy_ev0.jpg", "fairy_ev+2.jpg", "fairy_ev-2.jpg", "fairy_ev+1.jpg",
                           "fairy_ev-1.jpg"})
    images.push_back(open(dir + name));
  showExposer();
  exposer->setImages(images);
  exposer->recomputeExposures();
  xvfb::pump(0.2);
  averageBlendingUI* panel = exposer->average();
  ASSERT_EQ(panel->rowCount(), 5);
  EXPECT_FALSE(panel->isAutoExposure());
  // The files are given in mixed order, and the rows must come back sorted from −2 EV to +2 EV.
  const char* expected[] = {"fairy_ev-2.jpg", "fairy_ev-1.jpg", "fairy_ev0.jpg",
                            "fairy_ev+1.jpg", "fairy_ev+2.jpg"};
  const std::string first = panel->row(0)->fileName;
  const double firstExposure =
      std::log2(exifNumber(first, "ExposureTime") * exifNumber(first, "ISO"));
  for (int i = 0; i < 5; ++i) {
    const std::string file = panel->row(i)->fileName;
    EXPECT_EQ(file, dir + expected[i]);
    // A longer time or a higher ISO: a brighter image, so a lower relative EV.
    const double exposure = std::log2(exifNumber(file, "ExposureTime") * exifNumber(file, "ISO"));
    // Each row's EV relative to the top row must match log2(time × ISO) of the top image minus
    // that of this image, within 0.01 EV.
    EXPECT_NEAR(panel->row(i)->relativeEv(1) - panel->row(0)->relativeEv(1),
                firstExposure - exposure, 0.01)
        << file;
  }
  // Nominally 4 EV, from −2 to +2. The measured span is checked near 4.03.
  EXPECT_NEAR(panel->exposureSpan, 4.03, 0.01);
}

}  // namespace
