// The project manager panel in a real window under Xvfb: ordering, collapsing, selection,
// the template submenu, the thumbnails' flow, renaming, drops and thumbnail moves, and the
// operations that make, copy and delete projects.
#include "projects/OrxProjectManager.h"

#include <FL/Fl.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Preferences.H>
#include <FL/Fl_Spinner.H>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/ExiftoolRedirector.h"
#include "base/json.h"
#include "base/md5.h"
#include "base/paths.h"
#include "image/loaders/imageHandlers.h"
#include "image/model/OrxSharedImage.h"
#include "projects/OrxOrderButton.h"
#include "projects/OrxProject.h"
#include "projects/OrxProjectBrowser.h"
#include "projects/OrxThumbnail.h"
#include "projects/OrxThumbnailBrowser.h"
#include "projects/ProjectStore.h"
#include "projects/cacheFiles.h"
#include "tests/folderHeldElsewhere.h"
#include "tests/projects/fakeEditor.h"
#include "tests/projects/projectRows.h"
#include "tests/projects/projectsFixture.h"
#include "tests/projects/storedCounts.h"
#include "tests/scopedGlobals.h"
#include "tests/toolkit/DisplayFixture.h"
#include "toolkit/JoinedVisibilityWindow.h"
#include "toolkit/OrxCollapseButton.h"
#include "toolkit/OrxPreferences.h"
#include "toolkit/Orx_Box.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Input.h"
#include "toolkit/Orx_Output.h"
#include "toolkit/Orx_Round_Button.h"
#include "toolkit/Orx_Tabs.h"

extern char** environ;

using namespace orxtest;
using orx::json::Object;

namespace {

// Alerts are recorded; questions answer `answer`.
class ScriptedDialogs : public RecordedDialogs {
 public:
  orx::Answer choice(const std::string&, const std::vector<orx::Choice>&) override {
    return answer;
  }
  orx::Answer answer = orx::Answer::confirm;
};

std::string arrowOf(const OrxOrderButton* button) {
  const char* label = button->arrow->label();
  return label ? label : "";
}

bool exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// A drop as the display delivers it, on whatever lies at (x, y) of the window.
void dropText(Fl_Window* window, int x, int y, const std::string& text) {
  static std::string dropped;  // the toolkit keeps a pointer to the event text
  dropped = text;
  Fl::e_x = x;
  Fl::e_y = y;
  Fl::e_x_root = window->x() + x;
  Fl::e_y_root = window->y() + y;
  Fl::handle(FL_DND_ENTER, window);
  Fl::handle(FL_DND_DRAG, window);
  Fl::handle(FL_DND_RELEASE, window);
  Fl::e_text = const_cast<char*>(dropped.c_str());
  Fl::e_length = int(dropped.size());
  if (Fl_Widget* target = Fl::belowmouse()) target->handle(FL_PASTE);
}

class ManagerPanel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { xvfb::initToolkit(); }
  void SetUp() override {
    setenv("HOME", home.folder().c_str(), 1);
    window.begin();
    manager = new OrxProjectManager(0, 20, 416, 585);
    window.end();
    manager->setDirectories(projects.folder(), templates.folder());
    manager->setTemplateMenu(&menu[0], &menu[1]);
    manager->setEditor(&editor);
    manager->signal_selection.connect([this] { signals.push_back("selection"); });
    manager->signal_no_selection.connect([this] { signals.push_back("none"); });
    manager->loadImagesFiles();
    manager->loadProjectsFiles();
    xvfb::showAndWait(&window);
  }
  void TearDown() override {
    window.remove(manager);
    delete manager;
  }

  OrxProjectBrowser& browser() { return manager->currentBrowser(); }
  std::vector<OrxProject*> rows() { return browser().rows(); }
  OrxProject* row(const std::string& name) { return rowNamed(browser(), name); }
  // The rows from the top of the list down.
  std::vector<std::string> shownOrder() {
    std::vector<std::string> names;
    for (OrxProject* r : rowsFromTop(browser())) names.push_back(r->name());
    return names;
  }
  std::vector<std::string> tableNames() {
    std::vector<std::string> names;
    for (const orx::json::Pair& p : manager->currentBrowser().tab().projectsTable) names.push_back(p.name);
    return names;
  }
  std::vector<std::string> projectImages(const std::string& name) {
    std::vector<std::string> paths;
    for (const orx::json::Value& v : browser().tab().projectImages(name))
      paths.push_back(v.getStr());
    return paths;
  }
  int count(const std::string& path) {
    return orx::findMember(orx::findMember(manager->currentBrowser().tab().imagesTable, path).getObj(), "count").getInt();
  }
  // An empty file of that name among the test's images.
  std::string image(const std::string& name) {
    writeText(images.file(name), "");
    return images.file(name);
  }
  // A copy of a real JPEG.
  std::string photo(const std::string& name) {
    std::filesystem::copy_file(testData("bracketed-fairy-phone/fairy_ev0.jpg"), images.file(name),
                               std::filesystem::copy_options::overwrite_existing);
    return images.file(name);
  }
  // A click on the row's free area below its buttons.
  void clickRow(OrxProject* r) {
    xvfb::mousePush(&window, r->x() + 50, r->y() + 143);
    xvfb::mouseRelease(&window, r->x() + 50, r->y() + 143);
  }
  OrxProject* make(const std::vector<std::string>& paths) {
    browser().tab().registerImages(paths);
    return manager->createProjectFromImages(paths);
  }

  ScratchFolder home, projects, templates, images;
  ScriptedDialogs dialogs;
  FakeEditor editor;
  Orx_Double_Window window{416, 605};
  OrxProjectManager* manager = nullptr;
  Fl_Menu_Item menu[12] = {};
  std::vector<std::string> signals;
};

TEST_F(ManagerPanel, OrderButtonsStackTheRowsWithoutGaps) {
  for (const char* name : {"b", "B", "a", "ab"}) manager->createProjectFromImages({std::string("/i/") + name + ".jpg"});
  const int top = browser().y();
  const struct {
    std::string arrow;
    std::vector<std::string> order;
  } clicks[] = {
      {"@2<", {"B", "a", "ab", "b"}},  // bytes: upper case first, a prefix before its extension
      {"@2>", {"b", "ab", "a", "B"}},
      {"", {"b", "B", "a", "ab"}},     // child order
  };
  for (const auto& c : clicks) {
    xvfb::click(manager->nameOrder->button);
    EXPECT_EQ(arrowOf(manager->nameOrder), c.arrow);
    EXPECT_EQ(shownOrder(), c.order) << c.arrow;
    const std::vector<std::string> order = shownOrder();
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(row(order[i])->y(), top + 150 * int(i));
  }

  // Equal creation seconds: child order ascending, reversed descending.
  for (OrxProject* r : rows()) r->setCreationTime(1300000000);
  xvfb::click(manager->nameOrder->button);
  xvfb::click(manager->createdOrder->button);
  EXPECT_EQ(arrowOf(manager->nameOrder), "") << "another column's click resets it";
  EXPECT_EQ(shownOrder(), (std::vector<std::string>{"b", "B", "a", "ab"}));
  xvfb::click(manager->createdOrder->button);
  EXPECT_EQ(shownOrder(), (std::vector<std::string>{"ab", "a", "B", "b"}));

  // A collapsed row takes 20 pixels.
  xvfb::click(row("ab")->collapseButton);
  EXPECT_EQ(row("ab")->h(), 20);
  EXPECT_EQ(row("a")->y(), top + 20);
  xvfb::click(manager->collapseAllButton);
  for (OrxProject* r : rows()) EXPECT_TRUE(r->collapsed()) << r->name();
  EXPECT_EQ(row("b")->y(), top + 60);
}

TEST_F(ManagerPanel, TemplateSubmenuShowsTheFirstTenTemplatesInChildOrder) {
  manager->showTab(1);
  EXPECT_FALSE(menu[0].visible()) << "no templates made of templates";
  EXPECT_FALSE(menu[1].visible());
  for (int i = 0; i < 12; ++i) manager->createProjectFromImages({"/i/t" + std::to_string(11 - i) + ".jpg"});
  xvfb::click(manager->nameOrder->button);
  int shown = 0;
  for (int i = 0; i < 10; ++i) {
    shown += menu[2 + i].visible() ? 1 : 0;
    EXPECT_STREQ(menu[2 + i].label(), ("t" + std::to_string(11 - i)).c_str());
  }
  EXPECT_EQ(shown, 10);

  manager->selectAll();
  manager->deleteSelected();
  for (int i = 0; i < 3; ++i) manager->createProjectFromImages({"/i/u" + std::to_string(i) + ".jpg"});
  int hidden = 0;
  for (int i = 0; i < 10; ++i) hidden += menu[2 + i].visible() ? 0 : 1;
  EXPECT_EQ(hidden, 7);
  manager->showTab(0);
  EXPECT_TRUE(menu[0].visible());
}

