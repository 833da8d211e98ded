// The project document: storing the editor's state into a project object and opening it
// again, through a fake editor over the real module panels and the fairy photographs.
#include "projects/projectDocument.h"

#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "base/paths.h"
#include "engine/SceneState.h"
#include "image/loaders/imageHandlers.h"
#include "image/model/ImageData.h"
#include "image/model/OrxSharedImage.h"
#include "modules/ORXAlignerUI.h"
#include "modules/ORXExposerUI.h"
#include "modules/Orx_Expose_Layer.h"
#include "modules/Orx_TripodAlignment_Layer.h"
#include "modules/TripodAlignmentUI.h"
#include "modules/averageBlendingUI.h"
#include "modules/creativeBlendingUI.h"
#include "modules/separationBlendingUI.h"
#include "modules/xDOFBlendingUI.h"
#include "plot/OrxCurvePointLinkage.h"
#include "plot/OrxCurves.h"
#include "plot/OrxHistogramAxisScaling.h"
#include "projects/OrxProjectBrowser.h"
#include "projects/OrxProjectEditor.h"
#include "projects/OrxProjectManager.h"
#include "engine/blend/blendingFromRecord.h"
#include "modules/exposureEstimation.h"
#include "tests/projects/fakeEditor.h"
#include "tests/support/blendingSettings.h"
#include "tests/projects/projectObjects.h"
#include "tests/projects/projectsFixture.h"
#include "tests/toolkit/DisplayFixture.h"
#include "tonemap/ORXCompressorUI.h"
#include "tonemap/compressorMappingUI.h"
#include "tonemap/identityMappingUI.h"
#include "tonemap/receptorMappingUI.h"
#include "tonemap/simplexMappingUI.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Double_Window.h"
#include "toolkit/Orx_Input_Slider.h"
#include "toolkit/Orx_Light_Button.h"
#include "toolkit/Orx_Value_Input.h"
#include "views/OrxWhiteBalanceTool.h"

using namespace orxtest;
using orx::json::Array;
using orx::json::Object;
using orx::json::Type;
using orx::json::Value;

namespace {

// The five frames of the bracketed fairy set, in the order SetUp pushes them into paths; every
// project made from paths lists them in this order, which is the order the tests rely on when they
// address layer rows 0 to 4.
const char* const fairy[] = {"fairy_ev-2.jpg", "fairy_ev-1.jpg", "fairy_ev0.jpg", "fairy_ev+1.jpg",
                             "fairy_ev+2.jpg"};

// Each test gets its own scratch home, projects and templates folders, a project manager that
// opens into and stores from a FakeEditor, and the five fairy paths.
class ProjectDocument : public ::testing::Test {
 protected:
  // Runs once, before the first fixture object is built, so the toolkit is up before the manager
  // and editor members are constructed.
  static void SetUpTestSuite() { xvfb::initToolkit(); }
  void SetUp() override {
    // The handler list is static and shared by all tests, so it is emptied and given only the file
    // handler, and no handler added elsewhere decides how images open here.
    OrxSharedImage::clearHandlers();
    OrxSharedImage::addHandler(orx::fileImageHandler);
    // Anything the code under test writes under the home directory lands in this test's own
    // scratch folder.
    setenv("HOME", home.folder().c_str(), 1);
    manager.end();
    manager.setDirectories(projects.folder(), templates.folder());
    // The editor has to be set before any open or store, because both act on it.
    manager.setEditor(&editor);
    for (const char* name : fairy) paths.push_back(testData(std::string("bracketed-fairy-phone/") + name));
  }
  // The same reset the tests call between a store and the next open.
  void TearDown() override { editor.reset(); }

  // A project "Scene" of the paths in the projects tab, active.
  void makeProject(const std::vector<std::string>& images) {
    Array list;
    for (const std::string& path : images) list.push_back(path);
    // The new row's object holds only Images, so each member a test expects afterwards comes from
    // an open or a store, or from a test's own push_back through scene().
    manager.projectsBrowser->tab().projectsTable.push_back({"Scene", Object{{"Images", list}}});
    manager.showTab(0);
    // The active project has to carry the row's name, or store and open would not work on this
    // row.
    manager.activeProject().setName("Scene");
  }
  // Returns a reference into the projects table, so writes through it change what the next open
  // reads, and copies taken from it keep a store's result after later stores overwrite the row. It
  // needs makeProject first, because the found row is used without a check.
  Object& scene() { return manager.projectsBrowser->tab().findProject("Scene")->value.getObj(); }

