// The project document in the application under Xvfb: a project of the five fairy
// photographs stored, closed, opened and stored again gives the same object. And the project
// manager there: Create many over the shared photographs, its rows after a restart,
// thumbnails dragged with the pointer, Edit and the Render batch.
#include "app/ApplicationProjectEditor.h"

#include <FL/Fl.H>
#include <FL/Fl_Spinner.H>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"
#include "app/OrxOpenRoad.h"
#include "app/OrxParameterSets.h"
#include "app/OrxPreferencesWindow.h"
#include "app/OrxSaveRoad.h"
#include "app/savePanelUI.h"
#include "base/ExiftoolRedirector.h"
#include "base/parallel.h"
#include "base/paths.h"
#include "engine/records/toneMappingRecords.h"
#include "engine/tonemap/toneFromRecord.h"
#include "image/codecs/ImageImportInfo.h"
#include "image/model/OrxSharedImage.h"
#include "image/model/ImageData.h"
#include "image/params/OrxParameterSet.h"
#include "toolkit/Orx_Counter.h"
#include "toolkit/Orx_Output.h"
#include "modules/ORXAlignerUI.h"
#include "modules/ORXExposerUI.h"
#include "modules/Orx_Expose_Layer.h"
#include "modules/Orx_TripodAlignment_Layer.h"
#include "modules/TripodAlignmentUI.h"
#include "modules/averageBlendingUI.h"
#include "modules/separationBlendingUI.h"
#include "plot/OrxCurves.h"
#include "projects/OrxProject.h"
#include "projects/OrxProjectBrowser.h"
#include "projects/OrxProjectManager.h"
#include "projects/OrxBatchRunner.h"
#include "projects/OrxDirectorySplitter.h"
#include "projects/OrxThumbnail.h"
#include "projects/OrxThumbnailBrowser.h"
#include "projects/ValidateImagePathsDialog.h"
#include "projects/ProjectTab.h"
#include "projects/imageMetadata.h"
#include "projects/projectNames.h"
#include "projects/cacheFiles.h"
#include "tests/childOutput.h"
#include "tests/standInDevice.h"
#include "tests/app/ParameterFixture.h"
#include "tests/app/ShellFixture.h"
#include "tests/image/imageTestFixture.h"
#include "tests/projects/projectObjects.h"
#include "tests/projects/projectRows.h"
#include "tests/projects/storedCounts.h"
#include "tonemap/ORXCompressorUI.h"
#include "views/OrxImageDisplay.h"
#include "views/OrxImageNavigator.h"
#include "views/navigatorUI.h"
#include "tonemap/receptorMappingUI.h"
#include "toolkit/JoinedMinimizeWindow.h"
#include "toolkit/FileChooser.h"
#include "toolkit/JobQueue.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Round_Button.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Input_Slider.h"
#include "toolkit/Orx_Light_Button.h"
#include "toolkit/Orx_Value_Input.h"
#include "toolkit/OrxWidgetBrowser.h"
#include "toolkit/backgroundTask.h"
#include "views/OrxWhiteBalanceTool.h"

// Last: it brings the X headers, whose macros clash with the names above.
#include <FL/Fl_File_Browser.H>
#include <FL/Fl_File_Input.H>
#include <FL/Fl_Return_Button.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/keysym.h>

using namespace orxtest;
using orx::json::Array;
using orx::json::Object;
using orx::json::Value;

namespace {

const char* const fairy[] = {"fairy_ev-2.jpg", "fairy_ev-1.jpg", "fairy_ev0.jpg", "fairy_ev+1.jpg",
                             "fairy_ev+2.jpg"};

// The five frames of the night bracket, in the order of their names.
std::vector<std::string> nightPhotographs() {
  std::vector<std::string> paths;
  for (int i = 1; i <= 5; ++i)
    paths.push_back(testData("bracketed-night-aeb-tiny/DSC0820" + std::to_string(i) + ".JPG"));
  return paths;
}

// The night bracket, then the five fairy photographs.
std::vector<std::string> tenPhotographs() {
  std::vector<std::string> paths = nightPhotographs();
  for (const char* name : fairy)
    paths.push_back(testData(std::string("bracketed-fairy-phone/") + name));
  return paths;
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
    manager().projectsBrowser->tab().projectsTable.push_back({"fairy.hdr", Object{{"Images", images}}});
    manager().activeProject().setName("fairy.hdr");
  }
  OrxProjectManager& manager() { return *app().windows->projectManager; }
  Object& project() {
    return manager().projectsBrowser->tab().findProject("fairy.hdr")->value.getObj();
  }
  void idle() {
    ASSERT_TRUE(waitUntil([] { return taskState == taskIdle; }, 180));
    settle();
  }
  void open() {
    app().windows->showEditor();
    manager().activeProject().setName("fairy.hdr");  // closing the project leaves none active
    ASSERT_TRUE(manager().activeProject().open(manager().currentBrowser().tab()));
    idle();
  }
  // Every module off its defaults, as a user could leave it.
  void changeEverything() {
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
  }
  Object storeAndRead() {
    manager().activeProject().store(manager().currentBrowser().tab(), "fairy.hdr", orx::ProjectRowValues{false, 1300000000, 1300000000, false, true});
    return project();
  }
};

