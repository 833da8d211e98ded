// The tone-mapping panels in the real application under Xvfb, with projects opened through
// the project manager's Edit: the tone curve's point linkage reaches the Navigator's tone
// lookup, and no project's limits reach the next one's values.
#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"
#include "app/OrxOpenRoad.h"
#include "base/cellTable.h"
#include "base/json.h"
#include "plot/OrxCurvePointLinkage.h"
#include "plot/OrxCurves.h"
#include "projects/OrxProject.h"
#include "projects/OrxProjectBrowser.h"
#include "projects/OrxProjectManager.h"
#include "projects/ProjectTab.h"
#include "tests/app/ParameterFixture.h"
#include "tests/app/ShellFixture.h"
#include "tests/image/imageTestFixture.h"
#include "toolkit/JoinedMinimizeWindow.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Input_Slider.h"
#include "toolkit/Orx_Light_Button.h"
#include "toolkit/Orx_Round_Button.h"
#include "toolkit/Orx_Scroll.h"
#include "toolkit/backgroundTask.h"
#include "tonemap/ORXCompressorUI.h"
#include "tonemap/identityMappingUI.h"
#include "tonemap/simplexMappingUI.h"

using namespace orxtest;
using orx::json::Object;

namespace {

std::vector<std::string> fairyPhotographs() {
  std::vector<std::string> paths;
  for (const char* name : {"fairy_ev-2.jpg", "fairy_ev-1.jpg", "fairy_ev0.jpg", "fairy_ev+1.jpg",
                           "fairy_ev+2.jpg"})
    paths.push_back(testData(std::string("bracketed-fairy-phone/") + name));
  return paths;
}

class ToneMappingProjects : public ParameterApp {
 protected:
  void SetUp() override {
    ParameterApp::SetUp();
    start(true);
  }
  void TearDown() override {
    orx::FileChooser::instance()->setDialog(nullptr);
    ParameterApp::TearDown();
  }
  OrxProjectManager& manager() { return *app().windows->projectManager; }
  ORXCompressorUI& toneMapping() { return *app().windows->compressor; }

