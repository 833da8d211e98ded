// The project document in the application under Xvfb: a project of the five fairy
// photographs stored, closed, opened and stored again gives the same object.
#include "app/ApplicationProjectEditor.h"

#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <algorithm>

#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"
#include "app/OrxPreferencesWindow.h"
#include "modules/ORXAlignerUI.h"
#include "modules/ORXExposerUI.h"
#include "modules/Orx_Expose_Layer.h"
#include "modules/Orx_TripodAlignment_Layer.h"
#include "modules/TripodAlignmentUI.h"
#include "modules/averageBlendingUI.h"
#include "modules/separationBlendingUI.h"
#include "plot/OrxCurves.h"
#include "projects/OrxProjectBrowser.h"
#include "projects/OrxProjectManager.h"
#include "tests/app/ParameterFixture.h"
#include "tonemap/ORXCompressorUI.h"
#include "views/navigatorUI.h"
#include "tonemap/receptorMappingUI.h"
#include "toolkit/JoinedMinimizeWindow.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Input_Slider.h"
#include "toolkit/Orx_Light_Button.h"
#include "toolkit/Orx_Value_Input.h"
#include "toolkit/backgroundTask.h"
#include "views/OrxWhiteBalanceTool.h"

using namespace orxtest;
using orx::json::Array;
using orx::json::Object;
using orx::json::Value;

namespace {

const char* const fairy[] = {"fairy_ev-2.jpg", "fairy_ev-1.jpg", "fairy_ev0.jpg", "fairy_ev+1.jpg",
                             "fairy_ev+2.jpg"};

// What a load does not keep verbatim: the include states of the tripod and xDOF rows, and the
// Separation rows' limits, which the exposure estimation recomputes around each loaded row.
void dropUnkept(Object& project) {
  for (auto& section : project) {
    if (section.name != "ORXAligner" && section.name != "ORXExposer") continue;
    for (auto& mode : section.value.getObj()) {
      const bool separation = mode.name == "Separation";
      if (mode.name != "Tripod" && mode.name != "xDOF" && !separation) continue;
      const char* const dropped = separation ? "Separation" : "Visibility";
      for (auto& pair : mode.value.getObj()) {
        if (pair.name != "Layers") continue;
        for (Value& layer : pair.value.getArray()) {
          Object& o = layer.getObj();
          o.erase(std::remove_if(o.begin(), o.end(), [&](const auto& p) { return p.name == dropped; }),
                  o.end());
        }
      }
    }
  }
}

class ProjectInApplication : public ParameterApp {
 protected:
  void SetUp() override {
    ParameterApp::SetUp();
    start(true);
    Array images;
    for (const char* name : fairy)
      images.push_back(std::string(ORX_TESTDATA_DIR) + "/bracketed-fairy-phone/" + name);
    manager().showTab(0);
    manager().projectsBrowser->projectsTable.push_back({"fairy.hdr", Object{{"Images", images}}});
    manager().setActiveProject("fairy.hdr");
  }
  OrxProjectManager& manager() { return *app().windows->projectManager; }
  Object& project() {
    return manager().findProject(*manager().projectsBrowser, "fairy.hdr")->value.getObj();
  }
  void idle() {
    ASSERT_TRUE(waitUntil([] { return taskState == taskIdle; }, 180));
    settle();
  }
  void open() {
    app().windows->showEditor();
    ASSERT_EQ(manager().loadProject(), 1);
    idle();
  }
  Object storeAndRead() {
    manager().storeProject("fairy.hdr", orx::ProjectRowValues{false, 1300000000, 1300000000, false, true});
    return project();
  }
};

TEST_F(ProjectInApplication, StoreCloseLoadStoreGivesTheSameProject) {
  open();
  ASSERT_EQ(app().images.size(), 5u);
  EXPECT_STREQ(app().windows->mainWindow->label(), "fairy - Kelvanta Studio");

  TripodAlignmentUI& tripod = *app().windows->aligner->tripod();
  for (int i = 0; i < tripod.rowCount(); ++i) {
    tripod.row(i)->showValues(2 * i - 3, 1 - i);
    tripod.row(i)->storeShift();
  }
  averageBlendingUI& average = *app().windows->exposer->average();
  average.setColorPlus(1);
  average.row(2)->setIncluded(false);
  average.row(4)->weightingCurve->setPoints({{0, 0.1}, {0.6, 1}, {1, 0}}, true);
  app().windows->exposer->separation()->setTransitionRange(2);
  app().windows->exposer->separation()->setAnchor(app().windows->exposer->separation()->row(0), true);
  app().windows->exposer->setActiveMode(1);
  app().windows->whiteBalanceTool->redSlider->input->value(0.5);
  app().windows->compressor->receptor->compression->input->value(6.5);
  app().windows->compressor->loadSettings(Object{{"ORXCompressor", Object{{"Active", "Receptor"}}}});
  app().windows->navigator->panorama.setZenith(true);
  app().windows->switchModule(app().windows->toneMappingButton);
  idle();

  Object first = storeAndRead();
  EXPECT_EQ(orx::findMember(first, "Active"), Value("ORXCompressor"));
  EXPECT_EQ(orx::findMember(first, "ParameterSet"), Value("Generic JPEG"));

  dialogs.choiceAnswers = {2};
  app().closeProject();
  idle();
  app().windows->navigator->panorama.setZenith(false);
  ASSERT_TRUE(app().images.empty());
  EXPECT_EQ(app().windows->exposer->separation()->transitionRange(), 0.5);

  open();
  EXPECT_TRUE(app().windows->toneMappingButton->value());
  EXPECT_TRUE(app().windows->navigator->scene.zenith);
  Object second = storeAndRead();
  dropUnkept(first);
  dropUnkept(second);
  EXPECT_EQ(orx::json::writeFormatted(Value(second)), orx::json::writeFormatted(Value(first)));
  app().windows->navigator->panorama.setZenith(false);
}

}  // namespace