TEST_F(ManagerPanel, ThumbnailsFlowInLinesByTheirEdge) {
  const struct {
    int edge, perLine;
  } cases[] = {{50, 5}, {64, 4}, {87, 3}};
  for (const auto& c : cases) {
    thumbnailEdge = c.edge;
    OrxProject* r = manager->createProjectFromImages({"/i/flow" + std::to_string(c.edge) + ".jpg"});
    for (int i = 0; i < 6; ++i) r->attachThumbnail(new OrxThumbnail);
    r->thumbnails->flow();
    const OrxThumbnailBrowser& area = *r->thumbnails;
    const int left = area.anchor->x() + 5, top = area.anchor->y() + 5;
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(area.thumbnail(i)->x(), left + (i % c.perLine) * (c.edge + 5)) << c.edge << " #" << i;
      EXPECT_EQ(area.thumbnail(i)->y(), top + (i / c.perLine) * (c.edge + 5)) << c.edge << " #" << i;
    }
  }
  thumbnailEdge = 50;
}

TEST_F(ManagerPanel, ProjectsAreNamedAfterTheirImages) {
  editor.choices = {{image("b.jpg"), image("a.jpg"), image("c.jpg")},
                    {image("archive.tar.gz")},
                    {image("IMG_0001.CR2")},
                    {image("IMG_0001.CR2")},
                    {image(".hidden.jpg")},
                    {image("noextension")}};
  for (std::size_t i = 0; i < 6; ++i) manager->createOneProject();
  EXPECT_EQ(tableNames(), (std::vector<std::string>{"a---c", "archive.tar", "IMG_0001", "IMG_0001_1",
                                                    "_hidden", "noextension"}));
  EXPECT_EQ(projectImages("a---c"),
            (std::vector<std::string>{images.file("b.jpg"), images.file("a.jpg"), images.file("c.jpg")}));
  EXPECT_EQ(count(images.file("IMG_0001.CR2")), 2);
  manager->createOneProject();  // cancelled
  EXPECT_EQ(rows().size(), 6u);
  // Written at once.
  orx::json::Value file;
  ASSERT_TRUE(orx::json::read(readBytes(projects.file(".orxprojects")), file));
  EXPECT_FALSE(orx::findMember(file.getObj(), "_hidden").isNull());
}

TEST_F(ManagerPanel, DuplicateGoesRightAfterItsSourceWithOneMoreUseOfEachImage) {
  const std::string scene = image("Scene.jpg");
  make({scene});
  make({scene});
  ASSERT_EQ(tableNames(), (std::vector<std::string>{"Scene", "Scene_1"}));
  OrxProject* source = row("Scene");
  source->setCreationTime(1000);
  source->setRenderInclude(false);
  clickRow(source);
  EXPECT_TRUE(source->selected());
  EXPECT_TRUE(manager->deleteButton->active());
  manager->duplicateSelected();
  EXPECT_EQ(tableNames(), (std::vector<std::string>{"Scene", "Scene_2", "Scene_1"}));
  std::vector<std::string> childOrder;
  for (OrxProject* r : rows()) childOrder.push_back(r->name());
  EXPECT_EQ(childOrder, tableNames());
  OrxProject* copy = row("Scene_2");
  EXPECT_EQ(copy->creationTime(), 1000);
  EXPECT_FALSE(copy->renderInclude());
  EXPECT_FALSE(copy->selected());
  EXPECT_NE(copy->findThumbnail(scene), nullptr);
  EXPECT_EQ(count(scene), 3);
}

// The files' numbers are read into their ranges. A date no clock gives (beyond 64-bit
// seconds, outside the years 1 to 9999, not a number) reads as the time of loading; a use
// count the images file gives (here the end of int's range, where one more use would wrap
// round to a negative count) is taken from the projects instead, so that Duplicate and a
// Delete of the copy count from there and keep the cache files the others still use.
TEST_F(ManagerPanel, NumbersOfTheFilesAreReadIntoTheirRanges) {
  const std::string scene = image("Scene.jpg");
  const std::string thumbnail = orx::md5Hex(scene + ".thumbnail");
  writeText(projects.file(thumbnail), "cache");
  const struct {
    const char* stored;
    bool kept;
    int64_t seconds;  // when kept
  } dates[] = {
      {"1300000000.7", true, 1300000000},
      {"-86400", true, -86400},
      {"1e308", false, 0},
      {"-1e308", false, 0},
      {"9.3e18", false, 0},
      {"9223372036854775807", false, 0},
      {"253402300800", false, 0},
      {"\"1300000000\"", false, 0},
  };
  std::string table = R"({"Kelvanta Projects File": 4)";
  for (std::size_t i = 0; i < std::size(dates); ++i)
    table += ", \"P" + std::to_string(i) + "\": {\"CreationDate\": " + dates[i].stored +
             ", \"ModificationDate\": " + dates[i].stored + ", \"Images\": [\"" + scene + "\"]}";
  writeText(projects.file(".orxprojects"), table + "}");
  writeText(projects.file(".orximages"), R"({"Kelvanta Project Images File": 4, ")" + scene +
                                             R"(": {"count": 2147483647, "prepared": "", )" +
                                             R"("thumbnail": ")" + thumbnail +
                                             R"(", "metadata": ""}})");
  const int64_t before = std::time(nullptr);
  manager->loadImagesFiles();
  manager->loadProjectsFiles();
  const int64_t after = std::time(nullptr);
  for (std::size_t i = 0; i < std::size(dates); ++i) {
    SCOPED_TRACE(dates[i].stored);
    OrxProject* r = row("P" + std::to_string(i));
    ASSERT_NE(r, nullptr);
    for (const int64_t seconds : {r->creationTime(), r->modificationTime()}) {
      if (dates[i].kept) {
        EXPECT_EQ(seconds, dates[i].seconds);
      } else {
        EXPECT_GE(seconds, before);
        EXPECT_LE(seconds, after);
      }
    }
  }
  EXPECT_EQ(count(scene), int(std::size(dates)));
  clickRow(row("P0"));
  manager->duplicateSelected();
  EXPECT_EQ(count(scene), int(std::size(dates)) + 1);
  OrxProject* copy = row("P0_1");
  ASSERT_NE(copy, nullptr);
  clickRow(row("P0"));  // a click turns a row's selection over
  clickRow(copy);
  dialogs.answer = orx::Answer::confirm;
  manager->deleteSelected();
  EXPECT_EQ(row("P0_1"), nullptr);
  EXPECT_NE(row("P0"), nullptr);
  EXPECT_EQ(count(scene), int(std::size(dates)));
  EXPECT_TRUE(exists(projects.file(thumbnail)));
}

TEST_F(ManagerPanel, DeletingTheOnlyUserRemovesTheRecordAndCacheFilesNotTheImage) {
  const std::string kept = image("kept.jpg"), shared = image("shared.jpg");
  make({kept});
  make({kept, shared});
  for (orx::json::Pair& record : manager->currentBrowser().tab().imagesTable) {
    // Names of the cache files that go with the record.
    const std::string stem = record.name == kept ? "A" : "B";
    for (const char* field : {"prepared", "thumbnail", "metadata"}) {
      const std::string name = std::string(31, stem[0]) + (field[0] == 'p' ? "1" : field[0] == 't' ? "2" : "3");
      for (orx::json::Pair& f : record.value.getObj())
        if (f.name == field) f.value = name;
      writeText(projects.file(name), "cache");
    }
  }
  clickRow(rows()[1]);
  dialogs.answer = orx::Answer::cancel;
  manager->deleteSelected();
  EXPECT_EQ(rows().size(), 2u) << "Cancel";
  dialogs.answer = orx::Answer::confirm;
  manager->deleteSelected();
  EXPECT_EQ(tableNames(), (std::vector<std::string>{"kept"}));
  EXPECT_TRUE(orx::findMember(manager->currentBrowser().tab().imagesTable, shared).isNull());
  EXPECT_EQ(count(kept), 1);
  for (const char* suffix : {"1", "2", "3"}) {
    EXPECT_FALSE(exists(projects.file(std::string(31, 'B') + suffix)));
    EXPECT_TRUE(exists(projects.file(std::string(31, 'A') + suffix)));
  }
  EXPECT_TRUE(exists(shared));
  EXPECT_FALSE(manager->deleteButton->active());
  EXPECT_EQ(signals.back(), "none");
}

