// The read-only number display's handling, through the wrapped class that uses it.
#include "toolkit/ValueOutputHandling.h"

#include "tests/toolkit/DisplayFixture.h"
#include "toolkit/Orx_Double_Window.h"
#include "toolkit/Orx_Value_Output.h"

#include <gtest/gtest.h>

namespace {

using ValueOutput = Orx_Value_Output;

}  // namespace

TEST(ValueOutput, DraggingLeavesTheValueAndAReleaseReportsOnlyWhenAsked) {
  xvfb::initToolkit();
  Orx_Double_Window window(200, 50);
  ValueOutput* out = new ValueOutput(50, 10, 100, 20);
  window.end();
  out->range(0, 100);
  out->step(1);
  out->value(40);
  int emitted = 0;
  out->signal_changed.connect([&](Fl_Widget*) { ++emitted; });
  xvfb::showAndWait(&window);

  // Both passes push at x 60 and drag with button 3 to x 190, across most of the widget, yet the
  // value must stay 40; so plain FL_WHEN_RELEASE emits nothing, and only adding
  // FL_WHEN_NOT_CHANGED makes the release emit once.
  for (int when : {int(FL_WHEN_RELEASE), int(FL_WHEN_RELEASE | FL_WHEN_NOT_CHANGED)}) {
    SCOPED_TRACE(when);
    out->when(when);
    emitted = 0;
    xvfb::mousePush(&window, 60, 20, 3);
    for (int x = 70; x < 190; x += 20) xvfb::mouseDrag(&window, x, 20, 3);
    xvfb::mouseRelease(&window, 190, 20, 3);
    EXPECT_EQ(out->value(), 40);
    EXPECT_EQ(emitted, when & FL_WHEN_NOT_CHANGED ? 1 : 0);
  }
}

// A zero step makes the widget refuse every event. With step 1 it takes FL_ENTER, while FL_DRAG
// still returns 0.
TEST(ValueOutput, WithoutAStepNothingIsHandled) {
  ValueOutput out(0, 0, 100, 20);
  out.step(0);
  EXPECT_EQ(out.handle(FL_PUSH), 0);
  EXPECT_EQ(out.handle(FL_ENTER), 0);
  out.step(1);
  EXPECT_EQ(out.handle(FL_ENTER), 1);
  EXPECT_EQ(out.handle(FL_DRAG), 0);
}