  // Every module off its defaults, as a user could leave it.
  void changeEverything() {
    editor.module = "ORXCompressor";
    editor.set = 2;
    editor.switches.setPanorama360(true);
    TripodAlignmentUI& tripod = *editor.alignerPanel->tripod();
    // Each tripod row gets its own shift: row 0 gets (-4, 2), row 2 gets (2, 0) and row 4 gets (8,
    // -2), so no two rows hold the same pair.
    for (int i = 0; i < tripod.rowCount(); ++i) {
      tripod.row(i)->showValues(3 * i - 4, 2 - i);
      tripod.row(i)->storeShift();
    }
    averageBlendingUI& average = *editor.exposerPanel->average();
    average.selectExifExposure();
    average.setColorPlus(1);
    average.setPresetCurveIndex(2);
    // The preset is applied before row 3's curve is set, so the curve that ends up on row 3 is the
    // one given here.
    average.applyPresetCurves();
    average.row(1)->setIncluded(false);
    average.row(3)->weightingCurve->setPoints({{0, 0}, {0.3, 0.9}, {1, 0.2}}, true);
    average.row(3)->evaluateWeightingCurve();
    // Row 2 is made the white-balance reference, row 1 is excluded and row 3 has its own curve, so
    // a mix-up between rows shows in the stored layers.
    average.row(2)->whiteBalanceReference->value(1);
    separationBlendingUI& separation = *editor.exposerPanel->separation();
    separation.selectExifExposure();
    separation.setTransitionRange(1.5);
    separation.setAnchorOpacity(0.25);
    separation.setNoiseSuppression(3);
    // Row 4 is made the anchor and row 0 gets a channel limit, so the Separation layers differ
    // from one another too.
    separation.setAnchor(separation.row(4), true);
    separation.row(0)->setChannelLimit(1, -2.5);
    creativeBlendingUI& creative = *editor.exposerPanel->creative();
    creative.setPresetCurveIndex(3);
    creative.setHistogramScalingIndex(1);
    creative.setCurveTab(2);
    creative.saturationCurve()->setPoints({{0, 0.5}, {0.5, 0.7}, {1, 0.5}}, true);
    creative.row(0)->setIncluded(false);
    // Mode 1 is chosen after all three blending panels have been changed.
    editor.exposerPanel->setActiveMode(1);
    editor.balance->redSlider->input->value(0.25);
    editor.balance->blueSlider->input->value(-0.5);
    ORXCompressorUI& compressor = *editor.compressorPanel;
    // The compression is put in both the input and the slider; the first test later reads the
    // input back after a reset and reopen and expects 7.
    compressor.receptor->compression->input->value(7);
    compressor.receptor->compression->slider->value(7);
    Object receptorSection{{"Active", "Receptor"}};
    // The operator is chosen through loadSettings, with a section that names only Active and comes
    // after the compression is set. The first test then checks that the stored ORXCompressor
    // Active is Receptor and that the compression is still 7.
    compressor.loadSettings(Object{{"ORXCompressor", receptorSection}});
  }

