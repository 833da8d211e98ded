/*
 * Tests the tone-mapping panel with its four operator tabs: identity, simplex, receptor and
 * compressor. It covers which panel shows after a reset, the fact that only a user's tab click
 * announces the operator, and how ranges reach every panel. It also covers project sections loaded
 * and saved silently, and undo history cleared by reset. The fixture builds the module in a shown
 * window and records each of the module's three signals by name in a log, so tests compare exactly
 * what was announced.
 */
#include "tonemap/ORXCompressorUI.h"

#include <FL/Fl.H>

#include <algorithm>
#include <string>
#include <vector>

#include "base/json.h"
#include "tests/toolkit/DisplayFixture.h"
#include "tonemap/OrxHistory.h"
#include "tonemap/compressorMappingUI.h"
#include "tonemap/identityMappingUI.h"
#include "tonemap/receptorMappingUI.h"
#include "tonemap/simplexMappingUI.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Input_Slider.h"
#include "toolkit/Orx_Tabs.h"

namespace {

class CompressorPanelTest : public ToolkitTest {
public:
  // The log handlers are connected after reset, so only what a test does afterwards is recorded.
  void SetUp() override {
    ToolkitTest::SetUp();
    window->size(436, 480);
    module = new ORXCompressorUI(10, 10, 416, 450);
    module->connectSignals();
    module->reset();
    module->signal_operator_selected.connect([this] { log.push_back("selected"); });
    module->signal_operator_changed.connect([this] { log.push_back("operator"); });
    module->signal_post_processing_changed.connect([this] { log.push_back("post-processing"); });
    show();
  }

  // Lists the visible panels in a fixed order, so a test can expect exactly one.
  std::vector<Fl_Widget*> shownPanels() const {
    std::vector<Fl_Widget*> shown;
    for (Fl_Widget* p : {static_cast<Fl_Widget*>(module->identity),
                         static_cast<Fl_Widget*>(module->simplex),
                         static_cast<Fl_Widget*>(module->receptor),
                         static_cast<Fl_Widget*>(module->compressor)})
      if (p->visible()) shown.push_back(p);
    return shown;
  }

  // A user's click on a tab's label.
  void clickTab(Fl_Widget* tab) {
    Orx_Tabs* tabs = module->tabs;
    for (int x = tabs->x(); x < tabs->x() + tabs->w(); ++x) {
      if (tabs->which(x, tabs->y() + 5) != tab) continue;
      xvfb::mouseMove(window.get(), x, tabs->y() + 5);
      push(x, tabs->y() + 5);
      release(x, tabs->y() + 5);
      return;
    }
    FAIL() << "no tab " << tab->label();
  }