TEST_F(ProjectInApplication, StoreCloseLoadStoreGivesTheSameProject) {
  open();
  ASSERT_EQ(app().images.size(), 5u);
  EXPECT_STREQ(app().windows->mainWindow->label(), "fairy - Kelvanta Studio");

  changeEverything();

  Object first = storeAndRead();
  EXPECT_EQ(orx::findMember(first, "Active"), Value("ORXCompressor"));
  EXPECT_EQ(orx::findMember(first, "ParameterSet"), Value("Generic JPEG"));

  dialogs.choiceAnswers = {orx::Answer::discard};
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

// The tone-mapping part of a render from a project's record alone is what the panels give
// once the editor has opened the project: each operator active, the Compressor's blocks
// collapsed and with frequency curves of every kind, stored tone curves under changed
// post-processing. The measured tables and lookup are the Navigator's, not the record's.
TEST_F(ProjectInApplication, TheToneSettingsOfARecordAreThoseOfTheOpenedEditor) {
  const auto post = [](double exposure, double range, std::vector<double> curve, int kind,
                       bool collapsed) {
    orx::PostProcessingRecord p = orx::defaultPostProcessing();
    p.exposure = exposure;
    p.dynamicRange = range;
    p.blackPoint = 0.4;
    p.whitePoint = -0.3;
    p.brightness = 1.25;
    p.contrast = -2.5;
    p.curve = std::move(curve);
    p.curveLinkage = kind;
    p.axisScaling = 1;
    p.curveCollapsed = collapsed;
    p.saturation = 1.3;
    return p;
  };
  const auto block = [](double value, bool collapsed, std::vector<double> curve, int kind) {
    orx::CompressorBlockRecord b;
    b.value = value;
    b.collapsed = collapsed;
    b.tab = "Frequency";
    b.curve = std::move(curve);
    b.curveLinkage = kind;
    return b;
  };
  const auto compressor = [](orx::CompressorBlockRecord g, orx::CompressorBlockRecord l,
                             orx::CompressorBlockRecord s, double colour) {
    orx::OperatorRecord o;
    o.compressor = orx::CompressorToneRecord{std::move(g), std::move(l), std::move(s), colour};
    return o;
  };
  const std::vector<double> bent = {0.0, 0.1, 0.3, 0.55, 0.8, 0.7, 1.0, 0.95};
  const std::vector<double> wave = {0.0, 0.2, 0.4, 0.9, 0.7, 0.1, 1.0, 0.6};
  struct Case {
    const char* name;
    orx::ToneMappingRecord record;
  };
  std::vector<Case> cases;
  {
    orx::ToneMappingRecord r;
    r.active = "Identity";
    r.identity = orx::OperatorRecord{};
    r.identity->postProcessing = post(1.5, 6.0, bent, 1, false);
    cases.push_back({"Identity", r});
  }
  {
    orx::ToneMappingRecord r;
    r.active = "Simplex";
    cases.push_back({"Simplex without its section", r});
    r.simplex = orx::OperatorRecord{};
    r.simplex->postProcessing = post(-1.5, 10.0, wave, 0, false);
    cases.push_back({"Simplex with a straight-segment tone curve", r});
  }
  {
    orx::ToneMappingRecord r;
    r.active = "Receptor";
    r.receptor = orx::OperatorRecord{};
    r.receptor->receptor = orx::ReceptorRecord{7.3, 2.1};
    r.receptor->postProcessing = post(3.0, 5.0, bent, 3, true);
    cases.push_back({"Receptor with its curve collapsed", r});
  }
  {
    orx::ToneMappingRecord r;
    r.active = "Compressor";
    r.compressor = compressor(block(1.5, true, wave, 1), block(-2.0, true, bent, 0),
                              block(6.0, true, wave, 3), 3.0);
    cases.push_back({"Compressor, blocks collapsed", r});
    for (int kind = 0; kind < 4; ++kind) {
      r.compressor = compressor(block(0.7, false, wave, kind), block(-1.2, false, bent, kind),
                                block(4.0, false, wave, kind), 7.5);
      r.compressor->postProcessing = post(-0.5, 12.0, wave, 2, false);
      cases.push_back({"Compressor, frequency curves of one kind", r});
    }
    r.active = "Receptor";
    cases.push_back({"Receptor after the Compressor", r});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Object& stored = project();
    stored.erase(std::remove_if(stored.begin(), stored.end(),
                                [](const auto& p) { return p.name != "Images"; }),
                 stored.end());
    stored.push_back({"Active", "ORXCompressor"});
    orx::writeToneMapping(c.record, orx::addObject(stored, "ORXCompressor"));
    open();  // then the views, as Edit does
    app().windows->navigator->rebuildViews();
    quiet();
    ASSERT_EQ(app().images.size(), 5u);

    const navigatorUI& navigator = *app().windows->navigator;
    const orx::RenderSettings shown = navigator.renderSettings();
    const int levels = int(navigator.session.navigatorSet().hdr.size());
    if (shown.toneOperator == orx::compressorOperator) {
      ASSERT_GT(levels, 1);  // a band each
    }
    orx::ToneChoice fromRecord = orx::toneFromRecord(
        orx::readToneMapping(orx::findMember(stored, "ORXCompressor").getObj()), levels,
        app().parameters->currentParameterSet()->displayDynamicRange->value());
    // The Navigator's first render measured the input range, which the curves follow.
    fromRecord.mapping.toneCurve = orx::rerangeToneCurve(
        *fromRecord.mapping.toneCurve, navigator.scene.evLow2, navigator.scene.evHigh2);
    EXPECT_EQ(fromRecord.toneOperator, shown.toneOperator);
    EXPECT_EQ(fromRecord.luminancePyramidMode, shown.luminancePyramidMode);
    const orx::MappingSettings& a = fromRecord.mapping;
    const orx::MappingSettings& b = shown.mapping;
    EXPECT_EQ(a.colorContrast, b.colorContrast);
    EXPECT_EQ(a.saturation, b.saturation);
    EXPECT_EQ(a.compression, b.compression);
    EXPECT_EQ(a.brightness, b.brightness);
    ASSERT_TRUE(a.toneCurve && b.toneCurve);
    const orx::ToneCurveState& t = *a.toneCurve;
    const orx::ToneCurveState& u = *b.toneCurve;
    EXPECT_EQ(t.points, u.points);
    EXPECT_EQ(t.kind, u.kind);
    for (const auto& [f, g] : {std::pair{t.reference, u.reference}, std::pair{t.visible, u.visible}}) {
      EXPECT_EQ(f.xmin, g.xmin);
      EXPECT_EQ(f.xmax, g.xmax);
      EXPECT_EQ(f.ymin, g.ymin);
      EXPECT_EQ(f.ymax, g.ymax);
    }
    EXPECT_EQ(t.collapsed, u.collapsed);
    EXPECT_EQ(t.brightness, u.brightness);
    EXPECT_EQ(t.contrast, u.contrast);
    EXPECT_EQ(t.dynamicRangeFollowsInput, u.dynamicRangeFollowsInput);
    EXPECT_EQ(t.dynamicRange, u.dynamicRange);
    EXPECT_EQ(a.compressor.gains, b.compressor.gains);
    EXPECT_EQ(a.compressor.factors, b.compressor.factors);
    EXPECT_EQ(a.compressor.sweeps, b.compressor.sweeps);
    EXPECT_EQ(bool(a.compressor.poles), bool(b.compressor.poles));
    if (a.compressor.poles) {
      EXPECT_EQ(a.compressor.poles->bands(), 0);
    }
    EXPECT_EQ(a.compressor.measurePoles, b.compressor.measurePoles);

    dialogs.choiceAnswers = {orx::Answer::discard};
    app().closeProject();
    idle();
  }
}

class ManagerInApplication : public ParameterApp {
 protected:
  void SetUp() override {
    ParameterApp::SetUp();
    start(true);
    loadFiles();
  }
  void TearDown() override {
    if (worker.joinable()) finishJobs();
    orx::FileChooser::instance()->setDialog(nullptr);
    ParameterApp::TearDown();
  }
  // As the program's start does after building the application.
  void loadFiles() {
    manager().loadImagesFiles();
    manager().validateImagePaths();
    manager().loadProjectsFiles();
  }
  // The worker of the program's main loop, which makes the thumbnails.
  void runJobs() {
    orx::jobQueue.leaveWhenEmpty(false);
    worker = std::thread([] {
      orx::allowNestedTeams();
      orx::jobQueue.runWorker();
    });
  }
  // The worker leaves once the queue is empty; jobs still queued end early, as at a quit.
  void finishJobs() {
    orx::jobQueue.leaveWhenEmpty(true);
    Fl::unlock();  // as a quit does: a job may wait for the toolkit lock
    worker.join();
    Fl::lock();
  }
  OrxProjectManager& manager() { return *app().windows->projectManager; }
  std::string editorExtension() { return app().projectEditor->outputExtension(); }
  std::vector<std::string> names() {
    std::vector<std::string> list;
    for (const orx::json::Pair& p : manager().projectsBrowser->tab().projectsTable) list.push_back(p.name);
    return list;
  }
  // The toolbar's "Many", clicked as a user does.
  void clickMany() {
    const Fl_Widget* many = manager().manyButton;
    click(app().windows->mainWindow, many->x() + many->w() / 2, many->y() + many->h() / 2);
  }
  std::vector<OrxProject*> rows() { return manager().projectsBrowser->rows(); }
  OrxProject* row(const std::string& name) { return rowNamed(*manager().projectsBrowser, name); }
  // A project of the shared camera raw, copied to `raw` (its folder made), under the set
  // "Generic DCRAW".
  OrxProject* rawProject(const std::string& raw) {
    makeDirectories(orx::folderOfPath(raw));
    std::filesystem::copy_file(std::string(ORX_TESTDATA_DIR) + "/raw/IMG_5952.CR2", raw);
    orx::ProjectTab& tab = manager().projectsBrowser->tab();
    tab.registerImages({raw});
    OrxProject* made = manager().createProjectFromImages({raw});
    if (!made) return nullptr;
    for (orx::json::Pair& member : tab.findProject(made->name())->value.getObj())
      if (member.name == "ParameterSet") member.value = "Generic DCRAW";
    return made;
  }
  // The names that the shown rows' fields show, from the top down.
  std::vector<std::string> shownRows() {
    std::vector<std::string> shown;
    for (OrxProject* r : rowsFromTop(*manager().projectsBrowser))
      if (r->visible_r()) shown.push_back(r->nameInput->value());
    return shown;
  }
  // The images of a row's thumbnails, as they flow.
  static std::vector<std::string> thumbnailPaths(const OrxProject* r) {
    std::vector<std::string> paths;
    for (int i = 0; i < r->thumbnails->thumbnailCount(); ++i)
      paths.push_back(r->thumbnails->thumbnail(i)->path);
    return paths;
  }
  // Whether every thumbnail of the projects tab shows a picture.
  bool everyThumbnailPictured() {
    for (OrxProject* r : rows())
      for (int i = 0; i < r->thumbnails->thumbnailCount(); ++i)
        if (r->thumbnails->thumbnail(i)->image.shared->width == 0) return false;
    return true;
  }
  std::vector<std::string> projectImages(const std::string& name) {
    return orx::imagePaths(manager().projectsBrowser->tab().projectImages(name));
  }
  int useCount(const std::string& path) {
    return orx::findMember(orx::findMember(manager().currentBrowser().tab().imagesTable, path).getObj(), "count").getInt();
  }

  // Drags the thumbnail with the pointer onto the free right end of the first line of the
  // row's thumbnail area: moved over the thumbnail, pressed once the toolkit saw it there,
  // moved on through the display, and let go once the drag has begun.
  void drag(OrxThumbnail* thumbnail, const OrxProject* onto) {
    Fl_Window* window = app().windows->mainWindow;
    const int x = thumbnail->x() + thumbnail->w() / 2, y = thumbnail->y() + thumbnail->h() / 2;
    const OrxThumbnailBrowser* area = onto->thumbnails;
    const int toX = area->x() + area->w() - 30, toY = area->y() + 20;
    bool ended = false;
    sigc::connection letGo = thumbnail->signal_drag_start.connect(
        [&] { sendButton(window, toX, toY, leftButton, false); });
    sigc::connection end = thumbnail->signal_drag_end.connect([&] { ended = true; });
    movePointer(window, x, y);
    ASSERT_TRUE(waitUntil([&] { return thumbnail->contains(Fl::belowmouse()); }));
    sendButton(window, x, y, leftButton, true);
    settle();
    movePointer(window, toX, toY);
    const bool done = waitUntil([&] { return ended; }, 30);
    letGo.disconnect();
    end.disconnect();
    ASSERT_TRUE(done) << "the drag did not end";
    settle();
  }

  static constexpr unsigned leftButton = 1;
  std::thread worker;
  // The five night frames chosen for Many: one project, "DSC08201---DSC08205"; null when
  // it did not come.
  OrxProject* makeNightProject() {
    orx::FileChooser::instance()->setDialog(std::make_unique<PickImages>(nightPhotographs()));
    clickMany();
    if (!waitUntil([&] { return names().size() == 1; }, 120)) return nullptr;
    return manager().projectsBrowser->rows().front();
  }
  // A button of the main window clicked in its middle.
  void clickButton(const Fl_Widget* button) {
    click(app().windows->mainWindow, button->x() + button->w() / 2, button->y() + button->h() / 2);
  }
  // The row's Edit, until its images are open and their work is done.
  void edit(OrxProject* row, std::size_t images) {
    clickButton(row->editButton);
    ASSERT_TRUE(waitUntil([&] { return app().images.size() >= images && taskState == taskIdle; }, 180));
    settle();
  }
  // Render marked, confirmed, until the row's mark is gone.
  void renderMarked(OrxProject* row) {
    dialogs.choiceAnswers = {orx::Answer::confirm};
    clickButton(manager().renderButton);
    ASSERT_TRUE(waitUntil([&] { return !row->renderInclude() && taskState == taskIdle; }, 180));
  }
  // The start's files (loadFiles) with its "Missing paths recovery" answered as a user does:
  // a click on the level button `level` of the first row that shows it, once the rows are
  // drawn, and the folder chooser giving `place`.
  void startRepairing(const std::string& level, const std::string& place) {
    orx::FileChooser::instance()->setDialog(std::make_unique<PickImages>(std::vector<std::string>{place}));
    struct Answer {
      std::string level;
      bool clicked = false;
      static void poll(void* data) {
        auto* answer = static_cast<Answer*>(data);
        auto* dialog = dynamic_cast<ValidateImagePathsDialog*>(Fl::modal());
        if (dialog && dialog->visible())
          for (OrxDirectorySplitter* row : dialog->rows())
            for (int i = 0; i < row->children(); ++i) {
              const Fl_Widget* button = row->child(i);
              if (!button->label() || answer->level != button->label()) continue;
              const int x = button->x() + button->w() / 2, y = button->y() + button->h() / 2;
              sendButton(dialog, x, y, leftButton, true);
              sendButton(dialog, x, y, leftButton, false);
              answer->clicked = true;
              return;
            }
        Fl::repeat_timeout(0.05, poll, data);
      }
    } answer{level};
    Fl::add_timeout(0.05, Answer::poll, &answer);
    loadFiles();
    Fl::remove_timeout(Answer::poll, &answer);
    EXPECT_TRUE(answer.clicked) << "no row showed " << level;
  }
  // The Tripod layers the projects table holds for `name`.
  Array tripodLayers(const std::string& name) {
    const Object& project = manager().projectsBrowser->tab().findProject(name)->value.getObj();
    const Value& aligner = orx::findMember(project, "ORXAligner");
    return orx::findMember(orx::findMember(aligner.getObj(), "Tripod").getObj(), "Layers").getArray();
  }
};

// The samples of a TIFF file, in file order.
std::vector<double> tiffSamples(const std::string& path) {
  std::unique_ptr<vigra::Decoder> decoder = vigra::getDecoder(path, "TIFF");
  return readAllSamples(*decoder);
}

TEST_F(ManagerInApplication, CreateManyGroupsThePhotographsAndTheFilesKeepThem) {
  orx::FileChooser::instance()->setDialog(std::make_unique<PickImages>(tenPhotographs()));

  clickMany();
  ASSERT_TRUE(waitUntil([&] { return names().size() == 2; }, 120));
  EXPECT_EQ(names(), (std::vector<std::string>{"DSC08201---DSC08205", "fairy_ev+1---fairy_ev0"}));
  EXPECT_EQ(manager().projectsBrowser->rows().size(), 2u);

  manager().selectAll();
  dialogs.choiceAnswers = {orx::Answer::confirm};
  manager().deleteSelected();
  ASSERT_TRUE(names().empty());
  manager().countButton->setonly();
  manager().countField->value(3);
  clickMany();
  ASSERT_TRUE(waitUntil([&] { return names().size() == 4; }, 120));
  std::vector<std::size_t> sizes;
  for (const orx::json::Pair& p : manager().projectsBrowser->tab().projectsTable)
    sizes.push_back(orx::findMember(p.value.getObj(), "Images").getArray().size());
  EXPECT_EQ(sizes, (std::vector<std::size_t>{3, 3, 3, 1}));

  // Quitting writes the files: ten images, each used once.
  const std::string folder = manager().projectsBrowser->tab().directory();
  quit();
  Value images, projects;
  ASSERT_TRUE(orx::json::read(readFile(folder + "/.orximages"), images));
  ASSERT_TRUE(orx::json::read(readFile(folder + "/.orxprojects"), projects));
  EXPECT_EQ(projects.getObj().size(), 5u);  // the version and four projects
  int records = 0;
  for (const orx::json::Pair& record : images.getObj()) {
    if (record.value.type() != orx::json::Type::Object) continue;
    ++records;
    EXPECT_EQ(orx::findMember(record.value.getObj(), "count").getInt(), 1) << record.name;
  }
  EXPECT_EQ(records, 10);
}

// The projects made by Create many come back as the same rows, each thumbnail with its
// picture, when the program starts again on the same HOME.
TEST_F(ManagerInApplication, CreatedProjectsAreShownAgainAfterARestart) {
  runJobs();
  orx::FileChooser::instance()->setDialog(std::make_unique<PickImages>(tenPhotographs()));
  clickMany();
  ASSERT_TRUE(waitUntil([&] { return names().size() == 2 && everyThumbnailPictured(); }, 120));
  finishJobs();

  restart();
  loadFiles();
  const std::vector<std::string> made = {"DSC08201---DSC08205", "fairy_ev+1---fairy_ev0"};
  EXPECT_EQ(names(), made);
  EXPECT_TRUE(waitUntil([&] { return shownRows() == made; }))
      << testing::PrintToString(shownRows());
  const std::vector<std::string> ten = tenPhotographs();
  EXPECT_EQ(thumbnailPaths(row(made[0])), std::vector<std::string>(ten.begin(), ten.begin() + 5));
  EXPECT_EQ(thumbnailPaths(row(made[1])).size(), 5u);
  EXPECT_TRUE(everyThumbnailPictured());
}

// A row's name typed over with the keyboard: a name another project has, or one that cannot
// be a file name, is refused with its reason when the edit ends and the old name comes back;
// a free name whose store fails names the file that could not be written.
TEST_F(ManagerInApplication, ARefusedOrUnstoredRenameIsToldWhenTheEditEnds) {
  orx::ProjectTab& tab = manager().projectsBrowser->tab();
  for (const char* path : {"/photos/a.jpg", "/photos/b.jpg"}) {
    tab.registerImages({path});
    ASSERT_NE(manager().createProjectFromImages({path}), nullptr);
  }
  ASSERT_EQ(names(), (std::vector<std::string>{"a", "b"}));
  const std::string projectsFile = tab.directory() + "/.orxprojects";
  Fl_Window* window = app().windows->mainWindow;
  const struct {
    const char* typed;
    bool unwritable;  // the projects file cannot be replaced
    std::string alert;
    std::vector<std::string> names;
  } cases[] = {
      {"a", false, "A project with this name already exists. Please choose a different name.",
       {"a", "b"}},
      {".x", false, "A project name must be UTF-8 text; it must not be empty, begin with '.' "
       "or hold '/', '\\' or control characters, and it may have at most 200 bytes.",
       {"a", "b"}},
      {"c", true, "Can't write to \"" + projectsFile + "\": it is a folder, not a file.",
       {"a", "c"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string before = names()[1];
    OrxProject* r = row(before);
    ASSERT_NE(r, nullptr);
    if (c.unwritable) {
      std::filesystem::remove(projectsFile);
      std::filesystem::create_directory(projectsFile);  // a directory is never replaced by a file
    }
    const Fl_Widget* input = r->nameInput;
    click(window, input->x() + input->w() - 4, input->y() + input->h() / 2);
    ASSERT_TRUE(waitUntil([&] { return Fl::focus() == input; }));
    for (std::size_t k = 0; k < before.size(); ++k) sendKey(window, FL_BackSpace, 0);
    for (const char* t = c.typed; *t; ++t) sendKey(window, static_cast<unsigned char>(*t), 0);
    const std::size_t told = dialogs.texts.size();
    sendKey(window, FL_Enter, 0);
    ASSERT_TRUE(waitUntil([&] { return dialogs.texts.size() > told; }));
    EXPECT_EQ(dialogs.texts[told].substr(0, c.alert.size()), c.alert);
    EXPECT_EQ(names(), c.names);
    EXPECT_STREQ(r->nameInput->value(), c.names[1].c_str());
    if (c.unwritable) std::filesystem::remove(projectsFile);
  }
}

// Thumbnails dragged with the pointer: dropped on their own row nothing changes; dropped on
// the other row the image moves in the table and the rows, its use count stays, both rows
// are marked for Render, and a row left without images can no longer be used.
TEST_F(ManagerInApplication, AThumbnailDraggedOntoAnotherRowMovesItsImage) {
  const std::vector<std::string> night = nightPhotographs();
  orx::FileChooser::instance()->setDialog(std::make_unique<PickImages>(night));
  manager().countButton->setonly();
  manager().countField->value(3);
  clickMany();
  ASSERT_TRUE(waitUntil([&] { return names().size() == 2; }, 120));
  OrxProject* first = row("DSC08201---DSC08203");
  OrxProject* second = row("DSC08204---DSC08205");
  ASSERT_TRUE(first && second);
  first->setRenderInclude(false);
  second->setRenderInclude(false);

  using Paths = std::vector<std::string>;
  const struct {
    const char* what;
    const std::string& image;
    OrxProject* from;
    Paths first, second;
    bool marked;
  } cases[] = {
      {"onto its own row", night[0], first,
       {night[0], night[1], night[2]}, {night[3], night[4]}, false},
      {"onto the other row", night[4], second,
       {night[0], night[1], night[2], night[4]}, {night[3]}, true},
      {"the row's only one", night[3], second,
       {night[0], night[1], night[2], night[4], night[3]}, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    drag(c.from->findThumbnail(c.image), first);
    EXPECT_EQ(projectImages(first->name()), c.first);
    EXPECT_EQ(projectImages(second->name()), c.second);
    EXPECT_EQ(thumbnailPaths(first), c.first);
    EXPECT_EQ(thumbnailPaths(second), c.second);
    EXPECT_EQ(first->renderInclude(), c.marked);
    EXPECT_EQ(second->renderInclude(), c.marked);
  }
  for (const std::string& path : night) EXPECT_EQ(useCount(path), 1) << path;
  for (const Fl_Widget* button : std::initializer_list<const Fl_Widget*>{
           second->removeButton, second->prepareButton, second->editButton, second->renderButton})
    EXPECT_FALSE(button->active()) << button->label();
  EXPECT_TRUE(first->editButton->active());

  // The files hold the move at once.
  Value projects;
  ASSERT_TRUE(orx::json::read(readFile(manager().projectsBrowser->tab().directory() + "/.orxprojects"),
                              projects));
  const Value& stored = orx::findMember(projects.getObj(), second->name());
  EXPECT_TRUE(orx::findMember(stored.getObj(), "Images").getArray().empty());
}

// A row's Edit opens the project in the editor; Save active marks it for Render, Close active
// without changes asks nothing; Render marked then writes the project's picture beside the
// tab's files through the editor's Save job and leaves no project open.
TEST_F(ManagerInApplication, EditSaveCloseAndRenderMarked) {
  OrxProject* row = makeNightProject();
  ASSERT_TRUE(row);

  const Fl_Widget* edit = row->editButton;
  click(app().windows->mainWindow, edit->x() + edit->w() / 2, edit->y() + edit->h() / 2);
  ASSERT_TRUE(waitUntil([&] { return app().images.size() == 5 && taskState == taskIdle; }, 120));
  EXPECT_TRUE(app().windows->editorGroup->visible());
  EXPECT_EQ(manager().activeProject().name(), "DSC08201---DSC08205");

  row->setRenderInclude(false);
  row->setModificationTime(1300000000);  // as an earlier store left it
  const double saved = double(std::time(nullptr));
  app().saveActiveProject();
  EXPECT_TRUE(row->renderInclude());
  // The projects file holds the new date at once.
  Value file;
  ASSERT_TRUE(orx::json::read(readFile(manager().projectsBrowser->tab().directory() + "/.orxprojects"), file));
  const Value& project = orx::findMember(file.getObj(), "DSC08201---DSC08205");
  EXPECT_GE(orx::findMember(project.getObj(), "ModificationDate").getReal(), saved);
  const std::size_t questions = dialogs.texts.size();
  EXPECT_TRUE(app().closeActiveProject());
  EXPECT_EQ(dialogs.texts.size(), questions);
  EXPECT_TRUE(app().images.empty());
  EXPECT_TRUE(manager().activeProject().name().empty());
  EXPECT_FALSE(app().windows->editorGroup->visible());

  dialogs.choiceAnswers = {orx::Answer::confirm};
  const Fl_Widget* render = manager().renderButton;
  click(app().windows->mainWindow, render->x() + render->w() / 2, render->y() + render->h() / 2);
  ASSERT_TRUE(waitUntil([&] { return !row->renderInclude() && taskState == taskIdle; }, 180));
  const std::string written =
      manager().projectsBrowser->tab().directory() + "/DSC08201---DSC08205" + editorExtension();
  const orx::ImageImportInfo info(written);
  EXPECT_EQ(info.width(), 200);
  EXPECT_EQ(info.height(), 113);
  EXPECT_TRUE(app().images.empty());
  EXPECT_TRUE(manager().activeProject().name().empty());
  EXPECT_STREQ(app().windows->savePanel->saveImageAsOutput->value(), "");
  EXPECT_FALSE(app().windows->editorGroup->visible());
}

// A project made with "Many" in the manager view and rendered gives the file that opening
// the same frames through the same chooser and saving gives: the empty panels of the manager
// view made no exposure choice for the project's images.
TEST_F(ManagerInApplication, RenderMarkedWritesWhatADirectSaveWrites) {
  OrxProject* row = makeNightProject();
  ASSERT_TRUE(row);
  row->setRenderInclude(true);
  dialogs.choiceAnswers = {orx::Answer::confirm};
  const Fl_Widget* render = manager().renderButton;
  click(app().windows->mainWindow, render->x() + render->w() / 2, render->y() + render->h() / 2);
  ASSERT_TRUE(waitUntil([&] { return !row->renderInclude() && taskState == taskIdle; }, 180));
  const std::string rendered =
      manager().projectsBrowser->tab().directory() + "/DSC08201---DSC08205" + editorExtension();

  orx::FileChooser::instance()->setDialog(std::make_unique<PickImages>(nightPhotographs()));
  app().openRoad->openImages();
  ASSERT_TRUE(waitUntil([&] { return app().images.size() == 5 && taskState == taskIdle; }, 120));
  const std::string direct = home + "/direct" + editorExtension();
  app().windows->savePanel->saveImageAsOutput->value(direct.c_str());
  ASSERT_TRUE(app().saveRoad->startSaveImage());
  ASSERT_TRUE(waitUntil([&] { return taskState == taskIdle && std::filesystem::exists(direct); }, 180));

  const auto samples = [](const std::string& path) {
    std::unique_ptr<vigra::Decoder> decoder = vigra::getDecoder(path, "TIFF");
    return readAllSamples(*decoder);
  };
  const std::vector<double> fromProject = samples(rendered), fromEditor = samples(direct);
  ASSERT_EQ(fromProject.size(), fromEditor.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < fromProject.size(); ++i) differing += fromProject[i] != fromEditor[i];
  EXPECT_EQ(differing, 0u) << "of " << fromProject.size() << " samples";
  // The batch starts the copy's exiftool from the first frame before it knows the darkest
  // one, whose shot both files describe.
  const auto shot = [](const std::string& path) {
    std::string tags;
    EXPECT_TRUE(orx::runExiftool({"-s3", "-ExposureTime", "-ISO", path}, tags));
    return tags;
  };
  EXPECT_EQ(shot(direct), "1/30\n4000\n");
  EXPECT_EQ(shot(rendered), shot(direct));
}

// A write that fails (here a folder holds the output's name, which no permission of root's
// gets past, unlike a read-only folder) keeps the mark and names the file.
TEST_F(ManagerInApplication, ARenderThatCannotBeWrittenKeepsTheMarkAndNamesTheFile) {
  OrxProject* row = makeNightProject();
  ASSERT_TRUE(row);
  const std::string output =
      manager().projectsBrowser->tab().directory() + "/DSC08201---DSC08205" + editorExtension();
  makeDirectories(output);

  row->setRenderInclude(true);
  dialogs.choiceAnswers = {orx::Answer::confirm};
  const std::size_t before = dialogs.texts.size();
  manager().renderMarked();
  EXPECT_TRUE(row->renderInclude());
  bool named = false;
  for (std::size_t i = before; i < dialogs.texts.size(); ++i)
    named = named || dialogs.texts[i].find(output) != std::string::npos;
  EXPECT_TRUE(named) << (dialogs.texts.empty() ? "" : dialogs.texts.back());
  EXPECT_TRUE(std::filesystem::is_directory(output));
}

namespace {

// Answers the batch's confirmation from the script and shows the question after it in the
// toolkit's own box, which a real Escape key closes.
class EscapeAfterConfirmation : public orx::Dialogs {
 public:
  explicit EscapeAfterConfirmation(ScriptedDialogs& scripted) : scripted_(scripted) {
    orx::setDialogs(this);
  }
  ~EscapeAfterConfirmation() override {
    Fl::remove_timeout(pressEscape);
    orx::setDialogs(&scripted_);
  }
  void alert(const std::string& text) override { scripted_.alert(text); }
  orx::Answer choice(const std::string& question, const std::vector<orx::Choice>& choices) override {
    if (!confirmed_) {
      confirmed_ = true;
      return scripted_.choice(question, choices);
    }
    scripted_.texts.push_back(question);
    Fl::add_timeout(0.1, pressEscape);
    orx::setDialogs(nullptr);
    const orx::Answer answer = orx::choice(question, choices);
    orx::setDialogs(this);
    return answer;
  }
  bool input(const std::string& label, std::string& text) override {
    return scripted_.input(label, text);
  }

 private:
  static void pressEscape(void*) {
    if (Fl_Window* box = Fl::modal()) queueKey(box, XK_Escape);
    else Fl::repeat_timeout(0.05, pressEscape);
  }
  ScriptedDialogs& scripted_;
  bool confirmed_ = false;
};

}  // namespace

// A picture of the user's own that has the name Render gives a project's file, in the
// projects folder. With "Confirm overwriting of existing files" on, Render marked asks once,
// after its confirmation and before anything is written, naming the file: Cancel (Escape
// too) and Skip those keep the file and the project's mark, Overwrite replaces it. With the
// check off the file is replaced without a question.
TEST_F(ManagerInApplication, RenderAsksOnceBeforeItReplacesAFileOfTheUsers) {
  OrxProject* row = makeNightProject();
  ASSERT_TRUE(row);
  const std::string folder = manager().projectsBrowser->tab().directory();
  const std::string name = "DSC08201---DSC08205" + editorExtension();
  const std::string mine = "the user's own picture";
  const struct {
    const char* what;
    bool confirms;
    std::deque<orx::Answer> answers;  // after the batch's confirmation
    bool escape;
    bool replaced;
  } cases[] = {{"Cancel", true, {orx::Answer::cancel}, false, false},
               {"Escape", true, {}, true, false},
               {"Skip those", true, {orx::Answer::skip}, false, false},
               {"Overwrite", true, {orx::Answer::overwrite}, false, true},
               {"not confirming", false, {}, false, true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    writeFile(folder + "/" + name, mine);
    row->setRenderInclude(true);
    app().parameters->preferencesWindow->confirmOverwriteCheck->value(k.confirms);
    dialogs.choiceAnswers = k.answers;
    dialogs.choiceAnswers.push_front(orx::Answer::confirm);
    const std::size_t before = dialogs.texts.size();
    {
      std::optional<EscapeAfterConfirmation> realBox;
      if (k.escape) realBox.emplace(dialogs);
      clickButton(manager().renderButton);
      ASSERT_TRUE(waitUntil(
          [&] { return !manager().batches().running() && taskState == taskIdle; }, 180));
    }
    EXPECT_EQ(row->renderInclude(), !k.replaced);
    EXPECT_TRUE(dialogs.choiceAnswers.empty());
    std::vector<std::string> questions;
    for (std::size_t i = before; i < dialogs.texts.size(); ++i)
      if (dialogs.texts[i].rfind("Render would replace", 0) == 0) questions.push_back(dialogs.texts[i]);
    ASSERT_EQ(questions.size(), k.confirms ? 1u : 0u);
    if (k.confirms) {
      EXPECT_EQ(questions.front(), "Render would replace this file in \"" + folder + "\":\n" + name +
                                       "\n\"Skip those\" renders the other projects; the skipped "
                                       "ones stay marked.");
    }
    if (k.replaced) {
      EXPECT_EQ(orx::ImageImportInfo(folder + "/" + name).width(), 200);
    } else {
      EXPECT_EQ(readFile(folder + "/" + name), mine);
    }
  }
}

// A project whose first frame became a named pipe or a device after it was made: Render
// marked names the file and keeps the mark instead of waiting for ever on exiftool, which it
// starts early for the metadata copy from the first frame.
TEST_F(ManagerInApplication, RenderMarkedPassesOverAFirstFrameThatIsAPipeOrADevice) {
  const std::string folder = home + "/photos";
  std::filesystem::create_directories(folder);
  std::vector<std::string> paths;
  for (const char* name : {fairy[0], fairy[1], fairy[2]}) {
    paths.push_back(folder + "/" + name);
    std::filesystem::copy_file(std::string(ORX_TESTDATA_DIR) + "/bracketed-fairy-phone/" + name,
                               paths.back());
  }
  orx::ProjectTab& tab = manager().projectsBrowser->tab();
  tab.registerImages(paths);
  OrxProject* row = manager().createProjectFromImages(paths);
  ASSERT_TRUE(row);
  std::filesystem::remove(paths.front());
  const struct { const char* what; bool (*make)(const std::string&); } cases[] = {
      {"pipe", [](const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; }},
      {"device", orxtest::makeZeroDevice}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.make(paths.front())) continue;  // no device without the privilege for mknod
    row->setRenderInclude(true);
    dialogs.choiceAnswers = {orx::Answer::confirm};
    const std::size_t before = dialogs.texts.size();
    alarm(300);  // a wait that hangs fails here rather than at the suite's limit
    manager().renderMarked();
    alarm(0);
    EXPECT_TRUE(row->renderInclude());
    bool named = false;
    for (std::size_t i = before; i < dialogs.texts.size(); ++i)
      named = named || dialogs.texts[i].find(paths.front()) != std::string::npos;
    EXPECT_TRUE(named);
    std::filesystem::remove(paths.front());
  }
}

namespace {

std::string projectsFileAtExit;  // read by the exit handler of the child below

// The Render marks that the projects file holds once the program has quit.
void printRenderMarks() {
  Value projects;
  if (!orx::json::read(readFile(projectsFileAtExit), projects)) return;
  for (const char* name : {"DSC08201---DSC08203", "DSC08204---DSC08205"}) {
    const Value& project = orx::findMember(projects.getObj(), name);
    std::fprintf(stderr, "%s=%d ", name,
                 int(orx::findMember(project.getObj(), "RenderInclude").getBool()));
  }
  std::fflush(stderr);
}

void closeMainWindow(void*) { application->onCloseWindow(); }

}  // namespace

// A close of the main window during Render marked lets the current project finish, keeps the
// later project's mark and then quits, writing the files.
TEST_F(ManagerInApplication, ClosingDuringRenderMarkedEndsAfterTheCurrentProject) {
  orx::FileChooser::instance()->setDialog(std::make_unique<PickImages>(nightPhotographs()));
  manager().countButton->setonly();
  manager().countField->value(3);
  clickMany();
  ASSERT_TRUE(waitUntil([&] { return names().size() == 2; }, 120));
  for (OrxProject* row : manager().projectsBrowser->rows())
    row->setRenderInclude(true);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        projectsFileAtExit = manager().projectsBrowser->tab().directory() + "/.orxprojects";
        std::atexit(printRenderMarks);
        dialogs.choiceAnswers = {orx::Answer::confirm};
        // Fires in the first project's loading, as a click on the close box would.
        Fl::add_timeout(0.0, closeMainWindow);
        manager().renderMarked();
        std::_Exit(9);  // the batch ended without quitting
      },
      ::testing::ExitedWithCode(0), "DSC08201---DSC08203=0 DSC08204---DSC08205=1");
}

// The last file renamed: the other four keep their own settings, a store keeps the fifth
// with its layers, and renamed back all five return as stored.
TEST_F(ProjectInApplication, ARenamedImageKeepsItsPlaceAndLayers) {
  const std::string folder = home + "/photos";
  std::filesystem::create_directories(folder);
  Array images;
  for (const char* name : fairy) {
    images.push_back(folder + "/" + name);
    std::filesystem::copy_file(std::string(ORX_TESTDATA_DIR) + "/bracketed-fairy-phone/" + name,
                               images.back().getStr());
  }
  for (auto& pair : project())
    if (pair.name == "Images") pair.value = images;
  open();
  ASSERT_EQ(app().images.size(), 5u);
  changeEverything();
  const Object stored = storeAndRead();

  const std::string last = images.back().getStr(), away = last + ".away";
  dialogs.choiceAnswers = {orx::Answer::discard};
  app().closeProject();
  idle();
  std::filesystem::rename(last, away);
  open();
  ASSERT_EQ(app().images.size(), 4u);
  // By path, not by position: every open image kept its own Average row values.
  averageBlendingUI& average = *app().windows->exposer->average();
  const Array& storedAverage =
      orx::findMember(orx::findMember(orx::findMember(stored, "ORXExposer").getObj(), "Average").getObj(),
                      "Layers")
          .getArray();
  ASSERT_EQ(average.rowCount(), 4);
  for (int i = 0; i < average.rowCount(); ++i) {
    for (const Value& layer : storedAverage) {
      if (orx::findMember(layer.getObj(), "Path").getStr() != average.row(i)->fileName) continue;
      EXPECT_EQ(average.row(i)->isIncluded(),
                orx::findMember(layer.getObj(), "Visibility").getInt() != 0)
          << average.row(i)->fileName;
    }
  }
  Object kept = storeAndRead(), original = stored;
  EXPECT_EQ(Value(orx::findMember(kept, "Images")), Value(orx::findMember(original, "Images")));
  dropUnkept(kept);
  dropUnkept(original);
  Object sortedOriginal = original;
  sortLayersByPath(kept);
  sortLayersByPath(sortedOriginal);
  EXPECT_EQ(orx::json::writeFormatted(Value(kept)), orx::json::writeFormatted(Value(sortedOriginal)));

  dialogs.choiceAnswers = {orx::Answer::discard};
  app().closeProject();
  idle();
  std::filesystem::rename(away, last);
  open();
  ASSERT_EQ(app().images.size(), 5u);
  Object back = storeAndRead();
  dropUnkept(back);
  EXPECT_EQ(orx::json::writeFormatted(Value(back)), orx::json::writeFormatted(Value(original)));
  app().windows->navigator->panorama.setZenith(false);
}

// A project image that never ends or never opens (a named pipe, a zero device) must
// not hold the open: exiftool and the decoders would wait or read for ever. The open ends
// with the other images and names the file.
TEST_F(ProjectInApplication, AnImageThatIsAPipeOrADeviceIsNamedAndTheOthersOpen) {
  const std::string folder = home + "/photos";
  std::filesystem::create_directories(folder);
  Array images;
  for (const char* name : {fairy[0], fairy[1], fairy[2]}) {
    images.push_back(folder + "/" + name);
    std::filesystem::copy_file(std::string(ORX_TESTDATA_DIR) + "/bracketed-fairy-phone/" + name,
                               images.back().getStr());
  }
  const std::string pipe = folder + "/pipe.jpg", zero = folder + "/zero.jpg";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::vector<std::string> unendingImages{pipe};
  if (orxtest::makeZeroDevice(zero)) unendingImages.push_back(zero);
  for (const std::string& unending : unendingImages) {
    SCOPED_TRACE(unending);
    Array withIt = images;
    withIt.push_back(unending);
    for (auto& pair : project())
      if (pair.name == "Images") pair.value = withIt;
    dialogs.texts.clear();
    alarm(300);  // a read that hangs fails here rather than at the suite's limit
    open();
    alarm(0);
    EXPECT_EQ(app().images.size(), 3u);
    ASSERT_EQ(dialogs.texts.size(), 1u);
    EXPECT_EQ(dialogs.texts[0].rfind(unending + "\n", 0), 0u) << dialogs.texts[0];
    dialogs.choiceAnswers = {orx::Answer::discard};
    app().closeProject();
    idle();
  }
}

// Prepare of a raw project reads its images with the raw loader it names to the open; the
// loaders every other open falls back on stay as they were, whatever set the project had.
TEST_F(ManagerInApplication, PrepareLeavesTheInstalledLoadersAsTheyWere) {
  const std::string raw = home + "/photos/IMG_5952.CR2";
  OrxProject* row = rawProject(raw);
  ASSERT_TRUE(row);
  orx::ProjectTab& tab = manager().projectsBrowser->tab();
  const std::vector<std::string> names = setNames();
  select(int(std::find(names.begin(), names.end(), "Generic JPEG") - names.begin()));
  const ImageFormatHandler installed = OrxSharedImage::firstHandler();

  manager().developRawCheck->value(1);
  manager().alignCheck->value(0);
  manager().prepareProject(row);
  EXPECT_FALSE(row->prepareInclude());
  EXPECT_FALSE(orx::findMember(orx::findMember(tab.imagesTable, raw).getObj(), "prepared")
                   .getStr()
                   .empty());
  EXPECT_EQ(app().projectEditor->parameterSetName(), "Generic JPEG");
  EXPECT_EQ(OrxSharedImage::firstHandler(), installed);
}

// The developed file's name is held by a link, to a photograph of the user's or to nothing
// (left by a cleaner or a hand): Prepare writes the developed file in the projects folder
// in the link's place, leaves the photograph byte for byte and makes nothing at the link's
// end.
TEST_F(ManagerInApplication, PrepareWritesTheDevelopedFileInPlaceOfALinkNeverThroughIt) {
  namespace fs = std::filesystem;
  const std::string folder = home + "/photos";
  const std::string raw = folder + "/IMG_5952.CR2";
  OrxProject* row = rawProject(raw);
  ASSERT_TRUE(row);
  orx::ProjectTab& tab = manager().projectsBrowser->tab();
  const std::string photograph = folder + "/photo.jpg";
  fs::copy_file(std::string(ORX_TESTDATA_DIR) + "/bracketed-fairy-phone/fairy_ev0.jpg", photograph);
  const std::string photographBytes = readFile(photograph);
  manager().developRawCheck->value(1);
  manager().alignCheck->value(0);
  const std::string name = orx::cacheFileName(raw, ".prepared");
  const std::string developed = tab.directoryOrDefault() + "/" + name;
  for (const std::string& end : {photograph, folder + "/missing.exr"}) {
    SCOPED_TRACE(end);
    fs::remove(developed);
    fs::create_symlink(end, developed);
    manager().prepareProject(row);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(developed)));
    EXPECT_EQ(orx::findMember(orx::findMember(tab.imagesTable, raw).getObj(), "prepared").getStr(),
              name);
    EXPECT_TRUE(readFile(photograph) == photographBytes);
    EXPECT_FALSE(fs::exists(folder + "/missing.exr"));
  }
}