  // home stands in for HOME; projects and templates are the manager's two directories.
  ScratchFolder home, projects, templates;
  // Its alerts are what the tests count, for example exactly one after an open in which no image
  // could be read.
  RecordedDialogs dialogs;
  // Built after the folders and dialogs and before the editor, in member order.
  OrxProjectManager manager{0, 0, 400, 400};
  FakeEditor editor;
  std::vector<std::string> paths;
};

TEST_F(ProjectDocument, StoreResetLoadStoreGivesTheSameObject) {
  makeProject(paths);
  ASSERT_TRUE(manager.activeProject().open(manager.currentBrowser().tab()));
  ASSERT_EQ(editor.images.size(), 5u);
  changeEverything();
  // The same row values go into both stores, so the row's own members cannot make the two objects
  // differ.
  const orx::ProjectRowValues row{true, 1300000000, 1300000100, true, false};
  manager.activeProject().store(manager.currentBrowser().tab(), "Scene", row);
  // Copied out, because scene() is a reference to the row that the second store overwrites.
  Object first = scene();
  editor.reset();
  ASSERT_TRUE(manager.activeProject().open(manager.currentBrowser().tab()));
  manager.activeProject().store(manager.currentBrowser().tab(), "Scene", row);
  Object second = scene();
  // Whatever dropUnkept removes is left out on both sides. Comparing the formatted text makes a
  // failure show the whole document.
  dropUnkept(first);
  dropUnkept(second);
  EXPECT_EQ(orx::json::writeFormatted(Value(second)), orx::json::writeFormatted(Value(first)));
  EXPECT_EQ(editor.title, "Scene");
  // Spot checks that the values were really written, not merely carried.
  EXPECT_EQ(orx::findMember(first, "ParameterSet"), Value("My camera"));
  EXPECT_EQ(orx::findMember(first, "Active"), Value("ORXCompressor"));
  EXPECT_EQ(orx::findMember(first, "360 Pano"), Value(1));
  // The Compressor's own Active sits in its section, apart from the top-level Active that names
  // the module.
  EXPECT_EQ(orx::findMember(orx::findMember(first, "ORXCompressor").getObj(), "Active"),
            Value("Receptor"));
  EXPECT_EQ(editor.compressorPanel->receptor->compression->input->value(), 7);
}

// The last image cannot be opened: the other four keep their own settings, a store keeps the
// fifth with its layers, and once it is back all five return as stored.
// Where the input offers Separation's Exif (camera raw) and the device range is not
// integer, the settings computed from the records alone equal the panels' after the open:
// the anchor and changed limits of Exif Separation, Exif Average, Creative over the images'
// own ranges.
TEST_F(ProjectDocument, BlendingFromRecordEqualsThePanelsWithExifOffered) {
  // The response range and the Exif offer are set on the panels before the open, and the same
  // values go into inputs below; if they differed, the comparison would be between different
  // inputs. Neither end of the range is an integer.
  editor.exposerPanel->setMinResponse(-9.5);
  editor.exposerPanel->setMaxResponse(0.25);
  editor.exposerPanel->separation()->enableExif();
  orx::ExposerRecord exposer;
  exposer.active = "Separation";
  orx::SeparationRecord& s = exposer.separation.emplace();
  s.exposure = "Exif";
  s.transitionRange = 0.3;
  s.anchorOpacity = 4.5;
  s.noiseSuppression = 2;
  // Five empty layer slots, each filled in the loop: layer 2 is hidden and layer 4 is the
  // white-balance reference. Layer 3 is the anchor, and layer 1 has a limit on channel 1.
  s.layers.emplace(5);
  for (int k = 0; k < 5; ++k) {
    orx::BlendingLayerRecord& layer = (*s.layers)[std::size_t(k)].emplace();
    layer.visibility = k != 2;
    layer.whiteBalanceReference = k == 4;
  }
  (*s.layers)[3]->anchor = true;
  (*s.layers)[1]->hasLimits = true;
  (*s.layers)[1]->limits[1] = -3.0;
  orx::AverageRecord& a = exposer.average.emplace();
  a.exposure = "Exif";
  a.presetCurve = 1;
  orx::CreativeRecord& c = exposer.creative.emplace();
  c.intensityCurve = std::vector<double>{0, 0.3, 0.5, 1, 1, 0.1};
  makeProject(paths);
  // The record is written into the row under ORXExposer and named as Active, because without
  // Active the open leaves the panels at their defaults, as the test without Active shows.
  orx::writeExposer(exposer, orx::addObject(scene(), "ORXExposer"));
  scene().push_back({"Active", "ORXExposer"});
  // The light values the metadata gives these frames, on the open images the project's open
  // shares.
  const float lightValues[] = {7.2f, 6.0f, 5.1f, 4.1f, 3.1f};
  // These images stay alive through the open, and the light values are put on their data, so the
  // images the open shares carry these values and not what the files would give.
  std::vector<orx::Image> held;
  for (int k = 0; k < 5; ++k) {
    held.emplace_back(paths[std::size_t(k)]);
    held.back().data->lightValue = lightValues[k];
  }
  ASSERT_TRUE(manager.activeProject().open(manager.currentBrowser().tab()));
  ASSERT_EQ(editor.images.size(), 5u);

  orx::BlendingInputs inputs;
  inputs.minResponse = -9.5;
  inputs.maxResponse = 0.25;
  inputs.separationExif = true;
  // The settings are computed from the record, the editor's opened images and the same inputs
  // given to the panels, with nullptr as the second argument.
  const orx::BlendingChoice computed =
      orx::blendingFromRecord(exposer, nullptr, orx::blendingImages(editor.images), inputs);
  ORXExposerUI& panels = *editor.exposerPanel;
  // If the light value set on held shows on the editor's first image, the open shared the held
  // data, so the panels and the computation worked from the same values.
  ASSERT_EQ(editor.images[0].data->lightValue, 7.2f);
  // Neither panel is on automatic exposure, so the record's Exif choice reached both of them.
  ASSERT_FALSE(panels.separation()->isAutoExposure());
  ASSERT_FALSE(panels.average()->isAutoExposure());
  EXPECT_EQ(panels.activeMode(), computed.blendMode);
  EXPECT_EQ(panels.shownRows(), computed.shownRows);
  EXPECT_EQ(panels.minimumPreviewLevels(), computed.minimumPreviewLevels);
  // Checked against the constant as well, so the case compared is the one this test is meant to
  // reach.
  EXPECT_EQ(computed.minimumPreviewLevels, orx::pyramidFromReference);
  expectSeparationEqual(panels.separationSettings(), computed.separation);
  expectRowsEqual(panels.averageSettings().rows, computed.average.rows, "average");
  const orx::CreativeSettings creative = panels.creativeSettings();
  expectRowsEqual(creative.rows, computed.creative.rows, "creative");
  expectTablesEqual(creative.intensityWeights, computed.creative.intensityWeights, "intensity");
  expectTablesEqual(creative.saturationWeights, computed.creative.saturationWeights, "saturation");
  expectTablesEqual(creative.contrastWeights, computed.creative.contrastWeights, "contrast");
}

TEST_F(ProjectDocument, AnImageThatDidNotOpenKeepsItsPlaceAndLayers) {
  // Copies in a folder of their own, so hiding the fifth file by renaming it leaves the shared
  // test data untouched.
  ScratchFolder copies;
  std::vector<std::string> local;
  for (const std::string& path : paths) {
    local.push_back(copies.file(orx::fileNameOfPath(path)));
    std::filesystem::copy_file(path, local.back());
  }
  makeProject(local);
  ASSERT_TRUE(manager.activeProject().open(manager.currentBrowser().tab()));
  changeEverything();
  // Default row values: only the module settings matter here.
  const orx::ProjectRowValues row;
  manager.activeProject().store(manager.currentBrowser().tab(), "Scene", row);
  // A copy of the row before any image goes missing, used both for the by-path check and for the
  // final comparison.
  const Object stored = scene();
  editor.reset();

  const std::string hidden = local.back() + ".away";
  std::filesystem::rename(local.back(), hidden);
  // The open still succeeds with one image missing and gives four images.
  ASSERT_TRUE(manager.activeProject().open(manager.currentBrowser().tab()));
  EXPECT_EQ(editor.images.size(), 4u);
  // By path, not by position: every open image kept its own Average row values.
  averageBlendingUI& average = *editor.exposerPanel->average();
  // The stored Average layers, read from the copy: ORXExposer, then Average, then Layers.
  const Array& storedAverage = orx::findMember(
      orx::findMember(orx::findMember(stored, "ORXExposer").getObj(), "Average").getObj(), "Layers").getArray();
  // Rows and stored layers are matched by Path against the row's fileName, so a row that moved up
  // when the missing image dropped out is still checked against its own layer. Visibility is
  // stored as an integer, and 0 means excluded.
  for (int i = 0; i < average.rowCount(); ++i) {
    for (const Value& layer : storedAverage) {
      if (orx::findMember(layer.getObj(), "Path").getStr() != average.row(i)->fileName) continue;
      EXPECT_EQ(average.row(i)->isIncluded(), orx::findMember(layer.getObj(), "Visibility").getInt() != 0)
          << average.row(i)->fileName;
    }
  }
  // The store made while only four images are open still writes all five images.
  manager.activeProject().store(manager.currentBrowser().tab(), "Scene", row);
  EXPECT_EQ(Value(orx::findMember(scene(), "Images")), Value(orx::findMember(stored, "Images")));
  Object kept = scene(), original = stored;
  dropUnkept(kept);
  dropUnkept(original);
  // The first comparison sorts layers by path on both sides, because the layer order written with
  // one image missing may differ. The unsorted original is kept for the last comparison, where all
  // five are open again.
  Object sortedOriginal = original;
  sortLayersByPath(kept);
  sortLayersByPath(sortedOriginal);
  EXPECT_EQ(orx::json::writeFormatted(Value(kept)), orx::json::writeFormatted(Value(sortedOriginal)));

  editor.reset();
  std::filesystem::rename(hidden, local.back());
  ASSERT_TRUE(manager.activeProject().open(manager.currentBrowser().tab()));
  EXPECT_EQ(editor.images.size(), 5u);
  manager.activeProject().store(manager.currentBrowser().tab(), "Scene", row);
  Object back = scene();
  dropUnkept(back);
  // With the fifth file back, the store gives the first stored object again, in its stored order.
  EXPECT_EQ(orx::json::writeFormatted(Value(back)), orx::json::writeFormatted(Value(original)));
}

// Settings copied from a template name the template's images in their layers: a project of
// other images takes each layer by position, the stored order (darkest first).
TEST_F(ProjectDocument, LayersOfOtherImagesPairByPosition) {
  makeProject(paths);
  ASSERT_TRUE(manager.activeProject().open(manager.currentBrowser().tab()));
  averageBlendingUI& average = *editor.exposerPanel->average();
  // Excluding row 0 is the only change, so after the paths are rewritten the darkest layer must
  // still be the one excluded.
  average.row(0)->setIncluded(false);
  manager.activeProject().store(manager.currentBrowser().tab(), "Scene", orx::ProjectRowValues());
  // Rewrites every Path member, at any depth, to the same file name under /template, so no layer
  // matches an opened image by path. Members named Images are skipped, so the project still opens
  // the real files. A std::function is used so the lambda can call itself through its by-reference
  // capture.
  const std::function<void(Value&)> elsewhere = [&](Value& value) {
    if (value.type() == Type::Array)
      for (Value& item : value.getArray()) elsewhere(item);
    if (value.type() != Type::Object) return;
    for (orx::json::Pair& member : value.getObj()) {
      if (member.name == "Path") member.value = "/template/" + orx::fileNameOfPath(member.value.getStr());
      else if (member.name != "Images") elsewhere(member.value);
    }
  };
  // The rewrite works on a copy and then puts it back, replacing the whole row object.
  Value project = scene();
  elsewhere(project);
  scene() = project.getObj();
  editor.reset();
  ASSERT_TRUE(manager.activeProject().open(manager.currentBrowser().tab()));
  ASSERT_EQ(average.rowCount(), 5);
  // Only row 0 is excluded, so with no path to go by the layers were taken in order.
  for (int i = 0; i < average.rowCount(); ++i) EXPECT_EQ(average.row(i)->isIncluded(), i != 0) << i;
}

TEST_F(ProjectDocument, WithoutActiveTheModulesKeepTheirDefaults) {
  makeProject(paths);
  // The module sections name their own Active, but no top-level Active names a module.
  scene().push_back({"ORXExposer", Object{{"Active", "Creative"}}});
  scene().push_back({"ORXCompressor", Object{{"Active", "Receptor"}}});
  ASSERT_TRUE(manager.activeProject().open(manager.currentBrowser().tab()));
  EXPECT_EQ(editor.exposerPanel->activeMode(), 0);
  EXPECT_EQ(editor.compressorPanel->activeOperator(), orx::simplexOperator);
  // The open still reached the alignment update, even with no module made active.
  EXPECT_NE(std::find(editor.log.begin(), editor.log.end(), "update aligned"), editor.log.end());
}

TEST_F(ProjectDocument, NoImageOpenedRestoresTheSetAndTheSwitches) {
  // A path that cannot be read, so the open gets no image at all.
  makeProject({"/nowhere/a.jpg"});
  scene().push_back({"ParameterSet", "Generic TIFF"});
  scene().push_back({"360 Pano", 1});
  // The editor's set before the open; it has to be back once the open fails.
  editor.set = 2;
  EXPECT_FALSE(manager.activeProject().open(manager.currentBrowser().tab()));
  EXPECT_EQ(editor.set, 2);
  // The open first selected the set from the document and then, on failure, put back the earlier
  // set.
  EXPECT_EQ(editor.log, (std::vector<std::string>{"select set 1", "restore set 2"}));
  // The 360 switch stays off although the document stores 1.
  EXPECT_FALSE(editor.scene.pano360);
  EXPECT_EQ(dialogs.alerts.size(), 1u);
}

TEST_F(ProjectDocument, ReceptorWithOnlyPostProcessingKeepsItsCompression) {
  ORXCompressorUI& compressor = *editor.compressorPanel;
  compressor.receptor->compression->input->value(8);
  Object section;
  compressor.saveSettings(section);
  // Found by position: the first member of the saved section, then its fourth member, which must
  // be the receptor's object. The assertion stops the test if ToneMapping is not the first member
  // there.
  Object& receptor = section.at(0).value.getObj().at(3).value.getObj();
  ASSERT_EQ(receptor.front().name, "ToneMapping");
  receptor.erase(receptor.begin());
  // The compression is changed after the save, so a load that wrote compression would bring back
  // 8.
  compressor.receptor->compression->input->value(2);
  compressor.loadSettings(section);
  EXPECT_EQ(compressor.receptor->compression->input->value(), 2);
  EXPECT_EQ(compressor.activeOperator(), orx::simplexOperator);
}

// Stored values from a damaged or hand-edited file open inside their controls' ranges.
TEST_F(ProjectDocument, StoredValuesOutsideTheirRangesOpenClamped) {
  // Each case names the section and members to store, a reader of the value the control shows
  // after the open, and the clamped value: RedBalance 30 opens as 2.0, BlueBalance -9 as -2.0,
  // PresetCurve 17 as 4, and ETR 40 as 1.0.
  struct Case {
    const char* what;
    const char* section;
    Object members;
    std::function<double()> shown;
    double expected;
  } cases[] = {
      {"red balance above", "WhiteBalance", Object{{"RedBalance", 30.0}},
       [&] { return editor.balance->redOffset(); }, 2.0},
      {"blue balance below", "WhiteBalance", Object{{"BlueBalance", -9.0}},
       [&] { return editor.balance->blueOffset(); }, -2.0},
      {"Average preset beyond the list", "ORXExposer",
       Object{{"Average", Object{{"PresetCurve", 17}}}},
       [&] { return double(editor.exposerPanel->average()->presetCurveIndex()); }, 4.0},
      {"Separation transition range above", "ORXExposer",
       Object{{"Separation", Object{{"ETR", 40.0}}}},
       [&] { return editor.exposerPanel->separation()->transitionRange(); }, 1.0},
  };
  makeProject(paths);
  // For each case the editor is reset and the row replaced, so only the one out-of-range member
  // differs from a plain project. Active is ORXExposer even for the white-balance cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    editor.reset();
    Object& project = scene();
    // The Images value is copied into a Value before the assignment replaces the object it is read
    // from.
    project = Object{{"Images", Value(orx::findMember(project, "Images"))}, {"Active", "ORXExposer"},
                     {c.section, c.members}};
    ASSERT_TRUE(manager.activeProject().open(manager.currentBrowser().tab()));
    // Compared exactly: the value must land on the limit itself.
    EXPECT_EQ(c.shown(), c.expected);
  }
}

