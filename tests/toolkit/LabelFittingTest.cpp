// Light, check and round buttons fit their width to their label.
#include "toolkit/LabelFitting.h"

#include "tests/toolkit/DisplayFixture.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Light_Button.h"
#include "toolkit/Orx_Round_Button.h"

#include <gtest/gtest.h>

namespace {

using CheckButton = Orx_Check_Button;

// Built 300 wide, the button takes the width of its label; a smaller label size makes it at
// least the 4 pixels of the size narrower.
template <class Button>
void expectFitted(const char* name) {
  SCOPED_TRACE(name);
  Button b(10, 10, 300, 20, "HDRI Creation");
  const int at14 = b.w();
  EXPECT_LT(at14, 300);
  EXPECT_GT(at14, 14 + 6 + 50);
  b.labelsize(10);
  EXPECT_LE(b.w(), at14 - 4);
}

}  // namespace

TEST(LabelFitting, EveryLightButtonFitsItsLabel) {
  xvfb::initToolkit();
  expectFitted<Orx_Light_Button>("light");
  expectFitted<Orx_Check_Button>("check");
  expectFitted<Orx_Round_Button>("round");
}

// A flat box has no frame, and no label measures 0: width = label size + 6.
TEST(LabelFitting, WidthFollowsTheLabelSize) {
  xvfb::initToolkit();
  CheckButton b(10, 10, 300, 20);
  b.box(FL_FLAT_BOX);
  b.labelsize(14);
  EXPECT_EQ(b.w(), 20);
  b.labelsize(10);
  EXPECT_EQ(b.w(), 16);
  EXPECT_EQ(b.x(), 10);
  EXPECT_EQ(b.h(), 20);
}

TEST(LabelFitting, ASmallerFontNarrowsTheButtonButANewTextDoesNot) {
  xvfb::initToolkit();
  CheckButton b(0, 0, 10, 20, "Show custom input devices");
  const int at14 = b.w();
  EXPECT_GT(at14, 14 + 6 + 50);  // the constructor fitted it to its label
  b.labelsize(10);
  EXPECT_LE(b.w(), at14 - 4);  // 4 pixels of label size plus a narrower text
  const int at10 = b.w();
  b.label("Short");
  EXPECT_EQ(b.w(), at10);
  b.labelfont(FL_COURIER);
  EXPECT_NE(b.w(), at10);  // refitted to the short text in another font
}