// A canvas as the screen shows it: RGB bytes, row by row.
std::vector<unsigned char> shownPixels(Fl_Widget* canvas) {
  canvas->window()->make_current();
  std::vector<unsigned char> pixels(std::size_t(canvas->w()) * canvas->h() * 3);
  fl_read_image(pixels.data(), canvas->x(), canvas->y(), canvas->w(), canvas->h());
  return pixels;
}

double meanDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  if (a.size() != b.size() || a.empty()) return 255;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
  return sum / double(a.size());
}

// Prepare develops a raw file into the same bytes for 1, 2 and 8 workers and whatever set is
// current: an EXR of half R, G, B at the decoder's size, zlib-compressed a line at a time
// (what the codec calls "ZIP" is OpenEXR's ZIPS). For a copy that exiftool turned
// (Orientation 6) the file holds the same stored order, and Edit shows the same upright
// picture from it as from the source; once the file is deleted, the source stands in.
TEST_F(ManagerInApplication, DevelopedRawFilesDependOnNeitherWorkersNorTheCurrentSet) {
  namespace fs = std::filesystem;
  const std::string folder = home + "/photos";
  makeDirectories(folder);
  const std::string plain = folder + "/IMG_5952.CR2", turned = folder + "/turned.CR2";
  fs::copy_file(std::string(ORX_TESTDATA_DIR) + "/raw/IMG_5952.CR2", plain);
  fs::copy_file(plain, turned);
  ASSERT_EQ(runChild({"exiftool", "-n", "-Orientation=6", "-overwrite_original", turned}).status, 0);
  ASSERT_EQ(runChild({"exiftool", "-s3", "-n", "-Orientation", turned}).output, "6\n");

  orx::ProjectTab& tab = manager().projectsBrowser->tab();
  std::vector<OrxProject*> rows;
  for (const std::string& path : {plain, turned}) {
    tab.registerImages({path});
    rows.push_back(manager().createProjectFromImages({path}));
    for (orx::json::Pair& member : tab.findProject(rows.back()->name())->value.getObj())
      if (member.name == "ParameterSet") member.value = "Generic DCRAW";
  }
  const auto developed = [&](const std::string& path) {
    return manager().currentBrowser().tab().directoryOrDefault() + "/" + orx::cacheFileName(path, ".prepared");
  };
  const auto edit = [&](OrxProject* row, int orientation) {
    const Fl_Widget* button = row->editButton;
    click(app().windows->mainWindow, button->x() + button->w() / 2, button->y() + button->h() / 2);
    EXPECT_TRUE(waitUntil([&] { return app().images.size() == 1 && taskState == taskIdle; }, 180));
    settle();
    EXPECT_EQ(app().images.front().data->orientation, orientation);
    std::vector<unsigned char> shown = shownPixels(app().windows->navigator->navigator);
    // Nothing changed since the load: Close active asks nothing.
    EXPECT_TRUE(app().closeActiveProject());
    return shown;
  };
  const std::vector<unsigned char> fromSource = edit(rows[1], 6);

  manager().developRawCheck->value(1);
  manager().alignCheck->value(0);
  const std::vector<std::string> names = setNames();
  const auto setIndex = [&](const char* name) {
    return int(std::find(names.begin(), names.end(), name) - names.begin());
  };
  const struct {
    int workers;
    const char* current;
  } runs[] = {{1, "Generic DCRAW"}, {2, "Generic DCRAW"}, {8, "Generic DCRAW"}, {0, "Generic JPEG"}};
  std::string first;
  for (const auto& run : runs) {
    SCOPED_TRACE(std::to_string(run.workers) + " workers, " + run.current + " current");
    select(setIndex(run.current));
    orx::setWorkerThreadCount(run.workers);
    manager().prepareProject(rows[0]);
    orx::setWorkerThreadCount(0);
    EXPECT_FALSE(rows[0]->prepareInclude());
    EXPECT_EQ(app().projectEditor->parameterSetName(), run.current);
    const std::string bytes = readFile(developed(plain));
    if (first.empty()) first = bytes;
    EXPECT_TRUE(bytes == first);
  }
  manager().prepareProject(rows[1]);
  EXPECT_TRUE(readFile(developed(turned)) == first);  // stored order, not display order
  for (const std::string& path : {plain, turned}) {
    EXPECT_EQ(runChild({"exiftool", "-s3", "-Compression", "-Channels", "-ImageSize",
                        developed(path)}).output,
              "ZIPS\nB half 1 1, G half 1 1, R half 1 1\n3522x2348\n");
    EXPECT_EQ(runChild({"identify", "-format", "%w %h %z", developed(path)}).output, "3522 2348 16");
  }

  const std::vector<unsigned char> fromDeveloped = edit(rows[1], 6);
  EXPECT_LT(meanDifference(fromDeveloped, fromSource), 1.0);
  // The untouched original is shown on its side, so the comparison can tell a turn.
  EXPECT_GT(meanDifference(fromSource, edit(rows[0], 1)), 1.0);

  fs::remove(developed(turned));
  EXPECT_LT(meanDifference(edit(rows[1], 6), fromSource), 1.0);
  EXPECT_EQ(orx::findMember(orx::findMember(manager().currentBrowser().tab().imagesTable, turned).getObj(), "prepared"),
            Value(""));
}

