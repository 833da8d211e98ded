#include "modules/ORXProfilerUI.h"

#include <gtest/gtest.h>

#include <FL/Fl_Window.H>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "image/model/ImageData.h"
#include "modules/Orx_Profile_Layer.h"
#include "modules/trcWindow.h"
#include "plot/TGraph.h"
#include "plot/plotting.h"
#include "tests/modules/panelFixture.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Value_Output.h"

namespace {

class ProfilerTest : public ToolkitTest {
 public:
  void SetUp() override {
    ToolkitTest::SetUp();
    orx::initPlotting();
    window->size(416, 360);
    profiler = new ORXProfilerUI(0, 0, 416, 360);
  }
  void TearDown() override {
    ToolkitTest::TearDown();
    orx::deleteTrcWindow();
    orx::shutdownPlotting();
  }
  // Four images whose green means rise by 1 EV from the first: darkest first.
  void showWithFourImages() {
    profiler->connectSignals(orx::trcWindowInstance());
    profiler->setParameterSetName("Generic JPEG");
    show();
    images.clear();
    for (int k = 3; k >= 0; --k) images.push_back(orxtest::syntheticImage(-8 + k, -2 + k, FLT_MAX));
    profiler->setImages(images);
  }
  trcProfilingUI& panel() { return *profiler->trcPanel(); }
  std::vector<double> shownEvs() {
    std::vector<double> evs;
    for (int i = 0; i < panel().rowCount(); ++i)
      evs.push_back(panel().row(i)->relativeEvOutput->value());
    return evs;
  }
  std::vector<double> graphX() {
    const TGraph* g = panel().graph();
    return g ? std::vector<double>(g->GetX(), g->GetX() + g->GetN()) : std::vector<double>{};
  }

  ORXProfilerUI* profiler = nullptr;
  std::vector<orx::Image> images;
};

TEST(RelativeExposures, FollowTheListDirectionInSinglePrecision) {
  const float third = orx::exposureIntervalStep(2);
  EXPECT_EQ(third, 0.33333334f);
  EXPECT_EQ(orx::exposureIntervalStep(0), 1.0f);
  EXPECT_EQ(orx::exposureIntervalStep(1), 0.5f);
  EXPECT_EQ(orx::exposureIntervalStep(-1), 1.0f);
  const struct {
    float step, first, last;
    std::vector<float> expected;
  } cases[] = {
      // Dark to bright: from (n - 1) s down by s.
      {0.5f, -6, -3, {1.5f, 1.0f, 0.5f, 0.0f}},
      // 3 x 0.33333334 rounds to 1.0; each subtraction rounds in float.
      {third, -6, -3, {1.0f, 0.6666666f, 0.33333328f, -5.9604645e-8f}},
      // Bright first (the brightest row dragged to the top): up from 0.
      {0.5f, -3, -6, {0.0f, 0.5f, 1.0f, 1.5f}},
  };
  for (const auto& c : cases) EXPECT_EQ(orx::relativeExposures(4, c.step, c.first, c.last), c.expected);
}

TEST_F(ProfilerTest, RowsGetRelativeExposuresAndPlotAscendingPoints) {
  showWithFourImages();
  ASSERT_EQ(profiler->imageCount(), 4);
  EXPECT_EQ(shownEvs(), (std::vector<double>{3, 2, 1, 0}));
  // The points run from the lowest relative EV up, so that the smooth curve can pass them.
  EXPECT_EQ(graphX(), (std::vector<double>{0, 1, 2, 3}));
  EXPECT_TRUE(orx::trcWindowInstance()->shown());
  EXPECT_EQ(orx::trcWindow().pad->style().title, "Generic JPEG");

  panel().intervalChoice->value(2);
  panel().onIntervalPicked();
  char text[32];
  panel().row(3)->relativeEvOutput->format(text);
  EXPECT_STREQ(text, "-0.0");
  EXPECT_FLOAT_EQ(float(panel().row(0)->relativeEvOutput->value()), 1.0f);
}

// The interval choice as the user meets it: its pop-up lists the three labels, none of them
// a submenu, and each label picked from it numbers the rows by its own step.
TEST_F(ProfilerTest, EachIntervalLabelPickedFromTheMenuGivesItsStep) {
  showWithFourImages();
  Orx_Choice* choice = panel().intervalChoice;
  const struct {
    const char* label;
    double step;
  } items[] = {{"1.0 EV", 1.0}, {"1/2 EV", 0.5}, {"1/3 EV", 1.0 / 3.0}};
  std::vector<std::string> shown;
  for (const Fl_Menu_Item* item = choice->menu(); item && item->label(); item = item->next()) {
    shown.push_back(item->label());
    EXPECT_FALSE(item->submenu()) << item->label();
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"1.0 EV", "1/2 EV", "1/3 EV"}));

  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(items[k].label);
    // The menu opens on the first item; Down k times and Enter pick item k.
    choice->value(0);
    xvfb::whenMenuIsUp([k](Fl_Window* menu) {
      for (int i = 0; i < k; ++i) xvfb::keyDown(menu, FL_Down);
      xvfb::keyDown(menu, FL_Enter);
    });
    click(choice);
    ASSERT_TRUE(choice->text());
    EXPECT_STREQ(choice->text(), items[k].label);
    // Four rows, darkest first: 3, 2, 1 and 0 steps.
    const std::vector<double> evs = shownEvs();
    ASSERT_EQ(evs.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(evs[i], (3 - i) * items[k].step, 1e-6) << i;
  }
}