// Every tone-mapping panel's post-processing off its defaults, and the Compressor's blocks.
void changeToneMapping(ORXCompressorUI& module) {
  double k = 0;
  for (OrxMappingBase* panel : {static_cast<OrxMappingBase*>(module.identity),
                                static_cast<OrxMappingBase*>(module.simplex),
                                static_cast<OrxMappingBase*>(module.receptor),
                                static_cast<OrxMappingBase*>(module.compressor)}) {
    k += 0.25;
    panel->onExposureChanged(1 + k);
    panel->onDynamicRangeChanged(9 + k);
    panel->onBlackPointChanged(-1 - k);
    panel->onWhitePointChanged(-0.5 - k);
    panel->brightness->input->value(0.5 + k);
    panel->contrast->input->value(-0.5 - k);
    panel->onSaturationChanged(0.9 - k / 2);
    panel->toneCurve->setPoints({{0, 0}, {0.4, 0.2 + k / 2}, {1, 1}}, true);
    panel->toneCurve->setSplineKind(2);
    panel->pointLinkage->setMode(2);
    panel->axisScaling->setMode(1);
    panel->setCurveCollapsed(true);
  }
  compressorMappingUI& c = *module.compressor;
  c.onGlobalContrastChanged(1.5);
  c.setGlobalContrastCollapsed(false);
  c.onLocalContrastChanged(-2);
  c.localContrast.curve->setPoints({{0, 0.3}, {0.5, 0.8}, {1, 0.4}}, true);
  c.localContrast.curve->setSplineKind(3);
  c.localContrast.linkage->setMode(3);
  c.colorContrastSlider->input->value(7.5);
  c.onSmoothingChanged(4);
  c.setSmoothingCollapsed(false);
}