TEST_F(ManagerPanel, CreateManyGroupsByCaptureTimeOrCount) {
  const char* const times[] = {"2020:05:01 10:00:00", "2020:05:01 10:00:30", "2020:05:01 10:01:10",
                               "2020:05:01 10:03:00", "2020:05:01 10:03:20", "", ""};
  std::vector<std::string> chosen;
  for (int i = 0; i < 7; ++i) {
    const std::string path = photo("p" + std::to_string(i) + ".jpg");
    std::string output;
    orx::runExiftool({"-overwrite_original", std::string("-DateTimeOriginal=") + times[i], path}, output);
    chosen.push_back(path);
  }
  editor.choices = {chosen};
  manager->createManyProjects();
  ASSERT_EQ(tableNames().size(), 3u);
  EXPECT_EQ(projectImages(tableNames()[0]), (std::vector<std::string>{chosen[5], chosen[6]}));
  EXPECT_EQ(projectImages(tableNames()[1]), (std::vector<std::string>{chosen[0], chosen[1], chosen[2]}));
  EXPECT_EQ(projectImages(tableNames()[2]), (std::vector<std::string>{chosen[3], chosen[4]}));
  EXPECT_EQ(tableNames()[1], "p0---p2");

  manager->selectAll();
  manager->deleteSelected();
  manager->countButton->setonly();
  manager->countField->value(3);
  editor.choices = {chosen};
  manager->createManyProjects();
  std::vector<std::size_t> sizes;
  for (const std::string& name : tableNames()) sizes.push_back(projectImages(name).size());
  EXPECT_EQ(sizes, (std::vector<std::size_t>{3, 3, 1}));
}

TEST_F(ManagerPanel, RenamingAppliesValidFreeNamesAsTypedAndRestoresTheOldOneAtTheEnd) {
  make({image("Scene.jpg")});
  make({image("Scen.jpg")});
  OrxProject* r = row("Scen");
  Orx_Input* input = r->nameInput;
  xvfb::mousePush(&window, input->x() + input->w() - 4, ToolkitTest::centreY(input));
  xvfb::mouseRelease(&window, input->x() + input->w() - 4, ToolkitTest::centreY(input));
  ASSERT_EQ(Fl::focus(), input);
  xvfb::typeText(&window, "e");
  EXPECT_EQ(r->name(), "Scen") << "Scene is taken";
  EXPECT_STREQ(input->value(), "Scene");
  EXPECT_TRUE(dialogs.alerts.empty()) << "no alert while typing";
  xvfb::typeText(&window, "2");
  EXPECT_EQ(r->name(), "Scene2");
  EXPECT_EQ(tableNames(), (std::vector<std::string>{"Scene", "Scene2"}));
  xvfb::pressKey(&window, FL_BackSpace);
  EXPECT_EQ(r->name(), "Scene2");
  xvfb::pressKey(&window, FL_Enter);
  ASSERT_EQ(dialogs.alerts.size(), 1u);
  EXPECT_EQ(dialogs.alerts[0], "A project with this name already exists. Please choose a different name.");
  EXPECT_STREQ(input->value(), "Scene2");
  EXPECT_EQ(Fl::focus(), input);

  // Texts that cannot become file names wait too, and are refused at the end.
  for (const char* text : {"/b", ".x", ""}) {
    input->value("");
    xvfb::typeText(&window, text);
    EXPECT_EQ(r->name(), "Scene2") << text;
    xvfb::pressKey(&window, FL_Enter);
    EXPECT_STREQ(input->value(), "Scene2") << text;
  }
  EXPECT_EQ(dialogs.alerts.size(), 4u);
  orx::json::Value file;
  ASSERT_TRUE(orx::json::read(readBytes(projects.file(".orxprojects")), file));
  EXPECT_FALSE(orx::findMember(file.getObj(), "Scene2").isNull());
}

// A click into a row's name, a click on the row and "Delete selected" of the Projects menu,
// which calls deleteSelected with the focus still in the name field (the program's confirmation
// box gives it back there): the field, torn down with its row, loses the focus after the row's
// signals are gone, and that end of its edit must reach nothing.
TEST_F(ManagerPanel, ARowDeletedWhileItsNameHasTheFocusGoesWithoutAWord) {
  make({image("Other.jpg")});
  OrxProject* r = make({image("Scene.jpg")});
  Orx_Input* input = r->nameInput;
  xvfb::mousePush(&window, input->x() + input->w() - 4, ToolkitTest::centreY(input));
  xvfb::mouseRelease(&window, input->x() + input->w() - 4, ToolkitTest::centreY(input));
  xvfb::typeText(&window, "2");
  clickRow(r);
  ASSERT_TRUE(r->selected());
  ASSERT_EQ(Fl::focus(), input);
  manager->deleteSelected();
  EXPECT_EQ(tableNames(), (std::vector<std::string>{"Other"}));
  EXPECT_TRUE(dialogs.alerts.empty()) << dialogs.alerts.front();
  orx::json::Value file;
  ASSERT_TRUE(orx::json::read(readBytes(projects.file(".orxprojects")), file));
  EXPECT_TRUE(orx::findMember(file.getObj(), "Scene2").isNull());
  EXPECT_FALSE(orx::findMember(file.getObj(), "Other").isNull());
}

TEST_F(ManagerPanel, FileDropsMakeProjectsOrJoinRowsAndNameWhatIsLeftOut) {
  const std::string spaced = photo("my photo.jpg");
  dropText(&window, 200, 400, "file://" + images.folder() + "/my%20photo.jpg\r\n");
  ASSERT_EQ(tableNames(), (std::vector<std::string>{"my photo"}));
  EXPECT_EQ(editor.log.back(), "device for " + spaced);
  EXPECT_TRUE(dialogs.alerts.empty());

  // A folder and a missing file: one message naming both, nothing made.
  dropText(&window, 200, 400, images.folder() + "\n" + images.file("gone.jpg") + "\n");
  EXPECT_EQ(rows().size(), 1u);
  ASSERT_EQ(dialogs.alerts.size(), 1u);
  EXPECT_NE(dialogs.alerts[0].find(images.folder() + "\n"), std::string::npos);
  EXPECT_NE(dialogs.alerts[0].find("gone.jpg"), std::string::npos);

  // A file URI whose name holds a line break is named like them, the break shown as "\n"
  // (one item a line); the photograph beside it makes its project.
  const std::string beside = photo("beside.jpg");
  dropText(&window, 200, 400,
           "file://" + images.folder() + "/a%0Ab.jpg\r\nfile://" + images.folder() +
               "/beside.jpg\r\n");
  ASSERT_EQ(dialogs.alerts.size(), 2u);
  EXPECT_EQ(dialogs.alerts[1], "These dropped items are no image files and were left out:\n" +
                                   images.folder() + "/a\\nb.jpg");
  EXPECT_EQ(projectImages("beside"), (std::vector<std::string>{beside}));

  // Files dropped on a row's thumbnail area join it, after a drag that ended without a drop.
  OrxProject* r = row("my photo");
  r->thumbnails->thumbnail(0)->signal_drag_start.emit();
  r->thumbnails->thumbnail(0)->signal_drag_end.emit();
  const std::string second = photo("second.jpg");
  OrxThumbnailBrowser* area = r->thumbnails;
  dropText(&window, area->x() + 250, area->y() + 100, second);
  EXPECT_EQ(projectImages("my photo"), (std::vector<std::string>{spaced, second}));
  EXPECT_NE(r->findThumbnail(second), nullptr);
}

