#include "modules/Orx_TripodAlignment_Layer.h"

#include <FL/Enumerations.H>
#include <gtest/gtest.h>

#include "image/model/ImageData.h"
#include "tests/modules/alignmentFixture.h"
#include "tests/toolkit/DisplayFixture.h"
#include "toolkit/Orx_Input_Slider.h"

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