// The thumbnails shown after a restart, read from their files, are the pictures the
// thumbnail job showed when it made them: the two reads round the file's bytes apart by a
// level here and there (a mean below 0.1), a wrong lookup or picture differs by far more.
TEST_F(ManagerInApplication, ThumbnailsShowTheSamePicturesAfterARestart) {
  runJobs();
  orx::FileChooser::instance()->setDialog(std::make_unique<PickImages>(tenPhotographs()));
  clickMany();
  ASSERT_TRUE(waitUntil([&] { return names().size() == 2 && everyThumbnailPictured(); }, 120));
  finishJobs();
  const auto shownThumbnails = [&] {
    Fl_Window* window = app().windows->mainWindow;
    EXPECT_TRUE(waitUntil([&] {
      Fl::flush();
      return !window->damage();
    }));
    XSync(fl_display, False);
    std::map<std::string, std::vector<unsigned char>> shown;
    for (OrxProject* r : rows())
      for (int i = 0; i < r->thumbnails->thumbnailCount(); ++i) {
        OrxThumbnail* thumbnail = r->thumbnails->thumbnail(i);
        EXPECT_TRUE(thumbnail->visible_r()) << thumbnail->path;
        shown[thumbnail->path] = shownPixels(thumbnail->display);
      }
    return shown;
  };
  const std::map<std::string, std::vector<unsigned char>> made = shownThumbnails();
  ASSERT_EQ(made.size(), 10u);

  restart();
  loadFiles();
  ASSERT_TRUE(waitUntil([&] { return shownRows().size() == 2; }));
  const std::map<std::string, std::vector<unsigned char>> read = shownThumbnails();
  ASSERT_EQ(read.size(), 10u);
  for (const auto& [path, pixels] : made) {
    ASSERT_EQ(read.count(path), 1u) << path;
    EXPECT_LT(meanDifference(read.at(path), pixels), 0.25) << path;
  }
}

