#include "plot/OrxRadioPair.h"

#include <gtest/gtest.h>

#include "plot/OrxCurvePointLinkage.h"
#include "plot/OrxHistogramAxisScaling.h"
#include "tests/plot/PlotFixture.h"
#include "toolkit/Orx_Round_Button.h"

namespace {

// The round button of the group with the given label.
Orx_Round_Button* button(Fl_Group* group, const char* label) {
  for (int i = 0; i < group->children(); ++i)
    if (auto* b = dynamic_cast<Orx_Round_Button*>(group->child(i)))
      if (std::string(b->label()) == label) return b;
  return nullptr;
}

}  // namespace

TEST_F(PlotTest, AxisScalingSwitch) {
  auto* scaling = new OrxHistogramAxisScaling(10, 10, 300, 20);
  int changes = 0;
  scaling->signal_changed.connect([&] { ++changes; });
  show();
  Orx_Round_Button* linear = button(scaling, "Linear");
  Orx_Round_Button* logarithmic = button(scaling, "Logarithmic");
  ASSERT_TRUE(linear && logarithmic);
  EXPECT_EQ(scaling->mode(), 0);
  EXPECT_EQ(linear->value(), 1);
  // Packed left to right after the caption.
  EXPECT_LT(linear->x(), logarithmic->x());
  EXPECT_GE(linear->x(), 10 + 10);

  click(logarithmic);
  EXPECT_EQ(scaling->mode(), 1);
  EXPECT_EQ(changes, 1);
  struct Case {
    int set, mode, linearOn, logOn;
  };
  for (const Case c : {Case{0, 0, 1, 0}, {1, 1, 0, 1}, {5, 0, 0, 0}}) {
    scaling->setMode(c.set);
    EXPECT_EQ(scaling->mode(), c.mode) << c.set;
    EXPECT_EQ(linear->value(), c.linearOn) << c.set;
    EXPECT_EQ(logarithmic->value(), c.logOn) << c.set;
  }
  EXPECT_EQ(changes, 1);  // setting the mode emits nothing
}

TEST_F(PlotTest, PointLinkageSwitch) {
  auto* linkage = new OrxCurvePointLinkage(10, 10, 300, 20);
  int changes = 0;
  linkage->signal_changed.connect([&] { ++changes; });
  show();
  Orx_Round_Button* spline = button(linkage, "Spline");
  Orx_Round_Button* line = button(linkage, "Line");
  ASSERT_TRUE(spline && line);
  EXPECT_EQ(linkage->mode(), 1);
  click(line);
  EXPECT_EQ(linkage->mode(), 0);
  click(spline);
  EXPECT_EQ(linkage->mode(), 1);
  EXPECT_EQ(changes, 2);
  struct Case {
    int set, mode, splineOn, lineOn;
  };
  for (const Case c : {Case{0, 0, 0, 1}, {1, 1, 1, 0}, {2, 0, 0, 0}}) {
    linkage->setMode(c.set);
    EXPECT_EQ(linkage->mode(), c.mode) << c.set;
    EXPECT_EQ(spline->value(), c.splineOn) << c.set;
    EXPECT_EQ(line->value(), c.lineOn) << c.set;
  }
  EXPECT_EQ(changes, 2);
}