// With no exiftool on PATH, every road of the manager that takes images in says once why it
// could not be started and what is lost, as opening images in the editor does; the images
// are taken all the same, and the road's second use says nothing more.
TEST_F(ManagerPanel, WithoutExiftoolTheFirstImagesTakenInSaySoOnce) {
  struct EndSpare {
    ~EndSpare() { orx::endSpareExiftool(); }
  } endSpare;
  const ScopedEnvironment withoutExiftool("PATH", home.folder().c_str());
  const std::vector<std::string> told = {
      "exiftool could not be started: No such file or directory.\nWithout exiftool, the "
      "exposures cannot be determined from the images' Exif data, \"Create many\" cannot group "
      "the images by their capture time, and \"Copy metadata\" copies nothing into saved "
      "images. Kelvanta looks for exiftool on the program search path (PATH)."};
  int taken = 0;
  const auto fresh = [&] { return photo("p" + std::to_string(taken++) + ".jpg"); };
  OrxProject* target = nullptr;
  const std::pair<const char*, std::function<void()>> roads[] = {
      {"One", [&] {
         editor.choices = {{fresh(), fresh()}};
         xvfb::click(manager->oneButton);
       }},
      {"Many", [&] {
         editor.choices = {{fresh(), fresh(), fresh()}};
         xvfb::click(manager->manyButton);
       }},
      // Below the one row the first drop makes.
      {"a drop on the list", [&] { dropText(&window, 200, 560, "file://" + fresh() + "\r\n"); }},
      {"a drop on a row", [&] {
         OrxThumbnailBrowser* area = target->thumbnails;
         // Beside the thumbnails, above the horizontal scrollbar.
         dropText(&window, area->x() + 250, area->y() + 75, fresh() + "\n");
       }},
      {"a row's +", [&] {
         editor.choices = {{fresh()}};
         xvfb::click(target->addButton);
       }},
  };
  for (const auto& [road, take] : roads) {
    SCOPED_TRACE(road);
    manager->selectAll();
    manager->deleteSelected();
    target = make({photo("target.jpg")});
    orx::startSpareExiftool();  // as the program's start does, failing here
    dialogs.alerts.clear();
    for (int use = 0; use < 2; ++use) {
      const int before = taken;
      take();
      orx::ProjectTab& tab = browser().tab();
      for (int i = before; i < taken; ++i)
        EXPECT_NE(tab.findImageRecord(images.file("p" + std::to_string(i) + ".jpg")),
                  tab.imagesTable.end())
            << i;
      EXPECT_EQ(dialogs.alerts, told) << "use " << use;
    }
  }
}

TEST_F(ManagerPanel, AThumbnailDraggedToAnotherRowMovesItsImage) {
  const std::string a = image("a.jpg"), b = image("b.jpg");
  OrxProject* source = make({a});
  OrxProject* target = make({b});
  source->setRenderInclude(false);
  target->setRenderInclude(false);
  OrxThumbnail* moved = source->findThumbnail(a);
  moved->signal_drag_start.emit();
  dropText(&window, target->thumbnails->x() + 250, target->thumbnails->y() + 100, a);
  moved->signal_drag_end.emit();
  EXPECT_EQ(source->findThumbnail(a), nullptr);
  EXPECT_EQ(target->findThumbnail(a), moved);
  for (Fl_Widget* button : {static_cast<Fl_Widget*>(source->removeButton), static_cast<Fl_Widget*>(source->prepareButton),
                            static_cast<Fl_Widget*>(source->editButton), static_cast<Fl_Widget*>(source->renderButton)})
    EXPECT_FALSE(button->active()) << button->label();
  EXPECT_TRUE(source->renderInclude());
  EXPECT_TRUE(target->renderInclude());
  EXPECT_TRUE(projectImages("a").empty());
  EXPECT_EQ(projectImages("b"), (std::vector<std::string>{b, a}));
  EXPECT_EQ(count(a), 1);
  // The moved thumbnail reports to its new row, once drawn there.
  ASSERT_TRUE(xvfb::waitFor([&] { return moved->y() > target->y(); }));
  xvfb::click(moved);
  EXPECT_TRUE(target->removeButton->active());
}

TEST_F(ManagerPanel, TabSwitchRefreshesTheSelectionCommands) {
  make({image("x.jpg")});
  clickRow(rows()[0]);
  ASSERT_TRUE(manager->deleteButton->active());
  // The tab labels lie in the top 20 pixels of the tabs; "Templates" begins after "Projects".
  xvfb::mousePush(&window, manager->tabs->x() + 110, manager->tabs->y() + 10);
  xvfb::mouseRelease(&window, manager->tabs->x() + 110, manager->tabs->y() + 10);
  ASSERT_EQ(manager->currentTab(), 1);
  EXPECT_FALSE(manager->deleteButton->active());
  EXPECT_EQ(signals.back(), "none");
  EXPECT_FALSE(menu[0].visible());
  xvfb::mousePush(&window, manager->tabs->x() + 20, manager->tabs->y() + 10);
  xvfb::mouseRelease(&window, manager->tabs->x() + 20, manager->tabs->y() + 10);
  ASSERT_EQ(manager->currentTab(), 0);
  EXPECT_TRUE(manager->deleteButton->active());
  EXPECT_EQ(signals.back(), "selection");
  EXPECT_TRUE(rows()[0]->selected());
}

TEST_F(ManagerPanel, TemplatesAreMadeOfProjectsWithImagesAndTheirSettingsCopied) {
  make({image("t.jpg")});
  const std::string gone = image("bare.jpg");
  manager->removeImagesFromProject(browser(), make({gone}), {gone});
  for (orx::json::Pair& p : browser().tab().findProject("t")->value.getObj())
    if (p.name == "ParameterSet") p.value = std::string("My camera");
  manager->selectAll();
  manager->createTemplateFromSelected();
  EXPECT_EQ(manager->currentTab(), 0);
  ASSERT_EQ(manager->templatesBrowser->tab().projectsTable.size(), 1u);
  EXPECT_EQ(orx::findMember(manager->templatesBrowser->tab().projectsTable[0].value.getObj(), "ParameterSet").getStr(),
            "My camera");
  EXPECT_EQ(manager->templateMenuNames()[0], "t");
  ASSERT_EQ(dialogs.alerts.size(), 1u);
  EXPECT_NE(dialogs.alerts[0].find("\"bare\""), std::string::npos);

  make({image("other.jpg")});
  manager->deselectAll();
  clickRow(row("other"));
  manager->copyTemplateSettings(&menu[2]);
  const Object& other = browser().tab().findProject("other")->value.getObj();
  EXPECT_EQ(orx::findMember(other, "ParameterSet").getStr(), "My camera");
  EXPECT_EQ(orx::findMember(other, "Images").getArray().size(), 1u) << "keeps its own images";
}

// A long list read at a start pictures its first rows at once and the others as they come
// into view: scrolled down, the last row shows its picture, and a broken file there is
// forgotten once it was to be shown, not at the start, without a word: it is made again.
TEST_F(ManagerPanel, RowsBeyondTheFirstArePicturedWhenTheyComeIntoView) {
  const int count = 70;
  std::string why;
  const std::string picture = images.file("thumbnail");
  ASSERT_TRUE(orx::writeThumbnail(testData("bracketed-night-aeb-tiny/DSC08201.JPG"),
                                  {"JPEG", {}, {}, false}, nullptr, picture, why))
      << why;
  std::string table = R"({"Kelvanta Projects File": 4)";
  std::string records = R"({"Kelvanta Project Images File": 4)";
  for (int i = 0; i < count; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "P%02d", i);
    const std::string path = image(std::string(name) + ".jpg");
    const std::string thumbnail = orx::cacheFileName(path, ".thumbnail");
    if (i == count - 2) writeText(projects.file(thumbnail), "not a picture");
    else std::filesystem::copy_file(picture, projects.file(thumbnail));
    table += std::string(", \"") + name + "\": {\"Images\": [\"" + path + "\"]}";
    records += ", \"" + path + R"(": {"count": 1, "prepared": "", "thumbnail": ")" + thumbnail +
               R"(", "metadata": ""})";
  }
  writeText(projects.file(".orxprojects"), table + "}");
  writeText(projects.file(".orximages"), records + "}");
  manager->loadImagesFiles();
  manager->loadProjectsFiles();
  const auto thumbnailOf = [&](const char* name) { return row(name)->thumbnails->thumbnail(0); };
  EXPECT_GT(thumbnailOf("P00")->image.shared->width, 0);
  OrxThumbnail* last = thumbnailOf("P69");
  EXPECT_EQ(last->image.shared->width, 0);
  EXPECT_TRUE(dialogs.alerts.empty());

  const int shownWidth = thumbnailOf("P00")->image.shared->width;
  OrxProject* lastRow = row("P69");
  browser().scroll_to(browser().xposition(),
                      browser().yposition() + lastRow->y() - browser().y() - 150);
  EXPECT_TRUE(xvfb::waitFor([&] { return last->image.shared->width > 0; }));
  EXPECT_EQ(last->image.shared->width, shownWidth);
  EXPECT_TRUE(last->pictureFile().empty());
  const std::string broken = images.file("P68.jpg");
  ASSERT_TRUE(xvfb::waitFor([&] {
    const orx::json::Value& record = orx::findMember(browser().tab().imagesTable, broken);
    return orx::findMember(record.getObj(), "thumbnail").getStr().empty();
  }));
  EXPECT_TRUE(dialogs.alerts.empty()) << dialogs.alerts[0];
  EXPECT_EQ(thumbnailOf("P68")->image.shared->width, 0);
}

