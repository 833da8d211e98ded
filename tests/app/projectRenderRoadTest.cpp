// A stored project rendered without the editor's widgets writes the pixels that an
// interactive save of the same project writes: the project is opened in the real
// application under Xvfb and saved through the save road, then rendered by
// orx::renderProjectToFile with only the blending and tone parts taken from the panels; the
// alignment part, the Navigator's measurements and the save settings are its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/ApplicationProjectEditor.h"
#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"
#include "app/OrxSaveRoad.h"
#include "app/savePanelUI.h"
#include "base/paths.h"
#include "image/codecs/ImageImportInfo.h"
#include "image/model/ImageData.h"
#include "modules/ORXAlignerUI.h"
#include "modules/ORXExposerUI.h"
#include "modules/Orx_TripodAlignment_Layer.h"
#include "modules/TripodAlignmentUI.h"
#include "projects/OrxActiveProject.h"
#include "projects/OrxImageRegistry.h"
#include "projects/OrxProjectBrowser.h"
#include "projects/OrxProjectManager.h"
#include "projects/ProjectTab.h"
#include "projects/projectDocument.h"
#include "projects/projectRender.h"
#include "tests/app/ParameterFixture.h"
#include "tests/app/ShellFixture.h"
#include "tests/image/imageTestFixture.h"
#include "tests/image/jpegFixture.h"
#include "tonemap/ORXCompressorUI.h"
#include "toolkit/JoinedMinimizeWindow.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Int_Input.h"
#include "toolkit/Orx_Output.h"
#include "toolkit/backgroundTask.h"
#include "views/navigatorUI.h"

using namespace orxtest;
using orx::json::Array;
using orx::json::Object;

namespace {

class ProjectRenderRoad : public ParameterApp {
 protected:
  void SetUp() override {
    ParameterApp::SetUp();
    start(true);
    manager().showTab(0);
  }
  void addProject(const std::string& name, const std::vector<std::string>& paths) {
    Array images;
    for (const std::string& path : paths) images.push_back(path);
    tab().projectsTable.push_back({name, Object{{"Images", images}}});
  }
  OrxProjectManager& manager() { return *app().windows->projectManager; }
  orx::ProjectTab& tab() { return manager().currentBrowser().tab(); }
  const Object& project(const std::string& name) { return tab().findProject(name)->value.getObj(); }
  void idle() {
    ASSERT_TRUE(waitUntil([] { return taskState == taskIdle; }, 180));
    quiet();
  }
  void open(const std::string& name) {
    app().windows->showEditor();
    manager().activeProject().setName(name);
    ASSERT_TRUE(manager().activeProject().open(tab()));
    app().projectEditor->rebuildViews();  // as the Render batch does before its save
    idle();
  }
  void close() {
    dialogs.choiceAnswers = {orx::Answer::discard};
    app().closeProject();
    idle();
  }
  void storeAndReopen(const std::string& name) {
    manager().activeProject().store(tab(), name, orx::ProjectRowValues{});
    close();
    open(name);
  }

  // The blending and tone parts as the panels hold them; the measured fields are left out,
  // so that the road measures them itself.
  orx::RenderSettings panelParts() {
    const orx::RenderSettings panels = app().windows->navigator->renderSettings();
    orx::RenderSettings s;
    s.blendMode = panels.blendMode;
    s.shownRows = panels.shownRows;
    s.average = panels.average;
    s.creative = panels.creative;
    s.separation = panels.separation;
    s.whiteBalance = panels.whiteBalance;
    app().windows->exposer->publishValueRange(s.publishedRange);
    s.toneOperator = panels.toneOperator;
    s.mapping = panels.mapping;
    s.mapping.tables = {};
    s.mapping.toneLut = nullptr;
    s.mapping.compressor.topRowMeans.clear();
    s.mapping.compressor.bottomRowMeans.clear();
    return s;
  }
  orx::ProjectOutput output() {
    orx::ProjectOutput out;
    EXPECT_TRUE(app().projectEditor->currentOutput(out));
    return out;
  }
  // The shifts come from the stored rows, not from what the editor left in the images.
  static void forgetShifts(const std::vector<orx::Image>& images) {
    for (const orx::Image& image : images) image.data->tripodShiftX = image.data->tripodShiftY = 0;
  }
  static std::vector<double> samples(const std::string& path) {
    std::unique_ptr<vigra::Decoder> decoder = vigra::getDecoder(path, "TIFF");
    return readAllSamples(*decoder);
  }