  ORXCompressorUI* module = nullptr;
};

TEST_F(CompressorPanelTest, ResetShowsSimplexAlone) {
  EXPECT_EQ(shownPanels(), std::vector<Fl_Widget*>{module->simplex});
  EXPECT_EQ(module->activeOperator(), orx::simplexOperator);
  EXPECT_EQ(module->activeMapping(), module->simplex);
  // A fresh module expects pyramid mode 1, the mode that builds only the reference level.
  EXPECT_EQ(module->requiredPyramidMode(), 1);
}

TEST_F(CompressorPanelTest, OnlyAUsersTabSwitchAnnouncesTheOperator) {
  struct Step {
    Fl_Widget* tab;
    bool byUser;
    orx::ToneMappingOperator active;
    int requiredMode;
    std::vector<std::string> signals;
  };
  const std::vector<Step> steps = {
      {module->compressorTab, true, orx::compressorOperator, 3, {"selected"}},
      {module->identityTab, false, orx::identityOperator, 1, {}},
      {module->receptorTab, true, orx::receptorOperator, 1, {"selected"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.tab->label());
    log.clear();
    if (s.byUser) {
      clickTab(s.tab);
    } else {
      // Setting the tab directly switches the active operator and the required mode, but emits no
      // signal; panel visibility is only checked after real clicks.
      module->tabs->value(s.tab);
    }
    EXPECT_EQ(module->activeOperator(), s.active);
    EXPECT_EQ(module->requiredPyramidMode(), s.requiredMode);
    EXPECT_EQ(log, s.signals);
    if (s.byUser) {
      EXPECT_EQ(shownPanels(), std::vector<Fl_Widget*>{module->activeMapping()});
    }
  }
}

TEST_F(CompressorPanelTest, RangesReachEveryPanel) {
  module->setDynamicRange(10);
  for (OrxMappingBase* p : {static_cast<OrxMappingBase*>(module->identity),
                            static_cast<OrxMappingBase*>(module->simplex),
                            static_cast<OrxMappingBase*>(module->receptor),
                            static_cast<OrxMappingBase*>(module->compressor)}) {
    EXPECT_DOUBLE_EQ(p->dynamicRange->input->value(), 10);
    EXPECT_NEAR(p->visibleRange().ymin, -10, 1e-9);
  }
  EXPECT_FALSE(module->identity->dynamicRange->active());

  // The Identity output spans the input range; its Defaults go back to 8 EV, announced once.
  module->setInputRange(-4, 8);
  // The identity range is the width of the input range: 8 - (-4) = 12. The exposure limit follows
  // it, and the simplex view starts at -12.
  EXPECT_DOUBLE_EQ(module->identity->dynamicRange->input->value(), 12);
  EXPECT_DOUBLE_EQ(module->identity->exposure->input->maximum(), 12);
  EXPECT_NEAR(module->simplex->visibleRange().xmin, -12, 1e-9);
  clickTab(module->identityTab);
  log.clear();
  click(module->identity->defaultsButton);
  EXPECT_DOUBLE_EQ(module->identity->dynamicRange->input->value(), 8);
  EXPECT_EQ(log, std::vector<std::string>{"operator"});
}

// After a reset, a project's Identity section comes out as in a fresh module that is given
// the same input range afterwards, even where the last range had narrowed the limits: a
// lower Exposure, a higher one, one beyond a fresh panel's limits.
TEST_F(CompressorPanelTest, AResetIdentityTakesAProjectAsAFreshOne) {
  using orx::json::Object;
  // A second module, given the project first and the range afterwards, serves as the reference.
  // The loop covers an exposure below, above and beyond the limits.
  ORXCompressorUI* fresh = new ORXCompressorUI(10, 10, 416, 450);
  window->add(fresh);
  fresh->connectSignals();
  fresh->reset();
  struct Shown {
    double exposure, low, high, dynamicRange, rangeLow, rangeHigh;
    bool operator==(const Shown& o) const {
      return exposure == o.exposure && low == o.low && high == o.high &&
             dynamicRange == o.dynamicRange && rangeLow == o.rangeLow && rangeHigh == o.rangeHigh;
    }
  };
  const auto shown = [](const ORXCompressorUI& m) {
    const identityMappingUI& i = *m.identity;
    return Shown{i.exposure->input->value(), i.exposure->slider->minimum(),
                 i.exposure->slider->maximum(), i.dynamicRange->input->value(),
                 i.dynamicRange->slider->minimum(), i.dynamicRange->slider->maximum()};
  };
  for (const double stored : {-3.0, 7.5, 40.0}) {
    SCOPED_TRACE(stored);
    const Object project{{"ORXCompressor",
                          Object{{"Identity", Object{{"PostProcessing", Object{{"Exposure", stored}}}}}}}};
    module->setInputRange(-1, 2);
    module->reset();
    module->loadSettings(project);
    fresh->reset();
    fresh->loadSettings(project);
    fresh->setInputRange(-1, 2);
    EXPECT_TRUE(shown(*module) == shown(*fresh));
    // An exposure of 40 comes out as 16, and the dynamic range is 2 - (-1) = 3.
    EXPECT_EQ(shown(*module).exposure, std::min(stored, 16.0));
    EXPECT_EQ(shown(*module).dynamicRange, 3.0);
  }
  window->remove(fresh);
  delete fresh;
}

TEST_F(CompressorPanelTest, EachDefaultsTooltipNamesItsOperator) {
  EXPECT_NE(std::string(module->identity->defaultsButton->tooltip()).find("Identity"), std::string::npos);
  EXPECT_NE(std::string(module->simplex->defaultsButton->tooltip()).find("Simplex"), std::string::npos);
  EXPECT_NE(std::string(module->receptor->defaultsButton->tooltip()).find("Receptor"), std::string::npos);
  EXPECT_NE(std::string(module->compressor->defaultsButton->tooltip()).find("Compressor"), std::string::npos);
}

TEST_F(CompressorPanelTest, ResetEmptiesTheUndoHistory) {
  module->compressor->history->push("a");
  module->compressor->history->push("b");
  module->reset();
  // After reset the first branch holds no states and its position is -1; the reset announces
  // nothing either.
  EXPECT_EQ(module->compressor->history->branch(0).position, -1);
  EXPECT_TRUE(module->compressor->history->branch(0).states.empty());
  EXPECT_TRUE(log.empty());
}

TEST_F(CompressorPanelTest, TheProjectSectionRestoresEveryPanelSilently) {
  using orx::json::Object;
  module->setLevelCount(3);
  clickTab(module->receptorTab);
  module->identity->onExposureChanged(2);
  module->simplex->onSaturationChanged(1.5);
  module->receptor->compression->input->value(7);
  module->receptor->compression->slider->value(7);
  module->compressor->onLocalContrastChanged(2);
  module->compressor->setSmoothingCollapsed(false);
  Object project;
  // The settings and the compressor's state text are taken after every panel has been changed, so
  // the reload below must bring back each change.
  module->saveSettings(project);
  const std::string compressorState = module->compressor->stateText();

  module->reset();
  log.clear();
  module->loadSettings(project);
  EXPECT_EQ(module->activeOperator(), orx::receptorOperator);
  EXPECT_EQ(module->identity->exposure->input->value(), 2);
  EXPECT_EQ(module->simplex->saturationSlider->input->value(), 1.5);
  EXPECT_EQ(module->receptor->compression->input->value(), 7);
  EXPECT_EQ(module->compressor->stateText(), compressorState);
  EXPECT_TRUE(log.empty());

  struct Case {
    const char* name;
    Object section;
    orx::ToneMappingOperator active;
  };
  // An unknown name or a number under "Active" keeps the receptor tab. "Compressor" switches tabs,
  // and none of the cases touches the compressor's state.
  const std::vector<Case> cases = {
      {"an unknown operator keeps the tab", Object{{"Active", "Bogus"}}, orx::receptorOperator},
      {"a name of another type keeps the tab", Object{{"Active", 3}}, orx::receptorOperator},
      {"Compressor", Object{{"Active", "Compressor"}}, orx::compressorOperator},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    module->loadSettings(Object{{"ORXCompressor", c.section}});
    EXPECT_EQ(module->activeOperator(), c.active);
    EXPECT_EQ(module->compressor->stateText(), compressorState);
  }
  // Receptor's post-processing alone leaves its own two parameters.
  module->loadSettings(Object{{"ORXCompressor",
      Object{{"Receptor", Object{{"PostProcessing", Object{{"Saturation", 0.5}}}}}}}});
  // Loading only Receptor's saturation leaves compression at 7 and receptor brightness at 5, the
  // values they had before, and still emits nothing.
  EXPECT_EQ(module->receptor->saturationSlider->input->value(), 0.5);
  EXPECT_EQ(module->receptor->compression->input->value(), 7);
  EXPECT_EQ(module->receptor->receptorBrightness->input->value(), 5);
  EXPECT_TRUE(log.empty());
}

TEST_F(CompressorPanelTest, AProjectWithoutTheSectionChangesNothing) {
  const std::string before = module->compressor->stateText();
  // A project with only another module's section leaves the active operator, the compressor state
  // and the log unchanged.
  module->loadSettings(orx::json::Object{{"ORXAligner", orx::json::Object{}}});
  EXPECT_EQ(module->activeOperator(), orx::simplexOperator);
  EXPECT_EQ(module->compressor->stateText(), before);
  EXPECT_TRUE(log.empty());
}

}  // namespace