TEST_F(ManagerPanel, ThumbnailFilesThatAreGoneOrBrokenAreForgottenWithoutAWord) {
  const std::string a = image("a.jpg"), b = image("b.jpg");
  browser().tab().registerImages({a, b});
  writeText(projects.file(std::string(32, 'B')), "not a picture");
  for (orx::json::Pair& record : manager->currentBrowser().tab().imagesTable)
    for (orx::json::Pair& field : record.value.getObj())
      if (field.name == "thumbnail") field.value = std::string(32, record.name == a ? 'A' : 'B');
  OrxSharedImage::clearHandlers();
  OrxSharedImage::addHandler(orx::fileImageHandler);
  OrxProject* r = manager->createProjectFromImages({a, b});
  // Cache files: forgotten, so that they are made again; the broken one's reason shows
  // under the pointer meanwhile.
  for (const std::string& path : {a, b})
    EXPECT_EQ(orx::findMember(orx::findMember(manager->currentBrowser().tab().imagesTable, path).getObj(), "thumbnail").getStr(), "") << path;
  EXPECT_TRUE(dialogs.alerts.empty()) << dialogs.alerts[0];
  EXPECT_NE(r->findThumbnail(b)->failure.find(projects.file(std::string(32, 'B'))), std::string::npos)
      << r->findThumbnail(b)->failure;
  EXPECT_EQ(OrxSharedImage::firstHandler(), orx::fileImageHandler) << "the handler is back";
  OrxSharedImage::clearHandlers();
}

}  // namespace