// One of the two folders of a project's frames moved while the program was not running:
// the start asks where, and the repair carries every image's settings along. Edit shows the
// excluded frame and the drawn curves as they were stored, and Render marked writes the
// pixels the editor saved with those settings before the move.
TEST_F(ManagerInApplication, ARepairOfOneOfTwoFoldersKeepsEachImagesSettings) {
  const std::string photos = home + "/photos/";
  std::vector<std::string> paths;
  for (int i = 0; i < 5; ++i) {
    const std::string folder = photos + (i < 2 ? "tfA/" : "tfB/");
    makeDirectories(folder);
    paths.push_back(folder + fairy[i]);
    std::filesystem::copy_file(testData(std::string("bracketed-fairy-phone/") + fairy[i]), paths.back());
  }
  manager().projectsBrowser->tab().registerImages(paths);
  OrxProject* row = manager().createProjectFromImages(paths);
  ASSERT_TRUE(row);
  const std::string name = row->name();
  edit(row, 5);
  ASSERT_EQ(app().images.size(), 5u);

  // In the folder that moves: ev0's and ev+1's weighting curves get a point of their own
  // clicked into them, then ev0's Include check in the Average panel is unticked.
  const auto averageRow = [&](const std::string& path) -> Orx_Expose_Layer* {
    const averageBlendingUI& average = *app().windows->exposer->average();
    for (int i = 0; i < average.rowCount(); ++i)
      if (average.row(i)->fileName == path) return average.row(i);
    return nullptr;
  };
  Orx_Expose_Layer* ev0 = averageRow(paths[2]);
  for (const double place : {1.0 / 3, 2.0 / 3}) {
    Orx_Expose_Layer* layer = averageRow(paths[place < 0.5 ? 3 : 2]);
    ASSERT_TRUE(layer->weightingCurve->visible_r());
    const OrxCurves* curve = layer->weightingCurve;
    const std::vector<double> before = curve->storedPoints();
    click(app().windows->mainWindow, curve->x() + int(curve->w() * place),
          curve->y() + curve->h() / 3);
    ASSERT_TRUE(waitUntil([&] { return curve->preset() == 0; }));
    ASSERT_NE(curve->storedPoints(), before);
  }
  clickButton(ev0->includeCheck);
  ASSERT_TRUE(waitUntil([&] { return !ev0->isIncluded() && taskState == taskIdle; }, 60));
  quiet();
  // Each frame's Include check and curve as they are stored, by file name.
  std::map<std::string, std::pair<bool, std::vector<double>>> settings;
  for (int i = 0; i < 5; ++i) {
    const Orx_Expose_Layer* r = averageRow(paths[i]);
    settings[fairy[i]] = {r->isIncluded(), r->weightingCurve->storedPoints()};
  }
  const std::string direct = home + "/direct" + editorExtension();
  app().windows->savePanel->saveImageAsOutput->value(direct.c_str());
  ASSERT_TRUE(app().saveRoad->startSaveImage());
  ASSERT_TRUE(waitUntil([&] { return taskState == taskIdle && std::filesystem::exists(direct); }, 180));
  app().saveActiveProject();
  ASSERT_TRUE(app().closeActiveProject());

  std::filesystem::rename(photos + "tfB", photos + "tfB2");
  restart();
  startRepairing("tfB/", photos + "tfB2");
  std::vector<std::string> moved = paths;
  for (int i = 2; i < 5; ++i) moved[i] = photos + "tfB2/" + fairy[i];
  ASSERT_EQ(projectImages(name), moved);
  row = this->row(name);
  ASSERT_TRUE(row && row->renderInclude());

  renderMarked(row);
  const std::vector<double> fromProject =
      tiffSamples(OrxBatchRunner::renderPath(manager().projectsBrowser->tab(), name, editorExtension())),
                            fromEditor = tiffSamples(direct);
  ASSERT_EQ(fromProject.size(), fromEditor.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < fromProject.size(); ++i) differing += fromProject[i] != fromEditor[i];
  EXPECT_EQ(differing, 0u) << "of " << fromProject.size() << " samples";

  edit(row, 5);
  ASSERT_EQ(app().images.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(moved[i]);
    Orx_Expose_Layer* r = averageRow(moved[i]);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->isIncluded(), i != 2);
    EXPECT_EQ(std::make_pair(r->isIncluded(), r->weightingCurve->storedPoints()), settings[fairy[i]]);
  }
  EXPECT_TRUE(app().closeActiveProject());
}