  // The project open in the editor is saved through the save road, then rendered by the road
  // from the editor's images and from images opened after the project was closed as the
  // Render batch opens them, and once more with every part of the settings from the stored
  // records alone: every file holds the same samples.
  void expectTheRoadWritesWhatTheEditorSaves(const std::string& name) {
    const std::string extension = app().projectEditor->outputExtension();
    const std::string direct = home + "/" + name + "-direct" + extension;
    const std::string rendered = home + "/" + name + "-rendered" + extension;
    const std::string again = home + "/" + name + "-again" + extension;
    ASSERT_TRUE(app().saveRoad->saveImageTo(direct));
    idle();
    const std::vector<double> fromEditor = samples(direct);
    ASSERT_GT(fromEditor.size(), 0u);
    const auto expectSamePixels = [&](const std::string& path) {
      const std::vector<double> fromRoad = samples(path);
      ASSERT_EQ(fromRoad.size(), fromEditor.size());
      std::size_t differing = 0;
      for (std::size_t i = 0; i < fromRoad.size(); ++i) differing += fromRoad[i] != fromEditor[i];
      EXPECT_EQ(differing, 0u) << "of " << fromRoad.size() << " samples";
    };
    const orx::RenderSettings parts = panelParts();
    const orx::ProjectDocument document = orx::readProjectDocument(project(name));
    {
      SCOPED_TRACE("the editor's images");
      orx::ProjectRenderInput in;
      in.images = app().images;
      in.document = document;
      in.settings = parts;
      in.output = output();
      in.inputProfile = app().projectEditor->inputProfile();
      if (document.aligner) forgetShifts(in.images);
      bool written = false;
      std::string error;
      orx::runInBackground([&] { written = orx::renderProjectToFile(in, rendered, error); });
      ASSERT_TRUE(written) << error;
      EXPECT_EQ(error, "");
      expectSamePixels(rendered);
    }
    const std::vector<std::string> paths = *document.images;
    // As the Render batch opens them: under the project's set, through the image registry.
    const auto openAsABatch = [&](int set, std::vector<orx::Image>& images) {
      const ImageFormatHandler loader =
          app().projectEditor->selectParameterSet(set, paths.front());
      manager().images().forgetKept();
      ASSERT_TRUE(manager().images().loadEditorImages(tab(), paths, images, loader));
      ASSERT_EQ(images.size(), paths.size());
    };
    {
      SCOPED_TRACE("the images opened by the road");
      const int set = app().projectEditor->currentParameterSetIndex();
      close();
      ASSERT_TRUE(app().images.empty());
      orx::ProjectRenderInput in;
      openAsABatch(set, in.images);
      in.document = document;
      in.inputProfile = app().projectEditor->inputProfile();
      in.output = output();
      if (document.aligner) forgetShifts(in.images);
      in.settings = parts;
      in.settings.rerunRequested = orx::isRerunRequested;
      std::string error;
      ASSERT_TRUE(orx::renderProjectInBackground(in, again, error)) << error;
      EXPECT_EQ(error, "");
      expectSamePixels(again);
    }
    {
      SCOPED_TRACE("every part from the stored records");
      const std::string fromRecords = home + "/" + name + "-records" + extension;
      orx::ProjectRenderInput in;
      openAsABatch(app().projectEditor->parameterSetIndex(document.parameterSet.value_or("")),
                   in.images);
      in.document = document;
      in.inputProfile = app().projectEditor->inputProfile();
      in.output = output();
      orx::BlendingInputs inputs;
      ASSERT_TRUE(app().projectEditor->blendingInputs(inputs));
      orx::fillRecordParts(in.settings, document, in.images, inputs,
                           in.output.displayDynamicRange);
      in.settings.rerunRequested = orx::isRerunRequested;
      std::string error;
      ASSERT_TRUE(orx::renderProjectInBackground(in, fromRecords, error)) << error;
      EXPECT_EQ(error, "");
      expectSamePixels(fromRecords);
    }
  }
};

std::vector<std::string> nightPhotographs() {
  std::vector<std::string> paths;
  for (int i = 1; i <= 5; ++i)
    paths.push_back(testData("bracketed-night-aeb-tiny/DSC0820" + std::to_string(i) + ".JPG"));
  return paths;
}

}  // namespace