// Panels to document, a reset, then document to panels: taking the document again gives
// the same values, every module included (the Separation limits and the Tripod and xDOF
// include states aside, which the load recomputes).
TEST_F(ProjectDocument, PanelsToDocumentToPanelsKeepsEveryValue) {
  makeProject(paths);
  ASSERT_TRUE(manager.activeProject().open(manager.currentBrowser().tab()));
  changeEverything();
  changeToneMapping(*editor.compressorPanel);
  const orx::ProjectRowValues row{false, 1300000000, 1300000100, false, true};
  // The document is taken straight from the editor and written, without a store through the
  // manager.
  const orx::ProjectDocument taken = orx::takeProjectDocument(editor, row, {});
  Object first = orx::writeProjectDocument(taken);

  editor.reset();
  // Taken right after the reset, to check further down that every tone-mapping value was moved off
  // these defaults.
  Object defaults = orx::writeProjectDocument(orx::takeProjectDocument(editor, row, {}));
  ASSERT_TRUE(manager.activeProject().open(manager.currentBrowser().tab()));
  // The open comes first and the document is applied to the panels after it.
  orx::applyProjectDocument(editor, taken);
  editor.set = 2;  // the open selects the set, before the panels take the document
  Object second = orx::writeProjectDocument(orx::takeProjectDocument(editor, row, {}));
  dropUnkept(first);
  dropUnkept(second);
  EXPECT_EQ(orx::json::writeFormatted(Value(second)), orx::json::writeFormatted(Value(first)));

  // The tone-mapping values were really moved off the defaults, each of them.
  const Object& changedModule = orx::findMember(first, "ORXCompressor").getObj();
  const Object& freshModule = orx::findMember(defaults, "ORXCompressor").getObj();
  for (const char* op : {"Identity", "Simplex", "Receptor", "Compressor"}) {
    const Object& changed =
        orx::findMember(orx::findMember(changedModule, op).getObj(), "PostProcessing").getObj();
    const Object& fresh =
        orx::findMember(orx::findMember(freshModule, op).getObj(), "PostProcessing").getObj();
    // Every PostProcessing member must differ from the fresh one, so no member passes the round
    // trip just by keeping its default.
    for (const orx::json::Pair& member : changed)
      EXPECT_NE(member.value, orx::findMember(fresh, member.name)) << op << " " << member.name;
  }
  EXPECT_EQ(editor.compressorPanel->compressor->colorContrastSlider->input->value(), 7.5);
  EXPECT_EQ(editor.compressorPanel->identity->axisScaling->mode(), 1);
}