// A projects file whose projects list an image more than once (edited by hand or merged):
// Render marked and Edit take each image once with the layer of its first place and say so,
// naming the project, and Save active stores one layer per image, with its own shift. One
// image listed a thousand times is one image too.
TEST_F(ManagerInApplication, AProjectListingAnImageTwiceOpensEachImageOnce) {
  const std::vector<std::string> night = nightPhotographs();
  const std::string a = night[0], b = night[1], c = night[2];
  const auto tripodLayer = [](double shift) {
    return Object{{"Visibility", 1}, {"Horizontal", shift}, {"Vertical", 0.0}};
  };
  const auto project = [&](const Array& images, const Array& layers) {
    return Object{{"RenderInclude", true},
                  {"ParameterSet", "Generic JPEG"},
                  {"Images", images},
                  {"Active", "ORXExposer"},
                  {"ORXAligner", Object{{"Active", "Tripod"}, {"Tripod", Object{{"Layers", layers}}}}}};
  };
  Array thousand, thousandLayers;
  for (int i = 0; i < 1000; ++i) {
    thousand.push_back(a);
    thousandLayers.push_back(tripodLayer(i % 40));
  }
  // Written into the projects file by the quit, read back by the next start.
  {
    orx::ProjectTab& tab = manager().projectsBrowser->tab();
    tab.registerImages({a, b, c});
    tab.projectsTable.push_back(
        {"repeated", project(Array{a, b, c, a}, Array{tripodLayer(5), tripodLayer(10),
                                                      tripodLayer(15), tripodLayer(20)})});
    tab.projectsTable.push_back({"thousand", project(thousand, thousandLayers)});
  }
  restart();
  loadFiles();
  ASSERT_EQ(names(), (std::vector<std::string>{"repeated", "thousand"}));
  const std::string projectsFile = manager().projectsBrowser->tab().directory() + "/.orxprojects";
  const auto pathList = [](const std::vector<std::string>& images) {
    Array list;
    for (const std::string& image : images) list.push_back(image);
    return list;
  };

  const auto toldOnce = [&](std::size_t from, const std::string& text) {
    return std::count(dialogs.texts.begin() + std::ptrdiff_t(from), dialogs.texts.end(), text);
  };
  std::size_t told = dialogs.texts.size();
  renderMarked(row("repeated"));
  ASSERT_TRUE(waitUntil([&] { return !row("thousand")->renderInclude() && taskState == taskIdle; }, 180));
  EXPECT_EQ(toldOnce(told, "These projects list an image more than once; each image was taken "
                           "once, with the settings of its first place:\nrepeated\nthousand"),
            1);
  for (const char* name : {"repeated", "thousand"})
    EXPECT_TRUE(std::filesystem::exists(
        OrxBatchRunner::renderPath(manager().projectsBrowser->tab(), name, editorExtension())))
        << name;

  const struct {
    const char* name;
    std::vector<std::string> images;
    std::vector<double> shifts;  // of the images, as the Tripod rows show and store them
  } cases[] = {{"repeated", {a, b, c}, {5, 10, 15}}, {"thousand", {a}, {0}}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    told = dialogs.texts.size();
    edit(row(k.name), k.images.size());
    EXPECT_EQ(app().images.size(), k.images.size());
    EXPECT_EQ(toldOnce(told, "The project \"" + std::string(k.name) +
                                 "\" lists an image more than once. It was opened with each "
                                 "image once, with the settings of its first place; Save active "
                                 "stores it so."),
              1);
    TripodAlignmentUI& tripod = *app().windows->aligner->tripod();
    ASSERT_EQ(tripod.rowCount(), int(k.images.size()));
    for (int i = 0; i < tripod.rowCount(); ++i) {
      const auto place = std::find(k.images.begin(), k.images.end(), tripod.row(i)->fileName);
      ASSERT_NE(place, k.images.end());
      EXPECT_EQ(tripod.row(i)->horizontal->input->value(), k.shifts[std::size_t(place - k.images.begin())])
          << tripod.row(i)->fileName;
    }
    app().saveActiveProject();
    EXPECT_EQ(projectImages(k.name), k.images);
    Array stored;
    for (const double shift : k.shifts) stored.push_back(tripodLayer(shift));
    EXPECT_EQ(Value(tripodLayers(k.name)), Value(stored));
    EXPECT_TRUE(app().closeActiveProject());
    // The projects file holds the same.
    Value file;
    ASSERT_TRUE(orx::json::read(readFile(projectsFile), file));
    const Value& inFile = orx::findMember(file.getObj(), k.name);
    EXPECT_EQ(orx::findMember(inFile.getObj(), "Images"), Value(pathList(k.images)));
    const Value& aligner = orx::findMember(inFile.getObj(), "ORXAligner");
    EXPECT_EQ(orx::findMember(orx::findMember(aligner.getObj(), "Tripod").getObj(), "Layers"),
              Value(stored));
  }
  // Without the thousand listings: the image is named by a few lists and layers only.
  const std::string written = readFile(projectsFile);
  std::size_t named = 0;
  for (std::size_t at = written.find(a); at != std::string::npos; at = written.find(a, at + 1)) ++named;
  EXPECT_LE(named, 10u) << written;
}

