// The "Missing paths recovery" dialog under Xvfb, clicked through the toolkit's event
// dispatch, with the file chooser answering from a script.
#include "projects/ValidateImagePathsDialog.h"

#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

#include "projects/OrxDirectorySplitter.h"
#include "projects/OrxProjectBrowser.h"
#include "tests/projects/projectsFixture.h"
#include "tests/toolkit/DisplayFixture.h"
#include "toolkit/FileChooser.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Output.h"

using namespace orxtest;
using orx::json::Object;

namespace {

// Answers each folder request with the next path of its list, recording the requests.
class ScriptedFolders : public orx::FileChooserDialog {
 public:
  explicit ScriptedFolders(std::deque<std::string> answers) : answers_(std::move(answers)) {}
  orx::FileChooserAnswer show(const orx::FileChooserRequest& request) override {
    requests.push_back(request);
    orx::FileChooserAnswer answer;
    if (answers_.empty()) return answer;
    answer.result = orx::FileChoice::chosen;
    answer.paths = {answers_.front()};
    answers_.pop_front();
    return answer;
  }
  std::vector<orx::FileChooserRequest> requests;

 private:
  std::deque<std::string> answers_;
};

// The level button `level` of the dialog's row for `directory`, once the row has been drawn.
Orx_Button* levelButton(ValidateImagePathsDialog& dialog, const std::string& directory, int level) {
  for (OrxDirectorySplitter* row : dialog.rows())
    if (row->directory() == directory && row->children() > level)
      return static_cast<Orx_Button*>(row->child(level));
  return nullptr;
}

class MissingPathsDialog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { xvfb::initToolkit(); }
  void SetUp() override {
    // The new place of "/gone/p/": x/ holds a.jpg and b.jpg, y/ holds c.jpg.
    std::filesystem::create_directories(moved.file("x"));
    std::filesystem::create_directories(moved.file("y"));
    for (const char* name : {"x/a.jpg", "x/b.jpg", "y/c.jpg"}) writeText(moved.file(name), "jpeg");
  }
  void TearDown() override { orx::FileChooser::instance()->setDialog(nullptr); }
  ScriptedFolders* script(std::deque<std::string> answers) {
    auto dialog = std::make_unique<ScriptedFolders>(std::move(answers));
    ScriptedFolders* raw = dialog.get();
    orx::FileChooser::instance()->setDialog(std::move(dialog));
    return raw;
  }
  // Shows the dialog and clicks "p/" of the row "/gone/p/x/", the chooser answering `moved`.
  void chooseMovedForP(ValidateImagePathsDialog& dialog) {
    dialog.fill();
    xvfb::showAndWait(&dialog);
    ASSERT_TRUE(xvfb::waitFor([&] { return levelButton(dialog, "/gone/p/x/", 1) != nullptr; }));
    script({moved.folder()});
    xvfb::click(levelButton(dialog, "/gone/p/x/", 1));
  }
  ScratchFolder moved;
};

