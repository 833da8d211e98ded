/*
 * Checks that a click flips the value and the arrow label before the slots connected to the button
 * run. It also checks that value(0) from code restores the collapsed arrow and returns whether it
 * changed anything.
 */
#include "toolkit/OrxCollapseButton.h"

#include "tests/toolkit/DisplayFixture.h"
#include "toolkit/Orx_Double_Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(CollapseButton, AClickFlipsTheArrowAndCodeSetsItBack) {
  xvfb::initToolkit();
  Orx_Double_Window window(100, 50);
  OrxCollapseButton* b = new OrxCollapseButton(10, 10, 20, 20, "Section");
  window.end();
  EXPECT_EQ(b->x(), 10);
  EXPECT_EQ(b->w(), 20);
  EXPECT_EQ(b->value(), 0);
  EXPECT_STREQ(b->label(), "@2>");
  std::vector<std::string> labelsSeenByClickSlots;
  b->signal_clicked.connect([&](Fl_Widget* w) { labelsSeenByClickSlots.push_back(w->label()); });
  xvfb::showAndWait(&window);

  xvfb::click(b);
  EXPECT_EQ(b->value(), 1);
  EXPECT_STREQ(b->label(), "@>");
  ASSERT_EQ(labelsSeenByClickSlots.size(), 1u);  // the button's own slot ran first
  EXPECT_EQ(labelsSeenByClickSlots[0], "@>");

  // The first value(0) changes 1 to 0 and returns 1; the second finds 0 already and returns 0.
  EXPECT_EQ(b->value(0), 1);
  EXPECT_STREQ(b->label(), "@2>");
  EXPECT_EQ(b->value(0), 0);
  xvfb::click(b);
  xvfb::click(b);
  EXPECT_EQ(b->value(), 0);
  EXPECT_STREQ(b->label(), "@2>");
}
