#include "modules/Orx_TripodAlignment_Layer.h"

#include <FL/Enumerations.H>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "image/model/ImageData.h"
#include "tests/modules/alignmentFixture.h"
#include "tests/toolkit/DisplayFixture.h"
#include "toolkit/Orx_Input_Slider.h"

// Every orientation shows a stored shift so that storing what is shown gives it back.
TEST(TripodShiftOrientation, ShownShiftsStoreBack) {
  const struct {
    int orientation, h, v;  // shown for the stored (3, -2)
  } cases[] = {{1, 3, -2}, {2, -3, -2}, {3, -3, 2}, {4, 3, 2}, {5, -2, 3},
               {6, 2, 3},  {7, 2, -3},  {8, -2, -3}, {0, 3, -2}, {9, 3, -2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation);
    int h = 0, v = 0, x = 0, y = 0;
    orx::shownShift(c.orientation, 3, -2, h, v);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(v, c.v);
    orx::storedShift(c.orientation, h, v, x, y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, -2);
  }
}

TEST(TripodShiftOrientation, RestoredValuesAreBounded) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double value;
    int bounded;
  } cases[] = {{2.9, 2}, {-2.9, -2}, {nan, 0}, {1e30, 300}, {-1e30, -300}, {300.5, 300}};
  for (const auto& c : cases) EXPECT_EQ(orx::boundedShift(c.value, 300), c.bounded) << c.value;
}

class TripodRowTest : public ToolkitTest {};

// A row of an image shown in orientation 6: the sliders show the turned shift, and a value
// typed into the Horizontal field is stored turned back, then announced.
TEST_F(TripodRowTest, SlidersShowAndStoreTheShiftInTheDisplayOrientation) {
  orx::Image image = alignment::makeImage(64, 48, [](int x, int y, int) {
    return alignment::texture(x, y);
  });
  image.data->orientation = 6;
  image.data->tripodShiftX = 3;
  image.data->tripodShiftY = -2;
  window->begin();
  auto* row = new Orx_TripodAlignment_Layer(0, 0, 400, 85);
  row->setImage(image);
  int announced = 0;
  row->signal_shift_changed.connect([&] { ++announced; });
  show();
  row->showShift();
  EXPECT_EQ(row->horizontal->input->value(), 2);
  EXPECT_EQ(row->vertical->input->value(), 3);
  row->storeShift();
  EXPECT_EQ(image.data->tripodShiftX, 3);
  EXPECT_EQ(image.data->tripodShiftY, -2);

  click(row->horizontal->input);
  xvfb::pressKey(window.get(), FL_End);
  for (int i = 0; i < 3; ++i) xvfb::pressKey(window.get(), FL_BackSpace);
  type("-5");
  xvfb::pressKey(window.get(), FL_Enter, "\r");
  EXPECT_EQ(announced, 1);
  EXPECT_EQ(image.data->tripodShiftX, 3);  // H -5, V 3: stored (3, 5)
  EXPECT_EQ(image.data->tripodShiftY, 5);

  // Values set by code are not limited to the slider range, but the stored shift is to the
  // image size.
  row->showValues(1e9, -1e9);
  row->storeShift();
  EXPECT_EQ(image.data->tripodShiftX, -64);
  EXPECT_EQ(image.data->tripodShiftY, -48);
}