// A project listing an image twice (edited by hand or merged), opened with its row's Edit
// and saved active (Ctrl+Shift+S), which stores each image once; then Duplicate (Ctrl+U) or
// Delete of its row, or Create many. After each, the images file counts each image as
// often as the stored projects list it and keeps no record that no project lists.
TEST_F(ManagerInApplication, TheStoredCountsAreTheUsesOfTheStoredProjectsAfterEachOperation) {
  const std::vector<std::string> night = nightPhotographs();
  const std::string a = night[0], b = night[1], c = night[2], d = night[3];
  Fl_Window* window = nullptr;  // each start's main window
  const auto select = [&](const char* name) {
    const OrxProject* r = row(name);
    click(window, r->x() + 50, r->y() + 143);  // the row's free area below its buttons
  };
  const struct {
    const char* operation;
    std::function<void()> run;  // after Save active and the close, in the manager
    std::function<bool()> done;
  } cases[] = {
      {"Save active", [] {}, [] { return true; }},
      {"Duplicate", [&] {
         select("repeated");
         sendKey(window, 'u', controlMask);
       }, [&] { return names().size() == 3; }},
      {"Delete", [&] {
         select("repeated");
         dialogs.choiceAnswers = {orx::Answer::confirm};
         clickButton(manager().deleteButton);
       }, [&] { return names().size() == 1; }},
      {"Create many", [&] {
         orx::FileChooser::instance()->setDialog(
             std::make_unique<PickImages>(std::vector<std::string>{a, d}));
         clickMany();
       }, [&] { return names().size() > 2; }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.operation);
    restart();
    window = app().windows->mainWindow;
    const std::string folder = manager().projectsBrowser->tab().directory();
    const auto list = [](const std::vector<std::string>& images) {
      std::string text;
      for (const std::string& image : images) text += (text.empty() ? "\"" : ", \"") + image + "\"";
      return "[" + text + "]";
    };
    // The counts as a start takes them from these lists.
    writeFile(folder + "/.orxprojects",
              "{\"Kelvanta Projects File\": 4, \"repeated\": {\"ParameterSet\": \"Generic JPEG\", "
              "\"Images\": " + list({a, b, c, a}) + "}, \"other\": {\"ParameterSet\": "
              "\"Generic JPEG\", \"Images\": " + list({b}) + "}}");
    const auto record = [](const std::string& image, int count) {
      return ", \"" + image + "\": {\"count\": " + std::to_string(count) +
             ", \"prepared\": \"\", \"thumbnail\": \"\", \"metadata\": \"\"}";
    };
    writeFile(folder + "/.orximages", "{\"Kelvanta Project Images File\": 4" + record(a, 2) +
                                          record(b, 2) + record(c, 1) + "}");
    loadFiles();
    ASSERT_EQ(names(), (std::vector<std::string>{"repeated", "other"}));
    edit(row("repeated"), 3);
    sendKey(window, 'S', controlMask | ShiftMask);
    ASSERT_TRUE(waitUntil([&] { return projectImages("repeated").size() == 3; }));
    EXPECT_TRUE(app().closeActiveProject());
    k.run();
    ASSERT_TRUE(waitUntil(k.done, 120));
    EXPECT_EQ(storedCountsDisagreement(folder, ".orxprojects"), "");
  }
}

