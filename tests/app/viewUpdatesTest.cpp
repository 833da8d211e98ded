// The views of the running application with the real render passes: opened images reach
// the Navigator merged and tone-mapped, and a changed setting renders them again.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"
#include "app/OrxOpenRoad.h"
#include "app/OrxParameterSets.h"
#include "app/OrxSaveRoad.h"
#include "engine/render/levelAreas.h"
#include "modules/ORXExposerUI.h"
#include "tests/app/ParameterFixture.h"
#include "tests/image/imageTestFixture.h"
#include "toolkit/Orx_Tabs.h"
#include "toolkit/backgroundTask.h"
#include "tonemap/ORXCompressorUI.h"
#include "views/OrxImageNavigator.h"
#include "views/navigatorUI.h"

using namespace orxtest;

namespace {

// The green channel of the output window, row by row.
std::vector<float> greenOf(orx::PyramidPreviewImage<orx::FloatRgb>& level) {
  std::vector<float> green;
  const orx::BufferRect w = orx::windowArea(level);
  for (int y = w.y0; y < w.y1; ++y)
    for (int x = w.x0; x < w.x1; ++x) green.push_back(level.rowBegin(y)[x][1]);
  return green;
}

class ViewUpdates : public ParameterApp {
 protected:
  void SetUp() override {
    ParameterApp::SetUp();
    start(true);
  }
};

}  // namespace

TEST_F(ViewUpdates, OpenedImagesReachTheNavigatorAndAnOperatorChangeRendersThemAgain) {
  const std::string a = testData("bracketed-night-aeb-tiny/DSC08201.JPG");
  const std::string b = testData("bracketed-night-aeb-tiny/DSC08203.JPG");
  char* arguments[] = {const_cast<char*>("orxgui"), const_cast<char*>(a.c_str()),
                       const_cast<char*>(b.c_str())};
  app().openRoad->openCommandLineImages(3, arguments);
  navigatorUI& views = *app().windows->navigator;
  ASSERT_EQ(views.imagesLoaded, 1);
  ASSERT_EQ(taskState.load(), taskIdle);
  ASSERT_EQ(views.navigator->level, &views.session.navigatorSet().output[0]);
  const std::vector<float> simplex = greenOf(views.session.navigatorSet().output[0]);
  ASSERT_FALSE(simplex.empty());
  const auto [lo, hi] = std::minmax_element(simplex.begin(), simplex.end());
  EXPECT_GT(*hi - *lo, 1.0f) << "a flat picture";
  // The merged range reached the render state and the operator panels' reference range.
  const orx::SceneState& state = views.scene;
  EXPECT_LT(state.evLow2, state.evHigh2);

  ORXCompressorUI& compressor = *app().windows->compressor;
  compressor.tabs->value(compressor.receptorTab);
  compressor.signal_operator_selected.emit();
  const std::vector<float> receptor = greenOf(views.session.navigatorSet().output[0]);
  ASSERT_EQ(receptor.size(), simplex.size());
  EXPECT_NE(receptor, simplex);
  EXPECT_EQ(compressor.previewPyramidMode(), 1);
}
