// Light, check and round buttons fit their width to their label.
#include "toolkit/LabelFitting.h"

#include "tests/toolkit/DisplayFixture.h"
#include "tests/toolkit/LabelCheckFixture.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Light_Button.h"
#include "toolkit/Orx_Round_Button.h"

#include <FL/Fl.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Group.H>
#include <gtest/gtest.h>

#include <string>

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

// Built narrower than its items, a choice with its label on the right widens to them, so that
// each item shows whole under each of the toolkit's schemes, but only as far as its label
// still ends inside its group; it never narrows.
TEST(LabelFitting, AChoiceWidensToItsItemsAsFarAsItsGroupLeavesRoom) {
  xvfb::initToolkit();
  const auto item = [](const char* text) {
    return Fl_Menu_Item{text, 0, nullptr, nullptr, 0, FL_NORMAL_LABEL, 0, 12, FL_BLACK};
  };
  const Fl_Menu_Item items[] = {item("Predefinito"), item("Plastic"), item("Gtk+"), item(nullptr)};
  enum Outcome { wholeItems, labelAtTheGroupsEdge, unchanged };
  const struct {
    const char* name;
    int groupWidth, choiceWidth;
    Outcome outcome;
  } rows[] = {
      {"room for every item", 400, 40, wholeItems},
      {"a group too narrow", 180, 40, labelAtTheGroupsEdge},
      {"wide already", 400, 300, unchanged},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Fl_Group group(0, 0, row.groupWidth, 40);
    Fl_Choice choice(10, 10, row.choiceWidth, 20, "Widget Theme");
    choice.align(FL_ALIGN_RIGHT);
    choice.textsize(12);
    choice.menu(items);
    group.end();
    orx::widenToItems(&choice);
    int lw = 0, lh = 0;
    choice.measure_label(lw, lh);
    const int labelEnd = choice.x() + choice.w() + 3 + lw;  // 3: the toolkit's gap
    switch (row.outcome) {
      case wholeItems:
        EXPECT_LE(labelEnd, group.x() + group.w());
        for (const char* scheme : {"none", "plastic", "gtk+"}) {
          Fl::scheme(scheme);
          EXPECT_EQ(orxtest::overflowingItems(&choice), std::vector<std::string>{}) << scheme;
        }
        Fl::scheme("none");
        break;
      case labelAtTheGroupsEdge:
        EXPECT_GT(choice.w(), row.choiceWidth);
        EXPECT_EQ(labelEnd, group.x() + group.w());
        break;
      case unchanged:
        EXPECT_EQ(choice.w(), row.choiceWidth);
        break;
    }
  }
}