namespace {

std::string entry(Fl_Preferences& group, const char* key) {
  char buffer[1024] = "";
  group.get(key, buffer, "", int(sizeof buffer));
  return buffer;
}

// A manager as the application starts it: settings first, then the files of the folders.
class ManagerSettings : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { xvfb::initToolkit(); }
  void SetUp() override {
    setenv("HOME", home.folder().c_str(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");
    setenv("XDG_CONFIG_HOME", home.file(".config").c_str(), 1);
    manager = std::make_unique<OrxProjectManager>(0, 20, 416, 585);
    manager->end();
  }
  void start() {
    manager->loadSettings(preferences);
    manager->saveSettings();
    manager->loadImagesFiles();
    manager->validateImagePaths();
    manager->loadProjectsFiles();
  }
  Fl_Preferences group() { return Fl_Preferences(preferences, "projects"); }

  ScratchFolder home, store;
  RecordedDialogs dialogs;
  OrxPreferences preferences{store.folder().c_str(), "orx", "test"};
  std::unique_ptr<OrxProjectManager> manager;
};

TEST_F(ManagerSettings, FirstStartWritesEveryKeyWithTheDefaults) {
  start();
  Fl_Preferences projects = group();
  EXPECT_EQ(projects.entries(), 13);
  EXPECT_EQ(entry(projects, "projects_directory_"), home.file("orxprojects"));
  EXPECT_EQ(entry(projects, "templates_directory_"), home.file("orxtemplates"));
  EXPECT_EQ(manager->projectsBrowser->tab().directory(), home.file("orxprojects"));
  EXPECT_EQ(entry(projects, "ctd_button_"), "1");
  EXPECT_EQ(entry(projects, "creation_time_difference_"), "60");
  EXPECT_EQ(entry(projects, "thumbnails_per_row_"), "5");
  EXPECT_EQ(thumbnailEdge, 50);
}

// Stored numbers as a start reads them from the file: whole numbers taken as stored, beyond
// the fields' ranges too, shown so and used so by Create many and the thumbnails, and
// written back so; a count or gap below 1, or no number, takes its default. Exactly one
// grouping rule is on.
TEST_F(ManagerSettings, StoredNumbersAreTakenAsStoredAndOnlyNoCountOrGapTakesTheDefault) {
  // Five photographs taken 75, 301, 300 and 499 seconds after one another, and twelve
  // without a capture time.
  const int offsets[] = {0, 75, 376, 676, 1175};
  std::vector<std::string> dated, undated;
  for (int i = 0; i < 5; ++i) {
    const std::string path = store.file("d" + std::to_string(i) + ".jpg");
    std::filesystem::copy_file(testData("bracketed-fairy-phone/fairy_ev0.jpg"), path);
    std::tm t{};
    t.tm_year = 120, t.tm_mon = 4, t.tm_mday = 1, t.tm_hour = 10, t.tm_sec = offsets[i];
    std::mktime(&t);
    char time[32];
    std::strftime(time, sizeof time, "%Y:%m:%d %H:%M:%S", &t);
    std::string output;
    orx::runExiftool({"-overwrite_original", std::string("-DateTimeOriginal=") + time, path}, output);
    dated.push_back(path);
  }
  for (int i = 0; i < 12; ++i) {
    undated.push_back(store.file("u" + std::to_string(i) + ".jpg"));
    writeText(undated.back(), "");
  }
  const struct {
    const char* stored;  // every number's text; the time-gap rule on
    int gap, count, perRow, edge;
    std::vector<std::size_t> byGap, byCount;  // the projects' sizes Create many makes
    const char* written;                      // the gap as the start writes it back
  } cases[] = {
      {"500", 500, 500, 500, 50, {5}, {12}, "500"},
      {"90.5", 90, 90, 90, 50, {1, 1, 1, 2}, {12}, "90"},
      {"301", 301, 301, 301, 50, {1, 4}, {12}, "301"},
      {"4", 4, 4, 4, 64, {1, 1, 1, 1, 1}, {4, 4, 4}, "4"},
      {"0", 60, 3, 5, 50, {1, 1, 1, 1, 1}, {3, 3, 3, 3}, "60"},
      {"-3", 60, 3, 5, 50, {1, 1, 1, 1, 1}, {3, 3, 3, 3}, "60"},
      {"abc", 60, 3, 5, 50, {1, 1, 1, 1, 1}, {3, 3, 3, 3}, "60"},
  };
  FakeEditor editor;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    const std::string folder = store.file("case" + std::to_string(n++));
    std::filesystem::create_directories(folder + "/projects");
    std::filesystem::create_directories(folder + "/templates");
    const std::string number = c.stored;
    writeText(folder + "/case.prefs",
              "; FLTK preferences file format 1.0\n; vendor: orx\n; application: case\n\n[.]\n\n"
              "\n[./projects]\n\nprojects_directory_:" + folder + "/projects\n"
              "templates_directory_:" + folder + "/templates\nctd_button_:1\n"
              "creation_time_difference_:" + number + "\nnoi_button_:1\nnumber_of_images_:" +
                  number + "\nthumbnails_per_row_:" + number + "\n");
    OrxPreferences stored(folder.c_str(), "orx", "case");
    manager = std::make_unique<OrxProjectManager>(0, 20, 416, 585);
    manager->end();
    manager->setEditor(&editor);
    manager->loadSettings(stored);
    manager->saveSettings();
    manager->loadImagesFiles();
    manager->loadProjectsFiles();

    EXPECT_EQ(manager->timeGapField->value(), c.gap);
    EXPECT_EQ(manager->countField->value(), c.count);
    EXPECT_EQ(manager->thumbnailsPerRowField->value(), c.perRow);
    EXPECT_EQ(thumbnailEdge, c.edge);
    EXPECT_TRUE(manager->timeGapButton->value());  // both rules stored as on
    EXPECT_FALSE(manager->countButton->value());
    Fl_Preferences projects(stored, "projects");
    EXPECT_EQ(entry(projects, "creation_time_difference_"), c.written);

    // The sizes of the projects that Create many makes of `chosen`.
    const auto projectSizes = [&](const std::vector<std::string>& chosen) {
      orx::ProjectTab& tab = manager->projectsBrowser->tab();
      std::set<std::string> before;
      for (const orx::json::Pair& p : tab.projectsTable) before.insert(p.name);
      editor.choices = {chosen};
      manager->createManyProjects();
      std::vector<std::size_t> sizes;
      for (const orx::json::Pair& p : tab.projectsTable)
        if (!before.count(p.name)) sizes.push_back(tab.projectImages(p.name).size());
      std::sort(sizes.begin(), sizes.end());
      return sizes;
    };
    EXPECT_EQ(projectSizes(dated), c.byGap);
    manager->countButton->setonly();
    EXPECT_EQ(projectSizes(undated), c.byCount);
    manager.reset();
  }
  thumbnailEdge = 50;
}

// The two tabs never share a folder, whichever stored folder is missing or names the
// other's default: their images files and cache files would overwrite each other's.
TEST_F(ManagerSettings, TheTabsNeverResolveToOneFolder) {
  const std::string projectsDefault = home.file("orxprojects");
  const std::string templatesDefault = home.file("orxtemplates");
  const std::string own = home.file("own");
  std::filesystem::create_directories(templatesDefault);
  std::filesystem::create_directories(own);
  std::filesystem::create_directory_symlink(own, home.file("link"));
  const struct {
    std::string projects, templates;  // stored
    std::string shownProjects, shownTemplates;
  } cases[] = {
      {templatesDefault, home.file("gone"), templatesDefault, templatesDefault + "-2"},
      {templatesDefault, templatesDefault, templatesDefault, templatesDefault + "-2"},
      {home.file("gone"), projectsDefault, projectsDefault, templatesDefault},
      {own, home.file("link"), own, templatesDefault},
      {own, templatesDefault, own, templatesDefault},
  };
  for (const auto& c : cases) {
    Fl_Preferences projects = group();
    projects.set("projects_directory_", c.projects.c_str());
    projects.set("templates_directory_", c.templates.c_str());
    manager->loadSettings(preferences);
    EXPECT_EQ(manager->projectsDirectoryField->value(), c.shownProjects) << c.projects;
    EXPECT_EQ(manager->templatesDirectoryField->value(), c.shownTemplates) << c.templates;
    EXPECT_TRUE(orx::isDirectory(c.shownTemplates));
  }
}

TEST_F(ManagerSettings, SaveResizesTheProjectsThumbnails) {
  start();
  OrxProject* row = manager->createProjectFromImages({"/i/a.jpg"});
  row->attachThumbnail(new OrxThumbnail);
  manager->thumbnailsPerRowField->value(4);
  manager->saveSettings();
  EXPECT_EQ(row->thumbnails->thumbnail(0)->w(), 64);
  EXPECT_EQ(entry(*std::make_unique<Fl_Preferences>(preferences, "projects"), "thumbnails_per_row_"), "4");
  manager->thumbnailsPerRowField->value(5);
  manager->saveSettings();
}

// The settings window's Save reaches the file at once, not at the quit.
TEST_F(ManagerSettings, SaveWritesThePreferencesFileAtOnce) {
  start();
  manager->countButton->value(1);
  manager->timeGapButton->value(0);
  manager->countField->value(7);
  Fl_Widget* save = nullptr;
  for (int i = 0; i < manager->settingsWindow->children() && !save; ++i)
    if (Fl_Group* g = manager->settingsWindow->child(i)->as_group())
      for (int j = 0; j < g->children(); ++j)
        if (g->child(j)->label() && std::string(g->child(j)->label()) == "Save") save = g->child(j);
  ASSERT_TRUE(save);
  xvfb::showAndWait(manager->settingsWindow);
  xvfb::click(save);
  const std::string written = readBytes(store.file("test.prefs"));
  EXPECT_NE(written.find("number_of_images_:7"), std::string::npos) << written;
  EXPECT_NE(written.find("noi_button_:1"), std::string::npos) << written;
}

// A new folder is taken only after the old folders' changed tables were written, and only
// when no other running program holds it.
TEST_F(ManagerSettings, ANewFolderIsTakenOnlyAfterTheOldFoldersWereWritten) {
  start();
  manager->createProjectFromImages({"/i/old.jpg"});
  ScratchFolder other;
  writeText(other.file(".orxprojects"), "{\"Kelvanta Projects File\": 4, \"New\": {\"Images\": []}}");

  // Held by another program (a child that locks it, as a running program does): refused
  // with the folder named, nothing switches and the rows stay.
  {
    const pid_t holder = holdFolderElsewhere(other.folder());
    ASSERT_GT(holder, 0);
    manager->projectsDirectoryField->value(other.folder().c_str());
    EXPECT_FALSE(manager->saveSettings());
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(dialogs.alerts.back(), "Kelvanta already runs with the projects in \"" +
                                         other.folder() +
                                         "\" in another window, so the folders were not switched.");
    EXPECT_EQ(manager->projectsBrowser->tab().directory(), home.file("orxprojects"));
    EXPECT_EQ(manager->projectsDirectoryField->value(), home.file("orxprojects"));
    ASSERT_EQ(manager->projectsBrowser->rows().size(), 1u);
    EXPECT_EQ(manager->projectsBrowser->rows()[0]->name(), "old");
  }

  // Equal folders are refused: nothing switches.
  manager->projectsDirectoryField->value(manager->templatesBrowser->tab().directory().c_str());
  EXPECT_FALSE(manager->saveSettings());
  EXPECT_EQ(manager->projectsBrowser->tab().directory(), home.file("orxprojects"));
  EXPECT_EQ(dialogs.alerts.back(), "Projects directory must not be identical to Templates directory.");

  manager->projectsDirectoryField->value(other.folder().c_str());
  EXPECT_TRUE(manager->saveSettings());
  EXPECT_EQ(manager->projectsBrowser->tab().directory(), other.folder());
  for (const char* file : {"orxprojects/.orxprojects", "orxprojects/.orximages"})
    EXPECT_TRUE(exists(home.file(file))) << file;
  // The templates were as empty as their missing files.
  for (const char* file : {"orxtemplates/.orxtemplates", "orxtemplates/.orximages"})
    EXPECT_FALSE(exists(home.file(file))) << file;
  EXPECT_NE(readBytes(home.file("orxprojects/.orxprojects")).find("\"old\""), std::string::npos);
  std::vector<std::string> names;
  for (OrxProject* r : manager->projectsBrowser->rows()) names.push_back(r->name());
  EXPECT_EQ(names, (std::vector<std::string>{"New"}));
  EXPECT_EQ(entry(*std::make_unique<Fl_Preferences>(preferences, "projects"), "projects_directory_"),
            other.folder());

  // An old folder that cannot be written keeps the tabs where they are.
  std::filesystem::remove_all(other.folder());
  manager->projectsDirectoryField->value(home.file("orxprojects").c_str());
  EXPECT_FALSE(manager->saveSettings());
  EXPECT_EQ(manager->projectsBrowser->tab().directory(), other.folder());
  EXPECT_STREQ(manager->projectsDirectoryField->value(), other.folder().c_str());
  EXPECT_EQ(manager->projectsBrowser->rows().size(), 1u);
  // Nothing left to write at the end either: the folder is gone.
  manager->projectsDirectoryField->value(home.file("orxprojects").c_str());
  std::filesystem::create_directories(other.folder());
}

// What the readers and writers of the tab files found reaches the user as alerts that name
// the file. The write fails in a child whose file-size limit lies below the new file's size.
TEST_F(ProjectManagerTest, FilesThatCannotBeUsedOrWrittenAreNamedInAlerts) {
  writeText(projects.file(".orxprojects"), R"({"Scene": {"Images": []}})");
  manager.loadImagesFiles();
  manager.loadProjectsFiles();
  EXPECT_TRUE(manager.projectsBrowser->rows().empty());
  ASSERT_EQ(dialogs.alerts.size(), 1u);
  EXPECT_EQ(dialogs.alerts[0].find("\"" + projects.file(".orxprojects") + "\""), 0u);
  EXPECT_NE(dialogs.alerts[0].find(projects.file(".orxprojects.damaged")), std::string::npos);
  for (int i = 0; i < 200; ++i)
    tab().projectsTable.push_back({"Project " + std::to_string(i), Object{{"Images", orx::json::Array{}}}});
  const bool alerted = trueUnderFileSizeLimit(1000, [&] {
    return !manager.saveAll() && dialogs.alerts.size() == 2 &&
           dialogs.alerts[1].find("Can't write to \"" + projects.file(".orxprojects")) == 0;
  });
  EXPECT_TRUE(alerted) << "the failed write was not named in an alert";
}

}  // namespace