TEST(ProjectReaders, TypesAndTitles) {
  const Object object{{"bool", true}, {"int", 0},     {"real", 2.5},
                      {"whole", 3},   {"text", "x"}, {"null", Value()}};
  // readSwitch takes a bool, or an integer where 0 is off, and refuses text.
  bool on = false;
  EXPECT_TRUE(orx::readSwitch(object, "bool", on) && on);
  EXPECT_TRUE(orx::readSwitch(object, "int", on) && !on);
  EXPECT_FALSE(orx::readSwitch(object, "text", on));
  double v = 0;
  // readReal takes an integer member such as 3 and refuses null.
  EXPECT_TRUE(orx::readReal(object, "whole", v) && v == 3);
  EXPECT_FALSE(orx::readReal(object, "null", v));
  int i = 7;
  // When readInt refuses a real such as 2.5, the output keeps its earlier 7.
  EXPECT_FALSE(orx::readInt(object, "real", i));
  EXPECT_EQ(i, 7);
  const struct {
    const char* name;
    const char* title;
  } titles[] = {{"a.b.c", "a.b"}, {"Scene", "Scene"}, {"x/y.z", "y"}, {"x\\y", "y"}};
  for (const auto& t : titles) EXPECT_EQ(orx::projectTitle(t.name), t.title) << t.name;
}

}  // namespace
