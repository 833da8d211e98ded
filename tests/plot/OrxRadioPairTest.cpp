#include "plot/OrxRadioPair.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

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

// One switch: how to build it and read and set its mode, its button labels, the mode that
// a click on each button gives, and setMode rows (value, mode, first on, second on).
struct Switch {
  const char* name;
  std::function<OrxRadioPair*(int y)> build;
  std::function<int(OrxRadioPair*)> mode;
  std::function<void(OrxRadioPair*, int)> setMode;
  const char* first;
  const char* second;
  int firstMode, secondMode;
  std::vector<std::vector<int>> rows;
};

}  // namespace

TEST_F(PlotTest, RadioPairSwitches) {
  const std::vector<Switch> switches = {
      {"axis scaling", [](int y) { return new OrxHistogramAxisScaling(10, y, 300, 20); },
       [](OrxRadioPair* s) { return static_cast<OrxHistogramAxisScaling*>(s)->mode(); },
       [](OrxRadioPair* s, int m) { static_cast<OrxHistogramAxisScaling*>(s)->setMode(m); },
       "Linear", "Logarithmic", 0, 1, {{0, 0, 1, 0}, {1, 1, 0, 1}, {5, 0, 0, 0}}},
      {"point linkage", [](int y) { return new OrxCurvePointLinkage(10, y, 300, 20); },
       [](OrxRadioPair* s) { return static_cast<OrxCurvePointLinkage*>(s)->mode(); },
       [](OrxRadioPair* s, int m) { static_cast<OrxCurvePointLinkage*>(s)->setMode(m); },
       "Spline", "Line", 1, 0, {{0, 0, 0, 1}, {1, 1, 1, 0}, {2, 0, 0, 0}}},
  };
  std::vector<OrxRadioPair*> pairs;
  std::vector<int> changes(switches.size(), 0);
  for (size_t k = 0; k < switches.size(); ++k) {
    pairs.push_back(switches[k].build(10 + 40 * int(k)));
    pairs.back()->signal_changed.connect([&changes, k] { ++changes[k]; });
  }
  show();
  for (size_t k = 0; k < switches.size(); ++k) {
    const Switch& s = switches[k];
    SCOPED_TRACE(s.name);
    OrxRadioPair* pair = pairs[k];
    Orx_Round_Button* first = button(pair, s.first);
    Orx_Round_Button* second = button(pair, s.second);
    ASSERT_TRUE(first && second);
    // Packed left to right after the caption; the first button starts on.
    EXPECT_GE(first->x(), 10 + 10);
    EXPECT_LT(first->x(), second->x());
    EXPECT_EQ(s.mode(pair), s.firstMode);

    click(second);
    EXPECT_EQ(s.mode(pair), s.secondMode);
    click(first);
    EXPECT_EQ(s.mode(pair), s.firstMode);
    EXPECT_EQ(changes[k], 2);
    for (const std::vector<int>& row : s.rows) {
      s.setMode(pair, row[0]);
      EXPECT_EQ(s.mode(pair), row[1]) << row[0];
      EXPECT_EQ(first->value(), row[2]) << row[0];
      EXPECT_EQ(second->value(), row[3]) << row[0];
    }
    EXPECT_EQ(changes[k], 2);  // setting the mode emits nothing
  }
}