// Files that read but hold entries of the wrong kind are named at the start, each with what
// was left out and the copy that keeps it; the rows show what was sound, and the first save
// leaves the copies as the files were.
TEST_F(ProjectManagerTest, FilesOfTheWrongKindAreNamedInAlertsWithTheirCopies) {
  // In a folder that is there: a missing one would be asked for.
  const std::string a = home.file("a.jpg"), b = home.file("b.jpg");
  const struct {
    std::string file;
    std::string text;
    std::string told;
  } files[] = {
      {projects.file(".orximages"), R"({"Kelvanta Project Images File": 4, ")" + a + R"(": "oops"})",
       "the record of \"" + a + "\" is not an image record"},
      {templates.file(".orximages"),
       R"({")" + b + R"(": {"count": 1}, "Kelvanta Project Images File": 4})",
       "the version stands after other entries"},
      {projects.file(".orxprojects"), R"({"Kelvanta Projects File": 4,
          "Scene": {"Images": "not a list"}, "Broken": 42})",
       "\"Broken\" is not a project"},
      {templates.file(".orxtemplates"),
       R"({"a---c": {"Images": [")" + b + R"("]}, "Kelvanta Projects File": 4, "T": 42})",
       "the version stands after other entries"},
  };
  for (const auto& f : files) writeText(f.file, f.text);
  manager.loadImagesFiles();
  manager.validateImagePaths();
  manager.loadProjectsFiles();
  ASSERT_EQ(dialogs.alerts.size(), std::size(files));
  for (std::size_t i = 0; i < std::size(files); ++i) {
    SCOPED_TRACE(files[i].file);
    const std::string& alert = dialogs.alerts[i];
    EXPECT_EQ(alert.find("\"" + files[i].file + "\""), 0u) << alert;
    EXPECT_NE(alert.find(files[i].told), std::string::npos) << alert;
    const std::string copy = files[i].file + ".damaged";
    EXPECT_NE(alert.find(copy), std::string::npos);
    EXPECT_EQ(readBytes(copy), files[i].text);
  }
  ASSERT_EQ(manager.projectsBrowser->rows().size(), 1u);
  EXPECT_EQ(manager.projectsBrowser->rows()[0]->name(), "Scene");
  ASSERT_EQ(manager.templatesBrowser->rows().size(), 1u);
  EXPECT_EQ(manager.templatesBrowser->rows()[0]->name(), "a---c");
  ASSERT_TRUE(manager.saveAll());
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    EXPECT_EQ(readBytes(f.file + ".damaged"), f.text);
    orx::json::Value stored;
    ASSERT_TRUE(orx::json::read(readBytes(f.file), stored));
    EXPECT_EQ(stored.getObj().front().name.rfind("Kelvanta ", 0), 0u);
  }
  orx::json::Value stored;
  ASSERT_TRUE(orx::json::read(readBytes(templates.file(".orxtemplates")), stored));
  EXPECT_EQ(orx::findMember(orx::findMember(stored.getObj(), "a---c").getObj(), "Images"),
            orx::json::Value(orx::json::Array{orx::json::Value(b)}));
}

namespace {

int stopStep = 0;  // 0: no stop
int stepsTaken = 0;

void countStep() {
  if (++stepsTaken == stopStep) std::raise(SIGKILL);
}

// The soft file-size limit of this process; SIGXFSZ is ignored, so a write past it fails.
void limitFileSize(rlim_t bytes) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
}

// Every regular file of `folder` with its bytes.
std::map<std::string, std::string> filesOf(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.is_regular_file()) files[entry.path().filename()] = readBytes(entry.path());
  return files;
}

void putBack(const std::string& folder, const std::map<std::string, std::string>& files) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  for (const auto& [name, bytes] : files) writeText(folder + "/" + name, bytes);
}

// The null-ended pointers to `strings` that an exec takes.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> list;
  for (std::string& s : strings) list.push_back(s.data());
  list.push_back(nullptr);
  return list;
}

// What a run of this program started by StoppedOperations::runInChild does, handed over in
// its environment, one item a line.
struct StopOrder {
  static constexpr const char* variable = "ORX_STOPPED_OPERATION";
  std::string operation;  // its name in the test's table
  int step = 0;           // 0: no stop
  bool limited = false;
  std::vector<std::string> folders;  // the test's, as StoppedOperations::folders() lists them

  std::string text() const {
    std::string lines = operation + "\n" + std::to_string(step) + "\n" + (limited ? "1" : "0");
    for (const std::string& folder : folders) lines += "\n" + folder;
    return lines;
  }
  // The order of this run, none in the test itself.
  static std::optional<StopOrder> given() {
    const char* text = std::getenv(variable);
    if (!text) return std::nullopt;
    std::istringstream in(text);
    StopOrder order;
    std::string step, limited;
    std::getline(in, order.operation);
    std::getline(in, step);
    std::getline(in, limited);
    order.step = std::stoi(step);
    order.limited = limited == "1";
    for (std::string folder; std::getline(in, folder);) order.folders.push_back(folder);
    return order;
  }
};

// A scratch folder of the test; in a run with an order, the test's folder at `index` of
// the order, which that run leaves in place.
class TestFolder {
 public:
  TestFolder(const std::optional<StopOrder>& order, std::size_t index) {
    if (order) {
      path = order->folders.at(index);
    } else {
      scratch.emplace();
      path = scratch->folder();
    }
  }
  std::string file(const std::string& name) const { return path + "/" + name; }
  const std::string& folder() const { return path; }

 private:
  std::optional<ScratchFolder> scratch;
  std::string path;
};

}  // namespace

