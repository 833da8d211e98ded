// The blending settings of a stored project computed from its records and opened images
// alone equal, number for number and cell for cell, what the editor's panels give the
// Navigator after the real application opened the same project.
#include "engine/blend/blendingFromRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"
#include "modules/ORXExposerUI.h"
#include "modules/averageBlendingUI.h"
#include "modules/exposureEstimation.h"
#include "modules/separationBlendingUI.h"
#include "projects/OrxActiveProject.h"
#include "projects/OrxProjectBrowser.h"
#include "projects/OrxProjectManager.h"
#include "tests/app/ParameterFixture.h"
#include "tests/app/ShellFixture.h"
#include "tests/support/blendingSettings.h"
#include "tests/image/imageTestFixture.h"
#include "toolkit/backgroundTask.h"
#include "views/navigatorUI.h"

using namespace orxtest;
using orx::json::Array;
using orx::json::Object;

namespace {

const char* const fairy[] = {"fairy_ev-2.jpg", "fairy_ev-1.jpg", "fairy_ev0.jpg", "fairy_ev+1.jpg",
                             "fairy_ev+2.jpg"};

std::string fairyPath(int k) {
  return std::string(ORX_TESTDATA_DIR) + "/bracketed-fairy-phone/" + fairy[k];
}

// A layer of the image `k` (by path, or by position when `k` is negative).
orx::BlendingLayerRecord layer(int k, bool included = true, bool reference = false) {
  orx::BlendingLayerRecord l;
  l.visibility = included;
  l.whiteBalanceReference = reference;
  if (k >= 0) l.path = fairyPath(k);
  return l;
}

struct StoredProject {
  const char* name;
  orx::ExposerRecord exposer;
  std::optional<orx::WhiteBalanceRecord> balance;
};

// Layers are listed darkest first, the order the panels show the fairy photographs in.
std::vector<StoredProject> storedProjects() {
  std::vector<StoredProject> projects;
  {  // Average, Auto, a preset, a drawn curve, an excluded row and a WB reference row.
    orx::ExposerRecord e;
    e.active = "Average";
    orx::AverageRecord& a = e.average.emplace();
    a.exposure = "Auto";
    a.presetCurve = 2;
    a.layers.emplace();
    for (int k = 0; k < 5; ++k) a.layers->push_back(layer(k, k != 1, k == 3));
    (*a.layers)[2]->weightingCurve = std::vector<double>{0, 0.1, 0.35, 0.95, 1, 0.2};
    projects.push_back({"AverageAuto", e, orx::WhiteBalanceRecord{0.25, -0.5}});
  }
  {  // Average, Exif, Color+, another preset; layers paired by position.
    orx::ExposerRecord e;
    e.active = "Average";
    orx::AverageRecord& a = e.average.emplace();
    a.exposure = "Exif";
    a.presetCurve = 4;
    a.colorPlus = true;
    a.layers.emplace();
    for (int k = 0; k < 5; ++k) a.layers->push_back(layer(-1, k != 4, k == 0));
    (*a.layers)[1]->weightingCurve = std::vector<double>{0, 1, 0.5, 0.3, 1, 0.6};
    projects.push_back({"AverageExif", e, std::nullopt});
  }
  {  // Separation, Auto, a limit changed, a WB reference; the anchor needs Exif.
    orx::ExposerRecord e;
    e.active = "Separation";
    orx::SeparationRecord& s = e.separation.emplace();
    s.exposure = "Auto";
    s.transitionRange = 0.8;
    s.layers.emplace();
    for (int k = 0; k < 5; ++k) s.layers->push_back(layer(k, k != 3, k == 2));
    orx::BlendingLayerRecord& changed = *(*s.layers)[1];
    changed.hasLimits = true;
    changed.limits[0] = -1.25;
    changed.limits[1] = -1.5;
    changed.limits[2] = -40.0;
    (*s.layers)[4]->anchor = true;
    projects.push_back({"SeparationAuto", e, orx::WhiteBalanceRecord{0.0, 0.75}});
  }
  {  // Separation, Exif, which JPEG input does not offer: the panel keeps Auto.
    orx::ExposerRecord e;
    e.active = "Separation";
    orx::SeparationRecord& s = e.separation.emplace();
    s.exposure = "Exif";
    s.anchorOpacity = 1.5;
    s.noiseSuppression = 3;
    s.layers.emplace();
    for (int k = 0; k < 5; ++k) s.layers->push_back(layer(k));
    (*s.layers)[3]->anchor = true;
    projects.push_back({"SeparationExif", e, std::nullopt});
  }
  {  // Creative with stored curves, logarithmic scaling, a drawn row curve and an excluded row.
    orx::ExposerRecord e;
    e.active = "Creative";
    orx::CreativeRecord& c = e.creative.emplace();
    c.presetCurve = 3;
    c.histogramScaling = 1;
    c.curveTab = 1;
    c.intensityCurve = std::vector<double>{0, 0.2, 0.4, 1, 1, 0.5};
    c.saturationCurve = std::vector<double>{0, 0.5, 0.5, 0.7, 1, 0.5};
    c.contrastCurve = std::vector<double>{0, 1, 0.25, 0.1, 0.8, 0.9, 1, 0};
    c.layers.emplace();
    for (int k = 0; k < 5; ++k) c.layers->push_back(layer(k, k != 0));
    (*c.layers)[3]->weightingCurve = std::vector<double>{0, 0, 0.6, 1, 1, 0.3};
    projects.push_back({"Creative", e, std::nullopt});
  }
  return projects;
}

class BlendingFromRecord : public ParameterApp,
                           public ::testing::WithParamInterface<StoredProject> {
 protected:
  void SetUp() override {
    ParameterApp::SetUp();
    start(true);
  }
  OrxProjectManager& manager() { return *app().windows->projectManager; }
  // The project stored as the records' writers write it, then opened as Edit opens it.
  void openProject(const StoredProject& stored) {
    Object project;
    Array& images = orx::addArray(project, "Images");
    for (int k = 0; k < 5; ++k) images.push_back(fairyPath(k));
    project.push_back({"Active", "ORXExposer"});
    orx::writeExposer(stored.exposer, orx::addObject(project, "ORXExposer"));
    if (stored.balance) orx::writeWhiteBalance(*stored.balance, orx::addObject(project, "WhiteBalance"));
    manager().showTab(0);
    manager().projectsBrowser->tab().projectsTable.push_back({"stored", project});
    app().windows->showEditor();
    manager().activeProject().setName("stored");
    ASSERT_TRUE(manager().activeProject().open(manager().currentBrowser().tab()));
    ASSERT_TRUE(waitUntil([] { return taskState == taskIdle; }, 180));
    settle();
  }
};

TEST_P(BlendingFromRecord, EqualsWhatTheOpenedEditorsPanelsGive) {
  const StoredProject& stored = GetParam();
  openProject(stored);
  ASSERT_EQ(app().images.size(), 5u);
  ORXExposerUI& exposer = *app().windows->exposer;
  const orx::RenderSettings panels = app().windows->navigator->renderSettings();

  orx::BlendingInputs inputs;
  inputs.minResponse = exposer.average()->minResponse();
  inputs.maxResponse = exposer.average()->maxResponse();
  inputs.integerInput = true;  // the JPEG set the project opened with
  orx::WhiteBalanceRecord balance = stored.balance.value_or(orx::WhiteBalanceRecord{});
  const orx::BlendingChoice computed = orx::blendingFromRecord(
      stored.exposer, stored.balance ? &balance : nullptr, orx::blendingImages(app().images),
      inputs);

  // The photographs' metadata gives them light values, so Average takes Exif when asked.
  if (stored.exposer.average && stored.exposer.average->exposure) {
    EXPECT_EQ(exposer.average()->isAutoExposure(), *stored.exposer.average->exposure == "Auto");
  }
  EXPECT_EQ(panels.blendMode, computed.blendMode);
  EXPECT_EQ(panels.shownRows, computed.shownRows);
  EXPECT_EQ(exposer.minimumPreviewLevels(), computed.minimumPreviewLevels);
  EXPECT_EQ(panels.whiteBalance.red, computed.whiteBalance.red);
  EXPECT_EQ(panels.whiteBalance.blue, computed.whiteBalance.blue);
  EXPECT_EQ(panels.average.colorPlus, computed.average.colorPlus);
  expectRowsEqual(panels.average.rows, computed.average.rows, "average");
  // Only identity, include and weights of a Creative row are read, and only those copied.
  expectRowsEqual(panels.creative.rows, computed.creative.rows, "creative");
  expectTablesEqual(panels.creative.intensityWeights, computed.creative.intensityWeights,
                    "intensity");
  expectTablesEqual(panels.creative.saturationWeights, computed.creative.saturationWeights,
                    "saturation");
  expectTablesEqual(panels.creative.contrastWeights, computed.creative.contrastWeights,
                    "contrast");
  // The Navigator copies the Separation panel only while it is shown; the panel's own copy
  // is the same for the other modes.
  expectSeparationEqual(exposer.separationSettings(), computed.separation);
  if (panels.blendMode == orx::blendSeparationMode)
    expectSeparationEqual(panels.separation, computed.separation);
}

INSTANTIATE_TEST_SUITE_P(StoredProjects, BlendingFromRecord, ::testing::ValuesIn(storedProjects()),
                         [](const ::testing::TestParamInfo<StoredProject>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
