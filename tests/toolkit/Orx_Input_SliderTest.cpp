/*
 * A fixture builds a window holding one Orx_Input_Slider and gives both parts the range 0 to 100
 * with step 1. For each value the control emits, it records the value itself, whether the group's
 * changed flag was set and what the field showed while the slot ran. The tests cover the layout of
 * the two parts, clamping of a typed value, dragging, and silence for values set by code.
 */
#include "toolkit/Orx_Input_Slider.h"

#include "tests/toolkit/DisplayFixture.h"
#include "toolkit/Orx_Double_Window.h"
#include "toolkit/changeMark.h"

#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <vector>

namespace {

class InputSlider : public ::testing::Test {
protected:
  void SetUp() override {
    xvfb::initToolkit();
    window = new Orx_Double_Window(300, 60);
    control = new Orx_Input_Slider(10, 10, 200, 20, "Gamma");
    window->end();
    // Both parts get the same range, because clamping is checked on each of them.
    for (Fl_Valuator* v : {(Fl_Valuator*)control->input, (Fl_Valuator*)control->slider}) {
      v->range(0, 100);
      v->step(1);
    }
    control->signal_value_changed.connect([this](double v) {
      emitted.push_back(v);
      groupMarkedDuringSlot.push_back(control->changed() != 0);
      fieldDuringSlot.push_back(control->input->value());
    });
    xvfb::showAndWait(window);
  }
  void TearDown() override { delete window; }

  Orx_Double_Window* window;
  Orx_Input_Slider* control;
  std::vector<double> emitted;
  std::vector<bool> groupMarkedDuringSlot;
  std::vector<double> fieldDuringSlot;
};

}  // namespace

// The field keeps 35 pixels and the slider takes the rest: 200 - 35 = 165 at x 45, and after the
// resize 120 - 35 = 85 at x 55.
TEST_F(InputSlider, LaysOutItsTwoParts) {
  EXPECT_EQ(control->input->x(), 10);
  EXPECT_EQ(control->input->w(), 35);
  EXPECT_EQ(control->slider->x(), 45);
  EXPECT_EQ(control->slider->w(), 165);
  control->resize(20, 15, 120, 25);
  EXPECT_EQ(control->input->x(), 20);
  EXPECT_EQ(control->input->w(), 35);
  EXPECT_EQ(control->input->h(), 25);
  EXPECT_EQ(control->slider->x(), 55);
  EXPECT_EQ(control->slider->w(), 85);
}

TEST_F(InputSlider, ATypedValueBeyondTheRangeIsClampedOnBothParts) {
  xvfb::click(control->input);
  xvfb::pressKey(window, FL_End);
  xvfb::pressKey(window, FL_BackSpace);
  xvfb::typeText(window, "150");
  EXPECT_TRUE(emitted.empty());  // nothing before Enter
  // Enter commits the text: 150 is clamped to the upper bound 100, and a single value is emitted.
  xvfb::pressKey(window, FL_Enter, "\r");
  ASSERT_EQ(emitted.size(), 1u);
  EXPECT_EQ(emitted[0], 100);
  EXPECT_EQ(control->input->value(), 100);
  EXPECT_EQ(control->slider->value(), 100);
  EXPECT_TRUE(groupMarkedDuringSlot[0]);
  // The group's changed flag is set while the slots run and cleared afterwards; the slider keeps
  // its change mark.
  EXPECT_FALSE(control->changed());
  EXPECT_TRUE(orx::hasChangeMark(control->slider));
}

TEST_F(InputSlider, DraggingTheSliderUpdatesTheFieldAndEmitsEachValue) {
  Orx_Slider* s = control->slider;
  const int y = s->y() + s->h() / 2;
  xvfb::mousePush(window, s->x() + 5, y);
  // In 30-pixel steps from 20 to below 165 this gives five drags (20, 50, 80, 110, 140), so at
  // least four values are expected.
  for (int x = s->x() + 20; x < s->x() + s->w(); x += 30) xvfb::mouseDrag(window, x, y);
  xvfb::mouseRelease(window, s->x() + s->w() - 10, y);
  ASSERT_GE(emitted.size(), 4u);
  for (size_t i = 0; i < emitted.size(); ++i) {
    // The field must already show each value when the slots receive it.
    EXPECT_EQ(fieldDuringSlot[i], emitted[i]) << i;  // the field is set before the slots run
    EXPECT_TRUE(groupMarkedDuringSlot[i]);
    if (i) {
      EXPECT_GT(emitted[i], emitted[i - 1]);
    }
  }
  EXPECT_EQ(control->input->value(), s->value());
}

TEST_F(InputSlider, ValuesSetByCodeEmitNothing) {
  control->input->value(30);
  control->slider->value(30);
  // Pumping events lets any queued callback run before the check that nothing was emitted.
  xvfb::pump(0.02);
  EXPECT_TRUE(emitted.empty());
}