// A project whose middle image was missing when Edit opened it (the open ends there, so the
// present image after it is not opened either), saved active (Ctrl+Shift+S): the project
// still lists all three images, and each keeps its record and cache files, in the tables and
// on the disk, so that the images open with their metadata once the missing one is back.
TEST_F(ManagerInApplication, SaveActiveWithAMissingImageKeepsEveryRecordAndCacheFile) {
  const std::string photos = home + "/photos";
  std::filesystem::create_directories(photos);
  const std::vector<std::string> night = nightPhotographs();
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < 3; ++i) {
    paths.push_back(photos + "/" + orx::fileNameOfPath(night[i]));
    std::filesystem::copy_file(night[i], paths.back());
  }
  runJobs();
  orx::FileChooser::instance()->setDialog(std::make_unique<PickImages>(paths));
  clickMany();
  ASSERT_TRUE(waitUntil([&] { return names().size() == 1 && everyThumbnailPictured(); }, 120));
  finishJobs();
  const std::string project = names().front();
  const std::string folder = manager().projectsBrowser->tab().directory();
  const auto cacheFiles = [&] {
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (orx::isCacheFileName(entry.path().filename())) files.insert(entry.path().filename());
    return files;
  };
  const std::set<std::string> made = cacheFiles();
  ASSERT_EQ(made.size(), 6u);  // a metadata file and a thumbnail per image

  std::filesystem::rename(paths[1], paths[1] + ".away");
  edit(row(project), 1);
  ASSERT_EQ(app().images.size(), 1u);
  row(project)->setRenderInclude(false);  // Save active ticks it
  sendKey(app().windows->mainWindow, 'S', controlMask | ShiftMask);
  ASSERT_TRUE(waitUntil([&] { return row(project)->renderInclude() && taskState == taskIdle; }));
  settle();

  EXPECT_EQ(projectImages(project), paths);
  EXPECT_EQ(thumbnailPaths(row(project)), paths);
  Value stored;
  ASSERT_TRUE(orx::json::read(readFile(folder + "/.orximages"), stored));
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const Value& record = orx::findMember(stored.getObj(), path);
    ASSERT_EQ(record.type(), orx::json::Type::Object);
    EXPECT_EQ(orx::findMember(record.getObj(), "count").getInt(), 1);
    for (const char* kind : {"metadata", "thumbnail"})
      EXPECT_EQ(orx::findMember(record.getObj(), kind).getStr(),
                orx::cacheFileName(path, (std::string(".") + kind).c_str()));
  }
  EXPECT_EQ(cacheFiles(), made);
  EXPECT_EQ(storedCountsDisagreement(folder, ".orxprojects"), "");
}

// "One" with the chooser in the photographs' folder: a click on "../" in the list, then the
// whole name field typed over with the path of a photograph and Enter. The typed path is
// the image: the list's entry clicked before came back instead, and the project was made of
// the folder above.
TEST_F(ManagerInApplication, APathTypedAfterAClickInTheListIsTheImageChosen) {
  const std::string folder = home + "/photos/fairy";
  makeDirectories(folder);
  const std::string photograph = folder + "/fairy_ev0.jpg";
  std::filesystem::copy_file(testData("bracketed-fairy-phone/fairy_ev0.jpg"), photograph);
  app().preferences->set("input_file_chooser_dir_", folder.c_str());
  std::string clicked;
  whenChooserIsUp([&](Fl_Window* dialog) {
    Fl_File_Browser* list = findIn<Fl_File_Browser>(dialog);
    Fl_File_Input* name = findIn<Fl_File_Input>(dialog);
    // The first line of the list; then the name field below its bar of folders.
    // A hand clicks what it sees: the list drawn with its entries.
    if (!waitUntil([&] { return list->size() > 0 && !dialog->damage(); })) return;
    click(dialog, list->x() + 40, list->y() + Fl::box_dy(list->box()) + 8);
    for (int i = 1; i <= list->size(); ++i)
      if (list->selected(i)) clicked += list->text(i);
    click(dialog, name->x() + name->w() / 2, name->y() + name->h() - 5);
    sendKey(dialog, 'a', controlMask);  // the whole field
    queueText(dialog, photograph);
    queueKey(dialog, XK_Return);
  });
  click(manager().oneButton);
  ASSERT_TRUE(waitUntil([&] { return names().size() == 1; }, 60));
  EXPECT_EQ(clicked, "../");
  EXPECT_EQ(names(), (std::vector<std::string>{"fairy_ev0"}));
  EXPECT_EQ(projectImages("fairy_ev0"), (std::vector<std::string>{photograph}));
  EXPECT_TRUE(dialogs.texts.empty()) << dialogs.texts.front();
}

// A folder is never taken for an image, on any road an image takes: typed into the chooser
// of "One" and confirmed with its OK button, dropped on the editor's image list, or named on
// the command line. An alert names it, and nothing is made of it: no project, no record in
// the images table, no metadata file, no run of the raw decoder, no image in the editor.
TEST_F(ManagerInApplication, AFolderIsRefusedAsAnImageOnEveryRoad) {
  const std::string folder = home + "/photos/fairy";
  makeDirectories(folder);
  std::filesystem::copy_file(testData("bracketed-fairy-phone/fairy_ev0.jpg"),
                             folder + "/fairy_ev0.jpg");
  // A raw decoder first on PATH that notes each run, then runs the real one.
  makeDirectories(home + "/bin");
  const std::string decoder = home + "/bin/dcraw", runs = home + "/dcraw-runs";
  writeFile(decoder, "#!/bin/sh\necho \"$@\" >> '" + runs + "'\nexec /usr/bin/dcraw \"$@\"\n");
  chmod(decoder.c_str(), 0755);
  const ScopedEnvironment path("PATH", (home + "/bin:" + std::getenv("PATH")).c_str());

  OrxMainWindow& w = *app().windows;
  const auto oneByTheChooser = [&] {
    whenChooserIsUp([&](Fl_Window* dialog) {
      const Fl_File_Input* name = findIn<Fl_File_Input>(dialog);
      const Fl_Return_Button* ok = findIn<Fl_Return_Button>(dialog);
      if (!waitUntil([&] { return !dialog->damage(); })) return;
      click(dialog, name->x() + name->w() / 2, name->y() + name->h() - 5);
      sendKey(dialog, 'a', controlMask);
      queueText(dialog, folder);
      for (const bool press : {true, false})
        sendButton(dialog, ok->x() + ok->w() / 2, ok->y() + ok->h() / 2, leftButton, press);
    });
    w.showProjectManager();
    settle();
    click(manager().oneButton);
  };
  const auto dropOnTheEditor = [&] {
    w.showEditor();
    settle();
    OrxWidgetBrowser* list = w.exposer->average()->layerList();
    const std::string uris = "file://" + folder + "\r\n";
    Fl::e_x = list->x() + 20;
    Fl::e_y = list->y() + 20;
    Fl::e_x_root = w.mainWindow->x() + Fl::e_x;
    Fl::e_y_root = w.mainWindow->y() + Fl::e_y;
    Fl::handle(FL_DND_ENTER, w.mainWindow);
    Fl::handle(FL_DND_DRAG, w.mainWindow);
    Fl::handle(FL_DND_RELEASE, w.mainWindow);
    Fl::e_text = const_cast<char*>(uris.c_str());
    Fl::e_length = int(uris.size());
    ASSERT_EQ(Fl::belowmouse(), list);
    list->handle(FL_PASTE);
  };
  const auto commandLine = [&] {
    std::vector<std::string> arguments = {"orxgui", folder};
    std::vector<char*> argv = {arguments[0].data(), arguments[1].data()};
    app().openRoad->openCommandLineImages(2, argv.data());
  };
  const std::pair<const char*, std::function<void()>> roads[] = {
      {"the chooser of One", oneByTheChooser},
      {"a drop on the editor's list", dropOnTheEditor},
      {"the command line", commandLine},
  };
  const orx::ProjectTab& tab = manager().projectsBrowser->tab();
  for (const auto& [road, take] : roads) {
    SCOPED_TRACE(road);
    dialogs.texts.clear();
    take();
    ASSERT_TRUE(waitUntil([&] { return !dialogs.texts.empty() || !names().empty(); }, 30));
    settle();
    EXPECT_EQ(dialogs.texts,
              (std::vector<std::string>{"\"" + folder + "\" cannot be read: it is a folder, not a file."}));
    EXPECT_TRUE(names().empty());
    EXPECT_TRUE(tab.imagesTable.empty());
    EXPECT_FALSE(std::filesystem::exists(tab.directory() + "/" + orx::metadataFileName(folder)));
    EXPECT_TRUE(app().images.empty());
    EXPECT_EQ(readFile(runs), "");
  }
}

}  // namespace