// Start-up's check: two rows below one moved level; one choice repairs both and closes the
// dialog, and both tables and a project take the new paths.
TEST_F(MissingPathsDialog, OneChoiceRepairsTwoRowsAndClosesTheDialog) {
  ScratchFolder home, projects, templates;
  setenv("HOME", home.folder().c_str(), 1);
  RecordedDialogs dialogs;
  OrxProjectManager manager(0, 0, 400, 400);
  manager.end();
  manager.setDirectories(projects.folder(), templates.folder());
  manager.projectsBrowser->tab().imagesTable =
      Object{{"/gone/p/x/a.jpg", Object{{"count", 1}}}, {"/gone/p/y/c.jpg", Object{{"count", 1}}}};
  manager.templatesBrowser->tab().imagesTable = Object{{"/gone/p/x/b.jpg", Object{{"count", 1}}}};
  ScriptedFolders* chooser = script({moved.folder()});

  bool clicked = false;
  std::string shownImages;
  const auto clickWhenShown = [&] {
    auto* dialog = dynamic_cast<ValidateImagePathsDialog*>(Fl::modal());
    Orx_Button* p = dialog ? levelButton(*dialog, "/gone/p/x/", 1) : nullptr;
    if (!p || !dialog->visible()) return false;
    shownImages = dialog->imageList->value();
    xvfb::click(p);
    clicked = true;
    return true;
  };
  struct Poll {
    std::function<bool()> step;
    static void run(void* self) {
      auto* poll = static_cast<Poll*>(self);
      if (!poll->step()) Fl::repeat_timeout(0.05, run, self);
    }
  } poll{clickWhenShown};
  Fl::add_timeout(0.05, Poll::run, &poll);
  Fl_Group* const building = Fl_Group::current();
  manager.validateImagePaths();
  Fl::remove_timeout(Poll::run, &poll);

  ASSERT_TRUE(clicked);
  // The dialog is gone: the next widget made must not be added to what was inside it.
  EXPECT_EQ(Fl_Group::current(), building);
  EXPECT_EQ(shownImages, "a.jpg\nb.jpg\n");
  ASSERT_EQ(chooser->requests.size(), 1u);
  EXPECT_EQ(chooser->requests[0].title, "Missing paths recovery");
  EXPECT_EQ(chooser->requests[0].type, 1);
  EXPECT_EQ(manager.pathCorrections().at("/gone/p/x/").replacement, moved.folder() + "/x/");
  EXPECT_EQ(manager.pathCorrections().at("/gone/p/y/").replacement, moved.folder() + "/y/");
  EXPECT_EQ(manager.projectsBrowser->tab().imagesTable[0].name, moved.file("x/a.jpg"));
  EXPECT_EQ(manager.projectsBrowser->tab().imagesTable[1].name, moved.file("y/c.jpg"));
  EXPECT_EQ(manager.templatesBrowser->tab().imagesTable[0].name, moved.file("x/b.jpg"));
}

// A choice that finds only one row's images repairs that row; Cancel then forgets it.
TEST_F(MissingPathsDialog, CancelKeepsEveryPath) {
  PathCorrections corrections;
  corrections["/gone/p/x/"].images = {{"a.jpg", false}, {"b.jpg", false}};
  corrections["/gone/q/"].images = {{"z.jpg", false}};
  ValidateImagePathsDialog dialog(corrections);
  chooseMovedForP(dialog);
  ASSERT_TRUE(xvfb::waitFor([&] { return dialog.rows().size() == 1; }));
  EXPECT_EQ(corrections["/gone/p/x/"].replacement, moved.folder() + "/x/");
  EXPECT_TRUE(dialog.visible());

  xvfb::click(dialog.cancelButton);
  EXPECT_FALSE(dialog.visible());
  for (const auto& [directory, entry] : corrections) {
    EXPECT_TRUE(entry.replacement.empty()) << directory;
    for (const auto& [name, found] : entry.images) EXPECT_FALSE(found) << name;
  }
}

// A place that holds only some of a row's images keeps the row, shows it with the new path
// and lists the images still missing.
TEST_F(MissingPathsDialog, APartialPlaceKeepsTheRowWithItsNewPath) {
  std::filesystem::remove(moved.file("x/b.jpg"));
  PathCorrections corrections;
  corrections["/gone/p/x/"].images = {{"a.jpg", false}, {"b.jpg", false}};
  ValidateImagePathsDialog dialog(corrections);
  chooseMovedForP(dialog);
  ASSERT_EQ(dialog.rows().size(), 1u);
  EXPECT_EQ(dialog.rows()[0]->path(), moved.folder() + "/x/");
  EXPECT_TRUE(corrections["/gone/p/x/"].replacement.empty());
  EXPECT_EQ(std::string(dialog.imageList->value()), "b.jpg\n");
  dialog.hide();
}

}  // namespace
