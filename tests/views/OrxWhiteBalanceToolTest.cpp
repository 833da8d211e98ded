// The white-balance tool: offsets sampled by the picker from the merged image, the
// "As Shot" and "Custom" settings, and one change signal per change.
#include <gtest/gtest.h>

#include "views/OrxWhiteBalanceTool.h"

#include <FL/Fl.H>

#include <memory>
#include <vector>

#include "pyramid/previewPyramid.h"
#include "tests/toolkit/DisplayFixture.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Double_Window.h"
#include "toolkit/Orx_Input_Slider.h"
#include "toolkit/Orx_Toggle_Button.h"
#include "toolkit/backgroundTask.h"
#include "views/OrxXYReader.h"
#include "views/canvasLines.h"

namespace {

// The picker lies at (0, 20), 300 x 200, over a level of the same size, so a picker pixel
// is an image pixel.
class WhiteBalance : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb::initToolkit();
    window = std::make_unique<Orx_Double_Window>(300, 240);
    tool = new OrxWhiteBalanceTool(0, 0, 150, 160);
    window->end();
    pyramid.resize(1);
    const vigra::Diff2D size(300, 200);
    orx::configurePreviewPyramid(
        pyramid, orx::PreviewGeometry{size, size, vigra::Diff2D(0, 0), size}, false);
    tool->pyramid = &pyramid;
    tool->signal_changed.connect([this] { ++changes; });
    xvfb::showAndWait(window.get());
    togglePicker();
  }
  // The button's lower part lies under the picker, as in the toolkit window it is moved out.
  void togglePicker() {
    xvfb::mousePush(window.get(), 20, 10);
    xvfb::mouseRelease(window.get(), 20, 10);
  }
  void setPixel(int x, int y, orx::FloatRgb value) {
    const auto view = orx::levelView(pyramid[0], 1);
    view.pixels[y * view.pitch + x] = value;
  }
  void clickPicker(int rx, int ry) {
    xvfb::mouseMove(window.get(), rx, 20 + ry);
    xvfb::mousePush(window.get(), rx, 20 + ry);
    xvfb::mouseRelease(window.get(), rx, 20 + ry);
  }
  int choice() const { return tool->whiteBalanceChoice->value(); }

  std::unique_ptr<Orx_Double_Window> window;
  OrxWhiteBalanceTool* tool;
  std::vector<orx::PyramidPreviewImage<orx::FloatRgb>> pyramid;
  int changes = 0;
};

}  // namespace

TEST_F(WhiteBalance, APointSampleMakesRedAndBlueEqualGreen) {
  setPixel(120, 80, orx::FloatRgb(0.5f, 1.0f, 2.0f));
  clickPicker(120, 80);
  EXPECT_DOUBLE_EQ(tool->redOffset(), 0.5);
  EXPECT_DOUBLE_EQ(tool->blueOffset(), -1.0);
  EXPECT_DOUBLE_EQ(tool->redSlider->slider->value(), 0.5);
  EXPECT_EQ(choice(), 1);  // "Custom"
  EXPECT_EQ(changes, 1);
}

// One pick per press of the button: the next click is the canvas's, until the button is
// pressed again.
TEST_F(WhiteBalance, APickTurnsThePickerOff) {
  setPixel(120, 80, orx::FloatRgb(0.5f, 1.0f, 2.0f));
  setPixel(30, 30, orx::FloatRgb(1.0f, 1.0f, 1.0f));
  clickPicker(120, 80);
  EXPECT_EQ(tool->pickerButton->value(), 0);
  EXPECT_FALSE(tool->picker->active());
  clickPicker(30, 30);
  EXPECT_DOUBLE_EQ(tool->redOffset(), 0.5);
  EXPECT_EQ(changes, 1);
  togglePicker();
  clickPicker(30, 30);
  EXPECT_DOUBLE_EQ(tool->redOffset(), 0.0);
  EXPECT_EQ(changes, 2);
}

TEST_F(WhiteBalance, AnAverageIsCutAtTheImageEdge) {
  // Red = x + 10 y over the 3 x 3 corner: mean 1 + 10; anything outside would raise it.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) setPixel(x, y, orx::FloatRgb(float(x + 10 * y), 0.0f, 0.0f));
  tool->sampleSizeChoice->value(2);  // "5 by 5 average"
  clickPicker(0, 0);
  EXPECT_DOUBLE_EQ(tool->redOffset(), -11.0);
  EXPECT_DOUBLE_EQ(tool->blueOffset(), 0.0);
  EXPECT_EQ(changes, 1);
}

TEST_F(WhiteBalance, ClicksWithoutPixelsChangeNothing) {
  pyramid.clear();
  clickPicker(10, 10);
  EXPECT_EQ(tool->redOffset(), 0.0);
  EXPECT_EQ(choice(), 0);
  EXPECT_EQ(changes, 0);
}

// Workers may be re-placing the pyramid while a task runs: the click waits for its end and
// is then sampled once.
TEST_F(WhiteBalance, AClickDuringATaskIsSampledOnceTheTaskHasEnded) {
  setPixel(10, 10, orx::FloatRgb(0.5f, 1.0f, 2.0f));
  taskState = 1;
  clickPicker(10, 10);
  tool->samplePending();
  EXPECT_EQ(tool->redOffset(), 0.0);
  EXPECT_EQ(changes, 0);
  taskState = 0;
  tool->samplePending();
  tool->samplePending();
  EXPECT_DOUBLE_EQ(tool->redOffset(), 0.5);
  EXPECT_EQ(choice(), 1);
  EXPECT_EQ(changes, 1);
}

TEST_F(WhiteBalance, PickerOffLetsClicksThrough) {
  togglePicker();
  EXPECT_FALSE(tool->picker->active());
  setPixel(10, 10, orx::FloatRgb(0.5f, 1.0f, 2.0f));
  clickPicker(10, 150);
  EXPECT_EQ(changes, 0);
}

TEST_F(WhiteBalance, AsShotZeroesAndCustomRestoresTheOffsets) {
  setPixel(10, 10, orx::FloatRgb(0.5f, 1.0f, 2.0f));
  clickPicker(10, 10);
  tool->whiteBalanceChoice->picked(&tool->whiteBalanceChoice->menu()[0]);  // "As Shot"
  EXPECT_EQ(tool->redOffset(), 0.0);
  EXPECT_EQ(tool->blueSlider->slider->value(), 0.0);
  tool->whiteBalanceChoice->picked(&tool->whiteBalanceChoice->menu()[1]);  // "Custom"
  EXPECT_DOUBLE_EQ(tool->redOffset(), 0.5);
  EXPECT_DOUBLE_EQ(tool->blueOffset(), -1.0);
  EXPECT_EQ(changes, 3);
}

TEST_F(WhiteBalance, ASliderEditIsACustomSetting) {
  togglePicker();  // the picker would take the events over the settings
  Orx_Slider* slider = tool->redSlider->slider;
  const int y = slider->y() + slider->h() / 2;
  xvfb::mousePush(window.get(), slider->x() + slider->w() - 20, y);
  xvfb::mouseDrag(window.get(), slider->x() + slider->w() - 10, y);
  xvfb::mouseRelease(window.get(), slider->x() + slider->w() - 10, y);
  ASSERT_GT(tool->redOffset(), 0.0);
  EXPECT_EQ(choice(), 1);
  EXPECT_DOUBLE_EQ(tool->customRed, tool->redOffset());
  EXPECT_GE(changes, 1);
}