  // A project of the fairy photographs made in the manager, whose tone-mapping section is
  // `section` as a stored file gives it.
  OrxProject* makeProject(const Object& section) {
    orx::ProjectTab& tab = manager().projectsBrowser->tab();
    tab.registerImages(fairyPhotographs());
    OrxProject* row = manager().createProjectFromImages(fairyPhotographs());
    if (!row) return nullptr;
    Object& project = tab.findProject(row->name())->value.getObj();
    project.erase(std::remove_if(project.begin(), project.end(),
                                 [](const orx::json::Pair& p) { return p.name == "ORXCompressor"; }),
                  project.end());
    project.push_back({"ORXCompressor", section});
    return row;
  }
  // The row's Edit clicked, until the editor shows its images and rests.
  void edit(OrxProject* row) {
    const Fl_Widget* button = row->editButton;
    click(app().windows->mainWindow, button->x() + button->w() / 2, button->y() + button->h() / 2);
    ASSERT_TRUE(waitUntil([&] { return app().images.size() == 5 && taskState == taskIdle; }, 180));
    quiet();
  }
  void close() {
    dialogs.choiceAnswers = {orx::Answer::discard};
    ASSERT_TRUE(app().closeActiveProject());
    ASSERT_TRUE(waitUntil([] { return taskState == taskIdle; }, 60));
    settle();
  }
};

// The round button labelled `label` of a point-linkage switch.
Fl_Widget* linkageButton(OrxCurvePointLinkage* linkage, const std::string& label) {
  for (int i = 0; i < linkage->children(); ++i)
    if (dynamic_cast<Orx_Round_Button*>(linkage->child(i)) && linkage->child(i)->label() == label)
      return linkage->child(i);
  return nullptr;
}

// The largest distance of the lookup's cells from the tone curve the panel draws.
double furthestFromTheDrawnCurve(const OrxMappingBase& panel) {
  const orx::CellTable& lut = *panel.toneLut;
  double furthest = 0.0;
  for (int i = 1; i <= lut.bins(); ++i)
    furthest = std::max(furthest, std::abs(lut.cells[std::size_t(i)] - panel.toneCurve->eval(lut.centre(i))));
  return furthest;
}

// A bent tone curve of the Simplex panel: once "Line" is clicked, the Navigator's next render
// brings a lookup of straight segments between its points, the curve the editor then draws.
TEST_F(ToneMappingProjects, LineOnThePointLinkageGivesTheNavigatorStraightSegments) {
  Object post{{"Curve", orx::json::Array{0.0, 0.0, 0.3, 0.65, 0.6, 0.4, 1.0, 1.0}}, {"CurvePL", 1}};
  OrxProject* row = makeProject(
      Object{{"Active", "Simplex"}, {"Simplex", Object{{"PostProcessing", post}}}});
  ASSERT_TRUE(row);
  edit(row);
  app().windows->switchModule(app().windows->toneMappingButton);
  quiet();
  simplexMappingUI& simplex = *toneMapping().simplex;
  ASSERT_TRUE(simplex.visible_r());
  ASSERT_TRUE(simplex.toneLut);
  ASSERT_EQ(simplex.toneCurve->points(false).size(), 4u);
  EXPECT_LT(furthestFromTheDrawnCurve(simplex), 1e-6);  // the spline as drawn

  Fl_Widget* line = linkageButton(simplex.pointLinkage, "Line");
  ASSERT_TRUE(line);
  simplex.scroll->scroll_to(0, std::max(0, line->y() - simplex.scroll->y() - 100));
  ASSERT_TRUE(waitUntil([&] { return line->visible_r(); }));
  const auto spline = simplex.toneLut;
  click(app().windows->mainWindow, line->x() + 5, line->y() + line->h() / 2);
  ASSERT_TRUE(waitUntil([&] { return simplex.toneLut != spline && taskState == taskIdle; }, 120));
  ASSERT_EQ(simplex.toneCurve->splineKind(), 0);
  ASSERT_EQ(simplex.pointLinkage->mode(), 0);
  // The straight segments lie far from the spline through the same points.
  double apart = 0.0;
  for (int i = 1; i <= spline->bins(); ++i)
    apart = std::max(apart, std::abs(spline->cells[std::size_t(i)] - simplex.toneLut->cells[std::size_t(i)]));
  EXPECT_GT(apart, 0.2);
  EXPECT_LT(furthestFromTheDrawnCurve(simplex), 1e-6);
  close();
}

// The Identity panel ties its Exposure limits to the images' input range, 0 up to its width.
// A project opened after another must show its stored Identity Exposure below 0 as a fresh
// editor does, its limits and Dynamic Range tied to its images again.
TEST_F(ToneMappingProjects, IdentityExposureOpensAsInAFreshEditorAfterAnotherProject) {
  const Object lowering{{"Active", "Identity"},
                        {"Identity", Object{{"PostProcessing", Object{{"Exposure", -3.0}}}}}};
  OrxProject* plain = makeProject(Object{{"Active", "Simplex"}});
  OrxProject* lowered = makeProject(lowering);
  ASSERT_TRUE(plain && lowered);
  ASSERT_NE(plain->name(), lowered->name());
  struct Shown {
    double exposure, low, high, dynamicRange;
  };
  const auto shown = [&] {
    const identityMappingUI& identity = *toneMapping().identity;
    return Shown{identity.exposure->input->value(), identity.exposure->input->minimum(),
                 identity.exposure->input->maximum(), identity.dynamicRange->input->value()};
  };

  edit(plain);
  EXPECT_EQ(shown().low, 0.0);  // the limits follow the images
  close();
  edit(lowered);
  const Shown after = shown();
  close();

  restart();
  lowered = makeProject(lowering);
  ASSERT_TRUE(lowered);
  edit(lowered);
  const Shown fresh = shown();
  EXPECT_EQ(fresh.exposure, -3.0);
  EXPECT_EQ(after.exposure, fresh.exposure);
  EXPECT_EQ(after.low, fresh.low);
  EXPECT_EQ(after.high, fresh.high);
  EXPECT_EQ(after.dynamicRange, fresh.dynamicRange);
  close();
}

// Images opened from the File menu after a project of the same images was closed: the
// Identity panel's limits and Dynamic Range follow them as in a fresh editor, although
// their range equals the closed project's.
TEST_F(ToneMappingProjects, ImagesOpenedAfterAProjectTieIdentityAsInAFreshEditor) {
  const auto openDirectly = [&] {
    orx::FileChooser::instance()->setDialog(std::make_unique<PickImages>(fairyPhotographs()));
    app().openRoad->openImages();
    ASSERT_TRUE(waitUntil([&] { return app().images.size() == 5 && taskState == taskIdle; }, 180));
    quiet();
  };
  const auto shown = [&] {
    const identityMappingUI& identity = *toneMapping().identity;
    return std::vector<double>{identity.exposure->input->minimum(),
                               identity.exposure->input->maximum(),
                               identity.dynamicRange->input->value()};
  };

  OrxProject* row = makeProject(Object{{"Active", "Simplex"}});
  ASSERT_TRUE(row);
  edit(row);
  close();
  openDirectly();
  const std::vector<double> after = shown();

  restart();
  openDirectly();
  const std::vector<double> fresh = shown();
  EXPECT_GT(fresh[2], 10.0);  // the photographs' range, not a fresh panel's
  EXPECT_EQ(after, fresh);
}

}  // namespace
