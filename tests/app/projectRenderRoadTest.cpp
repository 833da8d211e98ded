// A stored project rendered without the editor's widgets writes the pixels that an
// interactive save of the same project writes: the project is opened in the real
// application under Xvfb and saved through the save road, then rendered by
// orx::renderProjectToFile with only the blending and tone parts taken from the panels; the
// alignment part, the Navigator's measurements and the save settings are its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "app/ApplicationProjectEditor.h"
#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"
#include "app/OrxSaveRoad.h"
#include "image/codecs/ImageImportInfo.h"
#include "image/model/ImageData.h"
#include "modules/ORXAlignerUI.h"
#include "modules/ORXExposerUI.h"
#include "modules/Orx_TripodAlignment_Layer.h"
#include "modules/TripodAlignmentUI.h"
#include "projects/OrxActiveProject.h"
#include "projects/OrxProjectBrowser.h"
#include "projects/OrxProjectManager.h"
#include "projects/ProjectTab.h"
#include "projects/projectDocument.h"
#include "projects/projectRender.h"
#include "tests/app/ParameterFixture.h"
#include "tests/app/ShellFixture.h"
#include "tests/image/imageTestFixture.h"
#include "tonemap/ORXCompressorUI.h"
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
    Array images;
    for (int i = 1; i <= 5; ++i)
      images.push_back(testData("bracketed-night-aeb-tiny/DSC0820" + std::to_string(i) + ".JPG"));
    manager().showTab(0);
    tab().projectsTable.push_back({"night", Object{{"Images", images}}});
  }
  OrxProjectManager& manager() { return *app().windows->projectManager; }
  orx::ProjectTab& tab() { return manager().currentBrowser().tab(); }
  const Object& project() { return tab().findProject("night")->value.getObj(); }
  void idle() {
    ASSERT_TRUE(waitUntil([] { return taskState == taskIdle; }, 180));
    quiet();
  }
  void open() {
    app().windows->showEditor();
    manager().activeProject().setName("night");
    ASSERT_TRUE(manager().activeProject().open(tab()));
    app().projectEditor->rebuildViews();  // as the Render batch does before its save
    idle();
  }
  void storeAndReopen() {
    manager().activeProject().store(tab(), "night", orx::ProjectRowValues{});
    dialogs.choiceAnswers = {orx::Answer::discard};
    app().closeProject();
    idle();
    open();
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
  void forgetShifts(const std::vector<orx::Image>& images) {
    for (const orx::Image& image : images) image.data->tripodShiftX = image.data->tripodShiftY = 0;
  }
};

std::vector<double> samples(const std::string& path) {
  std::unique_ptr<vigra::Decoder> decoder = vigra::getDecoder(path, "TIFF");
  return readAllSamples(*decoder);
}

}  // namespace

TEST_F(ProjectRenderRoad, WritesThePixelsOfAnInteractiveSave) {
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
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    open();
    ASSERT_EQ(app().images.size(), 5u);
    if (c.change) {
      c.change(app());
      idle();
      storeAndReopen();
      ASSERT_EQ(app().images.size(), 5u);
    }
    const std::string extension = app().projectEditor->outputExtension();
    const std::string direct = home + "/direct" + std::to_string(n) + extension;
    const std::string rendered = home + "/rendered" + std::to_string(n) + extension;
    ++n;
    ASSERT_TRUE(app().saveRoad->saveImageTo(direct));
    idle();

    const orx::RenderSettings parts = panelParts();
    const orx::ProjectDocument document = orx::readProjectDocument(project());
    ASSERT_EQ(document.aligner.has_value(), c.change != nullptr);
    EXPECT_EQ(document.panorama.pano360.value_or(false), c.panorama);
    EXPECT_EQ(app().windows->navigator->scene.pano360, c.panorama);
    if (document.aligner) {
      EXPECT_EQ(parts.toneOperator, orx::compressorOperator);
      for (const orx::Image& image : app().images)
        EXPECT_TRUE(image.data->tripodShiftX != 0 || image.data->tripodShiftY != 0);
    }
    const std::vector<double> fromEditor = samples(direct);
    ASSERT_GT(fromEditor.size(), 0u);
    const auto expectSamePixels = [&](const std::string& rendered) {
      const std::vector<double> fromRoad = samples(rendered);
      ASSERT_EQ(fromRoad.size(), fromEditor.size());
      std::size_t differing = 0;
      for (std::size_t i = 0; i < fromRoad.size(); ++i) differing += fromRoad[i] != fromEditor[i];
      EXPECT_EQ(differing, 0u) << "of " << fromRoad.size() << " samples";
    };

    {
      SCOPED_TRACE("the editor's images");
      orx::ProjectRenderInput in;
      in.images = app().images;
      in.document = document;
      in.settings = parts;
      in.output = output();
      in.inputProfile = app().projectEditor->inputProfile();
      forgetShifts(in.images);
      bool written = false;
      std::string error;
      orx::runInBackground([&] { written = orx::renderProjectToFile(in, rendered, error); });
      ASSERT_TRUE(written) << error;
      EXPECT_EQ(error, "");
      expectSamePixels(rendered);
    }

    {
      SCOPED_TRACE("the images opened by the road");
      orx::StoredProject stored;
      stored.paths = *document.images;
      stored.document = document;
      stored.metadataFolder = tab().directoryOrDefault();
      const int set = app().projectEditor->currentParameterSetIndex();
      dialogs.choiceAnswers = {orx::Answer::discard};
      app().closeProject();
      idle();
      ASSERT_TRUE(app().images.empty());
      // As a batch would: the project's set selected, its loader and profile handed on.
      stored.loader = app().projectEditor->selectParameterSet(set, stored.paths.front());
      stored.inputProfile = app().projectEditor->inputProfile();
      stored.output = output();
      stored.fillPanelParts = [&](const std::vector<orx::Image>& images, const orx::ProjectDocument&,
                                  orx::RenderSettings& s) {
        EXPECT_EQ(images.size(), 5u);
        forgetShifts(images);
        s = parts;
      };
      stored.rerunRequested = orx::isRerunRequested;
      const std::string again = rendered + ".again" + extension;
      std::string error;
      ASSERT_TRUE(orx::renderStoredProject(stored, again, error)) << error;
      EXPECT_EQ(error, "");
      expectSamePixels(again);
    }
  }
}