TEST_F(ProjectRenderRoad, WritesThePixelsOfAnInteractiveSave) {
  addProject("night", nightPhotographs());
  const struct {
    const char* what;
    // Changes made in the editor and stored with the project before it is opened again; each
    // case keeps those of the cases before it.
    std::function<void(OrxApplication&)> change;
    bool panorama;
  } cases[] = {
      {"Average as Create many leaves it", nullptr, false},
      {"Compressor with tripod shifts",
       [](OrxApplication& a) {
         TripodAlignmentUI& tripod = *a.windows->aligner->tripod();
         for (int i = 0; i < tripod.rowCount(); ++i) {
           tripod.row(i)->showValues(2 * i - 3, 1 - i);
           tripod.row(i)->storeShift();
         }
         a.windows->compressor->loadSettings(
             Object{{"ORXCompressor", Object{{"Active", "Compressor"}}}});
       },
       false},
      {"360 panorama with a zenith under the Compressor",
       [](OrxApplication& a) {
         a.windows->navigator->panorama.setPanorama360(true);
         a.windows->navigator->panorama.setZenith(true);
         a.windows->compressor->loadSettings(
             Object{{"ORXCompressor", Object{{"Active", "Compressor"}}}});
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    open("night");
    ASSERT_EQ(app().images.size(), 5u);
    if (c.change) {
      c.change(app());
      idle();
      storeAndReopen("night");
      ASSERT_EQ(app().images.size(), 5u);
      EXPECT_EQ(app().windows->compressor->activeOperator(), orx::compressorOperator);
      for (const orx::Image& image : app().images)
        EXPECT_TRUE(image.data->tripodShiftX != 0 || image.data->tripodShiftY != 0);
    }
    const orx::ProjectDocument document = orx::readProjectDocument(project("night"));
    ASSERT_EQ(document.aligner.has_value(), c.change != nullptr);
    EXPECT_EQ(document.panorama.pano360.value_or(false), c.panorama);
    EXPECT_EQ(app().windows->navigator->scene.pano360, c.panorama);
    expectTheRoadWritesWhatTheEditorSaves("night");
  }
}

// Frames whose longer side reaches 2000 pixels, under the Compressor: the Navigator renders
// them halved, and the road measures on the same halved set.
TEST_F(ProjectRenderRoad, MeasuresLargeFramesOnTheNavigatorsHalvedSet) {
  constexpr int scale = 11;  // 200 x 113 frames become 2200 x 1243
  std::vector<std::string> paths;
  for (const std::string& small : nightPhotographs()) {
    const orx::jpegtest::Samples from = orx::jpegtest::decodeJpeg(small);
    orx::jpegtest::Samples large;
    large.width = from.width * scale;
    large.height = from.height * scale;
    large.components = from.components;
    large.data.resize(std::size_t(large.width) * large.height * large.components);
    for (int y = 0; y < large.height; ++y)
      for (int x = 0; x < large.width; ++x)
        for (int c = 0; c < large.components; ++c)
          // Fine grain, which the halved set averages away.
          large.data[(std::size_t(y) * large.width + x) * large.components + c] =
              static_cast<unsigned char>(
                  std::clamp(from.at(x / scale, y / scale, c) + (x * 7 + y * 13) % 9 - 4, 0, 255));
    paths.push_back(home + "/large-" + orx::fileNameOfPath(small));
    orx::jpegtest::writeJpeg(paths.back(), large);
  }
  addProject("large", paths);
  open("large");
  ASSERT_EQ(app().images.size(), paths.size());
  app().windows->compressor->loadSettings(Object{{"ORXCompressor", Object{{"Active", "Compressor"}}}});
  idle();
  storeAndReopen("large");
  ASSERT_EQ(app().images.size(), paths.size());
  EXPECT_EQ(app().windows->navigator->session.navigatorGeometry().referenceSize.x, 1100);
  expectTheRoadWritesWhatTheEditorSaves("large");
}

// The save panel's choices as the user clicks and types them are those of the project's
// output, which reads them from the preferences the panel keeps them in.
TEST_F(ProjectRenderRoad, TheSavePanelsChoicesReachTheProjectOutput) {
  savePanelUI& panel = *app().windows->savePanel;
  panel.saveImageAsOutput->value((home + "/picture.tif").c_str());  // no chooser
  app().windows->showEditor();
  app().saveRoad->saveAs();
  settle();
  ASSERT_TRUE(panel.visible_r());
  const auto clickOn = [&](Fl_Widget* w) {
    click(app().windows->mainWindow, w->x() + 8, w->y() + w->h() / 2);
    settle();
  };
  const auto expectOutputShowsThePanel = [&] {
    const orx::SavePreferences save = output().save;
    EXPECT_EQ(save.copyMetadata, panel.copyMetadataCheck->value() != 0);
    EXPECT_EQ(save.overrideResolution, panel.overrideCheck->value() != 0);
    EXPECT_EQ(save.xResolution, panel.exifXResolutionInput->value());
    EXPECT_EQ(save.yResolution, panel.exifYResolutionInput->value());
  };
  expectOutputShowsThePanel();

  ASSERT_TRUE(panel.copyMetadataCheck->value());
  clickOn(panel.overrideCheck);
  clickOn(panel.exifXResolutionInput);
  panel.exifXResolutionInput->value("300");
  panel.exifXResolutionInput->set_changed();
  clickOn(panel.exifYResolutionInput);  // leaving the field stores it
  panel.exifYResolutionInput->value("150");
  panel.exifYResolutionInput->set_changed();
  clickOn(panel.exifXResolutionInput);
  EXPECT_TRUE(panel.overrideCheck->value());
  expectOutputShowsThePanel();
  EXPECT_EQ(output().save.xResolution, "300");

  clickOn(panel.copyMetadataCheck);
  EXPECT_FALSE(panel.copyMetadataCheck->value());
  expectOutputShowsThePanel();
}