// The operations that change a tab's tables, each run in a new run of this program started
// as the program starts (under the thread sanitizer, a fork of the threaded test may start
// no thread) and killed (SIGKILL) after each file its save renames into place or removes,
// or run under a file-size limit below the new projects file's size. The next start shows
// tables that agree, and stores them so: each image the projects name has a record counting
// its uses, and the cache files the record names are there. A Delete of every project but
// the first then leaves that project's records and cache files as they were.
class StoppedOperations : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { xvfb::initToolkit(); }
  void SetUp() override {
    setenv("HOME", home.folder().c_str(), 1);
    for (const char* name : {"a", "b", "c", "d"}) {
      paths[name] = images.file(std::string(name) + ".jpg");
      if (!order)
        std::filesystem::copy_file(testData("bracketed-fairy-phone/fairy_ev0.jpg"), paths[name]);
    }
    if (order) return;  // the test's folders hold the rest
    // The first project a---b and b---c sharing b; each record names a thumbnail and a
    // developed file of its own as well as its metadata file.
    auto m = start();
    for (const std::vector<std::string>& list : {std::vector<std::string>{paths["a"], paths["b"]},
                                                 std::vector<std::string>{paths["b"], paths["c"]}}) {
      m->projectsBrowser->tab().registerImages(list);
      m->createProjectFromImages(list);
    }
    for (orx::json::Pair& record : m->projectsBrowser->tab().imagesTable)
      for (orx::json::Pair& field : record.value.getObj())
        if (field.name == "thumbnail" || field.name == "prepared") {
          field.value = orx::md5Hex(record.name + "." + field.name);
          writeText(projects.file(field.value.getStr()), field.name + " of " + record.name);
        }
    // A thumbnail that is no picture would be made again at the next start.
    std::string why;
    for (const orx::json::Pair& record : m->projectsBrowser->tab().imagesTable)
      ASSERT_TRUE(orx::writeThumbnail(record.name, {"JPEG", {}, {}, false}, nullptr,
                                      projects.file(orx::md5Hex(record.name + ".thumbnail")), why))
          << why;
    ASSERT_TRUE(m->saveAll());
    m.reset();
    stored = filesOf(projects.folder());
    storedTemplates = filesOf(templates.folder());
    // The limit refuses the projects file, not the images file.
    ASSERT_GT(stored[".orxprojects"].size(), 2 * sizeLimit);
    ASSERT_LT(2 * stored[".orximages"].size(), sizeLimit);
  }

  // A manager that reads the tabs as the program's start does.
  std::unique_ptr<OrxProjectManager> start() {
    auto m = std::make_unique<OrxProjectManager>(0, 20, 416, 585);
    m->end();
    m->setDirectories(projects.folder(), templates.folder());
    m->setEditor(&editor);
    m->loadImagesFiles();
    m->validateImagePaths();
    m->loadProjectsFiles();
    return m;
  }

  // Runs the operation `name` of the test's table (its `prepare`, then its `operation`) on a
  // manager started in a new run of this program, stopped after the `step`-th file
  // `operation`'s saves rename or remove (0: none), or with the file-size limit while
  // `operation` runs. True when the run was killed at that step; a run that ended otherwise
  // than killed or done fails the test with its output.
  bool runInChild(const std::string& name, int step, bool limited) {
    const StopOrder stop{name, step, limited, folders()};
    std::vector<std::string> environment;
    const std::string prefix = std::string(StopOrder::variable) + "=";
    for (char** variable = environ; *variable; ++variable)
      if (std::string(*variable).rfind(prefix, 0) != 0) environment.push_back(*variable);
    environment.push_back(prefix + stop.text());
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::vector<std::string> arguments = {
        std::filesystem::read_symlink("/proc/self/exe"),
        std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()};
    const std::string output = home.file("operation output");
    pid_t child = -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int failed = posix_spawn(&child, arguments[0].c_str(), &actions, nullptr,
                                   pointers(arguments).data(), pointers(environment).data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
      ADD_FAILURE() << "could not start " << arguments[0];
      return false;
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return true;
    const bool done = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    EXPECT_TRUE(done) << "the run of " << name << " ended with status " << status << ":\n"
                      << readBytes(output);
    return false;
  }

  // In a run with an order: the operation it names, on a manager started as the program
  // starts; the run ends there, killed at the order's step or as if killed after the
  // operation. Nothing in the test itself.
  template <class Operations>
  void runOrderedOperation(const Operations& operations) {
    if (!order) return;
    for (const auto& o : operations) {
      if (order->operation != o.name) continue;
      auto m = start();
      if (o.prepare) o.prepare(*m);
      stopStep = order->step;
      orx::storeStepHook = countStep;
      if (order->limited) limitFileSize(sizeLimit);
      o.operation(*m);
      _exit(0);  // no save at the end
    }
    std::fprintf(stderr, "no operation \"%s\"\n", order->operation.c_str());
    _exit(2);
  }

  // The folders handed to a run with an order, at the indexes the members below give.
  std::vector<std::string> folders() const {
    return {home.folder(), projects.folder(), templates.folder(), images.folder(),
            elsewhere.folder()};
  }

  // What the next start shows and stores, then a Delete of every project but a---b.
  void expectTablesAgreeAndTheFirstProjectKept() {
    auto m = start();
    EXPECT_EQ(storedCountsDisagreement(projects.folder(), ".orxprojects"), "");
    EXPECT_EQ(storedCountsDisagreement(templates.folder(), ".orxtemplates"), "");
    for (OrxProjectBrowser* browser : {m->projectsBrowser, m->templatesBrowser}) {
      orx::ProjectTab& tab = browser->tab();
      std::map<std::string, int> uses;
      for (const orx::json::Pair& project : tab.projectsTable)
        for (const orx::json::Value& path :
             orx::findMember(project.value.getObj(), "Images").getArray())
          ++uses[path.getStr()];
      for (const orx::json::Pair& record : tab.imagesTable) {
        SCOPED_TRACE(record.name);
        EXPECT_EQ(orx::findMember(record.value.getObj(), "count").getInt(), uses[record.name]);
        for (const char* field : {"prepared", "thumbnail", "metadata"}) {
          const std::string name = orx::findMember(record.value.getObj(), field).getStr();
          EXPECT_TRUE(name.empty() || exists(tab.directory() + "/" + name)) << field;
        }
      }
      for (const auto& [path, count] : uses)
        EXPECT_NE(tab.findImageRecord(path), tab.imagesTable.end()) << path;
    }
    m->showTab(0);
    for (OrxProject* row : m->projectsBrowser->rows()) row->setSelected(row->name() != "a---b");
    dialogs.answer = orx::Answer::confirm;
    m->deleteSelected();
    m.reset();
    const std::map<std::string, std::string> files = filesOf(projects.folder());
    orx::json::Value table;
    ASSERT_TRUE(orx::json::read(files.at(".orximages"), table));
    EXPECT_EQ(table.getObj().size(), 3u) << files.at(".orximages");
    for (const char* image : {"a", "b"}) {
      const orx::json::Value& record = orx::findMember(table.getObj(), paths[image]);
      EXPECT_EQ(orx::findMember(record.getObj(), "count"), orx::json::Value(1)) << image;
      for (const char* field : {"prepared", "thumbnail", "metadata"}) {
        SCOPED_TRACE(std::string(image) + " " + field);
        const std::string name = orx::findMember(record.getObj(), field).getStr();
        ASSERT_TRUE(stored.count(name));
        EXPECT_EQ(files.count(name) ? files.at(name) : "(gone)", stored.at(name));
      }
    }
  }

  static constexpr rlim_t sizeLimit = 4096;
  const std::optional<StopOrder> order = StopOrder::given();
  TestFolder home{order, 0}, projects{order, 1}, templates{order, 2}, images{order, 3},
      elsewhere{order, 4};
  ScriptedDialogs dialogs;
  FakeEditor editor;
  std::map<std::string, std::string> paths;  // a, b, c, d to the images
  std::map<std::string, std::string> stored, storedTemplates;  // the folders' files at first
};

TEST_F(StoppedOperations, KilledAtEachStepOrRefusedTheTablesAgreeAndADeleteKeepsWhatIsNamed) {
  const auto select = [](OrxProjectManager& m, const char* name) {
    for (OrxProject* row : m.projectsBrowser->rows()) row->setSelected(row->name() == name);
  };
  const struct {
    const char* name;
    std::function<void(OrxProjectManager&)> prepare;  // not stopped
    std::function<void(OrxProjectManager&)> operation;
  } operations[] = {
      {"Duplicate", nullptr, [&](OrxProjectManager& m) {
         select(m, "a---b");
         m.duplicateSelected();
       }},
      {"Delete", nullptr, [&](OrxProjectManager& m) {
         select(m, "b---c");
         dialogs.answer = orx::Answer::confirm;
         m.deleteSelected();
       }},
      {"Create many", nullptr, [&](OrxProjectManager& m) {
         editor.choices = {{paths["a"], paths["d"]}};
         m.createManyProjects();
       }},
      // A Duplicate whose save a full disk refused leaves the tables to the switch's save.
      {"folder switch", [&](OrxProjectManager& m) {
         limitFileSize(1);
         select(m, "a---b");
         m.duplicateSelected();
         limitFileSize(RLIM_INFINITY);
       }, [&](OrxProjectManager& m) {
         m.projectsDirectoryField->value(elsewhere.folder().c_str());
         m.saveSettings();
       }},
  };
  runOrderedOperation(operations);
  for (const auto& o : operations) {
    SCOPED_TRACE(o.name);
    int killed = 0;
    for (int step = 1;; ++step) {
      SCOPED_TRACE("killed after step " + std::to_string(step));
      putBack(projects.folder(), stored);
      putBack(templates.folder(), storedTemplates);
      if (!runInChild(o.name, step, false)) break;
      ++killed;
      expectTablesAgreeAndTheFirstProjectKept();
      ASSERT_LT(step, 20);
    }
    // At least the Projects tab's two table files; the Templates tab's did not change.
    EXPECT_GE(killed, 2);
    SCOPED_TRACE("under the file-size limit");
    putBack(projects.folder(), stored);
    putBack(templates.folder(), storedTemplates);
    EXPECT_FALSE(runInChild(o.name, 0, true));
    expectTablesAgreeAndTheFirstProjectKept();
  }
}