TEST_F(ProfilerTest, TheLastIncludedRowCannotBeUntickedAndExcludedRowsGiveNoPoints) {
  showWithFourImages();
  panel().excludeAll();
  EXPECT_EQ(graphX().size(), 4u);  // the menu commands do not plot
  panel().intervalChoice->value(1);
  panel().onIntervalPicked();
  EXPECT_TRUE(graphX().empty());
  EXPECT_EQ(shownEvs(), (std::vector<double>{1.5, 1.0, 0.5, 0}));  // still numbered

  // Tick one row, then try to untick it: it is ticked again and plots its one point.
  Orx_Profile_Layer* row = panel().row(1);
  click(row->includeCheck);
  ASSERT_TRUE(row->isIncluded());
  EXPECT_EQ(graphX(), std::vector<double>{1.0});
  click(row->includeCheck);
  EXPECT_TRUE(row->isIncluded());
  EXPECT_EQ(graphX(), std::vector<double>{1.0});

  click(panel().defaultsButton);
  EXPECT_EQ(panel().intervalChoice->value(), 0);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(panel().row(i)->isIncluded());
  EXPECT_EQ(graphX().size(), 4u);
}

TEST_F(ProfilerTest, ControlsFollowTheRowCount) {
  profiler->connectSignals(orx::trcWindowInstance());
  show();
  EXPECT_FALSE(panel().defaultsButton->active());
  EXPECT_FALSE(panel().intervalChoice->active());
  // Selecting all of nothing selects nothing.
  int selections = 0, none = 0;
  profiler->signal_selection.connect([&] { ++selections; });
  profiler->signal_no_selection.connect([&] { ++none; });
  profiler->selectAll();
  EXPECT_EQ(selections, 0);
  EXPECT_EQ(none, 1);

  images = {orxtest::syntheticImage(-8, -2, FLT_MAX)};
  profiler->setImages(images);
  EXPECT_TRUE(panel().defaultsButton->active());
  EXPECT_FALSE(panel().intervalChoice->active());  // keeps its state with one row
  images.push_back(orxtest::syntheticImage(-6, 0, FLT_MAX));
  profiler->setImages(images);
  EXPECT_TRUE(panel().intervalChoice->active());

  profiler->selectAll();
  EXPECT_EQ(selections, 1);
  profiler->removeSelectedImages(images);
  EXPECT_TRUE(images.empty());
  EXPECT_EQ(profiler->imageCount(), 0);
}

}  // namespace
