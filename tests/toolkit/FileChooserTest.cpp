#include "toolkit/FileChooser.h"

#include "tests/scopedGlobals.h"
#include "tests/toolkit/DisplayFixture.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_File_Browser.H>
#include <FL/Fl_File_Input.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/Fl_Return_Button.H>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The toolkit's dialog keeps its settings under HOME: a temporary one for this program.
class TemporaryHome : public ::testing::Environment {
public:
  void SetUp() override {
    char pattern[] = "/tmp/orxchooserXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    home = std::make_unique<orxtest::ScopedEnvironment>("HOME", pattern);
  }
  void TearDown() override {
    home.reset();
    std::filesystem::remove_all(folder);
  }

private:
  std::string folder;
  std::unique_ptr<orxtest::ScopedEnvironment> home;
};
::testing::Environment* const temporaryHome =
    ::testing::AddGlobalTestEnvironment(new TemporaryHome);

// The toolkit's option to prefer a desktop's chooser, on as it is by default: the program
// shows its own all the same, inside the toolkit's event loop, where the tests drive it.
const bool desktopChooserPreferred = (Fl::option(Fl::OPTION_FNFC_USES_GTK, true), true);

// Answers every dialog with `answer` and keeps the requests.
class ScriptedDialog : public orx::FileChooserDialog {
public:
  orx::FileChooserAnswer show(const orx::FileChooserRequest& r) override {
    requests.push_back(r);
    return answer;
  }
  orx::FileChooserAnswer answer;
  std::vector<orx::FileChooserRequest> requests;
};

class FileChooserRun : public ::testing::Test {
protected:
  void SetUp() override {
    xvfb::initToolkit();
    auto d = std::make_unique<ScriptedDialog>();
    dialog = d.get();
    chooser()->setDialog(std::move(d));
  }
  void TearDown() override { chooser()->setDialog(nullptr); }
  static orx::FileChooser* chooser() { return orx::FileChooser::instance(); }
  ScriptedDialog* dialog;
};

// Offers each shown window to `pendingAction` while a modal dialog runs, until it takes one.
std::function<bool(Fl_Window*)> pendingAction;

void tryPendingAction(void*) {
  for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
    if (pendingAction(w)) return;
  Fl::repeat_timeout(0.05, tryPendingAction);
}

void onDialogWindow(std::function<bool(Fl_Window*)> act) {
  pendingAction = std::move(act);
  Fl::add_timeout(0.05, tryPendingAction);
}

// The file list of the toolkit's dialog, null in other windows.
Fl_File_Browser* fileList(Fl_Group* g) {
  for (int i = 0; i < g->children(); ++i) {
    if (auto* list = dynamic_cast<Fl_File_Browser*>(g->child(i))) return list;
    if (g->child(i)->as_group())
      if (Fl_File_Browser* list = fileList(g->child(i)->as_group())) return list;
  }
  return nullptr;
}

// The texts of every box in a group's subtree, joined.
std::string texts(Fl_Group* g) {
  std::string all;
  for (int i = 0; i < g->children(); ++i) {
    Fl_Widget* c = g->child(i);
    if (c->label()) all += c->label();
    if (c->as_group()) all += texts(c->as_group());
  }
  return all;
}

}  // namespace

TEST_F(FileChooserRun, PassesTheRequestOn) {
  dialog->answer.result = orx::FileChoice::cancelled;
  chooser()->run("Open Images", "Generic TIFF\t*.tif\n", 1, Fl_Native_File_Chooser::BROWSE_MULTI_FILE,
                 nullptr, nullptr);
  chooser()->run("Save state", "", 0, Fl_Native_File_Chooser::BROWSE_SAVE_FILE, "/tmp", "state.json");
  ASSERT_EQ(dialog->requests.size(), 2u);
  const orx::FileChooserRequest& open = dialog->requests[0];
  EXPECT_EQ(open.title, "Open Images");
  EXPECT_EQ(open.filter, "Generic TIFF\t*.tif\n");
  EXPECT_EQ(open.filterIndex, 1);
  EXPECT_EQ(open.type, 2);
  EXPECT_EQ(open.directory, ".");  // no directory: the current one
  EXPECT_EQ(open.presetFile, "");
  EXPECT_EQ(open.options, 7);  // confirm replacing, new folder, preview
  EXPECT_EQ(dialog->requests[1].directory, "/tmp");
  EXPECT_EQ(dialog->requests[1].presetFile, "state.json");
  // The program asks itself before replacing a file; the save dialog asking too made two
  // questions for one save.
  EXPECT_EQ(dialog->requests[1].options, 6);  // new folder, preview
}

TEST(FileChooserFilter, LongDescriptionsAreCutAfterAWholePattern) {
  const struct {
    const char* filter;
    std::size_t most;
    const char* fitted;
  } cases[] = {
      {"All (*.jpg;*.jpeg;*.tif)\t*.{jpg,jpeg,tif}\n", 15, "All (*.jpg;...)\t*.{jpg,jpeg,tif}\n"},
      {"All (*.jpg;*.jpeg;*.tif)\t*.{jpg,jpeg,tif}", 24, "All (*.jpg;*.jpeg;*.tif)\t*.{jpg,jpeg,tif}"},
      {"TIFF (*.tif)\t*.tif\nA long name\t*\n", 6, "TIFF (\t*.tif\nA long\t*\n"},
      {"", 6, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(orx::fitFilterDescriptions(c.filter, c.most), c.fitted) << c.filter;
}

// Forty raw extensions in one description made the dialog wider than the screen.
TEST_F(FileChooserRun, TheDialogIsGivenDescriptionsThatFitTheScreen) {
  std::string description = "Generic DCRAW RAW File Formats (";
  for (int i = 0; i < 40; ++i) description += "*.ra" + std::to_string(i) + ";";
  description.back() = ')';
  dialog->answer.result = orx::FileChoice::cancelled;
  chooser()->run("Open Images", (description + "\t*.{raw}\n").c_str(), 0,
                 Fl_Native_File_Chooser::BROWSE_MULTI_FILE, nullptr, nullptr);
  ASSERT_EQ(dialog->requests.size(), 1u);
  const std::string& sent = dialog->requests[0].filter;
  const std::size_t tab = sent.find('\t');
  int x, y, w, h;
  Fl::screen_work_area(x, y, w, h);
  EXPECT_LE(tab * 8, std::size_t(w) / 2) << sent;
  EXPECT_EQ(sent.substr(tab), "\t*.{raw}\n");
  EXPECT_EQ(sent.substr(tab - 4, 4), "...)");
}

TEST_F(FileChooserRun, AnswersAsTheCallersReadThem) {
  struct Case {
    const char* name;
    orx::FileChoice result;
    std::vector<std::string> paths;
    const char* returned;
    int count;
  };
  const std::vector<Case> cases = {
      {"cancel", orx::FileChoice::cancelled, {}, nullptr, 0},
      {"one file", orx::FileChoice::chosen, {"/data/a.jpg"}, "/data/a.jpg", 1},
      {"three files", orx::FileChoice::chosen, {"/d/1.tif", "/d/2.tif", "/d/3.tif"}, "/d/1.tif", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialog->answer.result = c.result;
    dialog->answer.paths = c.paths;
    dialog->answer.filterIndex = 2;
    const char* chosen = chooser()->run("Open Images", "", 0, 2, nullptr, nullptr);
    if (c.returned) {
      EXPECT_STREQ(chosen, c.returned);
    } else {
      EXPECT_EQ(chosen, nullptr);
    }
    EXPECT_EQ(chooser()->count(), c.count);
    for (int i = 0; i < c.count; ++i) {
      EXPECT_EQ(chooser()->filename(i), c.paths[i]);
    }
    EXPECT_EQ(chooser()->filename(c.count), nullptr);
    if (c.count) {
      EXPECT_EQ(chooser()->filter_value(), 2);
    }
  }
}

// A failing dialog is reported in an alert and counts as nothing chosen; the program goes on.
TEST_F(FileChooserRun, AFailureIsReportedAndNothingIsChosen) {
  dialog->answer.result = orx::FileChoice::failed;
  dialog->answer.error = "cannot open display";
  std::string alertText;
  onDialogWindow([&alertText](Fl_Window* w) {
    if (!w->modal()) return false;
    alertText = texts(w);
    w->hide();
    return true;
  });
  EXPECT_EQ(chooser()->run("Load state", "", 0, 0, nullptr, nullptr), nullptr);
  EXPECT_EQ(chooser()->count(), 0);
  EXPECT_NE(alertText.find("Ow! Something has gone wrong. The system error message:\ncannot open display"),
            std::string::npos)
      << alertText;
}

TEST(FileChooser, InstanceIsAHiddenWindowAboveTheWorkAreaCentre) {
  xvfb::initToolkit();
  Fl_Group building(0, 0, 10, 10);  // a group being built when the chooser is first needed
  orx::FileChooser* c = orx::FileChooser::instance();
  EXPECT_EQ(Fl_Group::current(), &building);
  building.end();
  EXPECT_EQ(c, orx::FileChooser::instance());
  int x, y, w, h;
  Fl::screen_work_area(x, y, w, h);
  EXPECT_EQ(c->x(), (w - 160) / 2);
  EXPECT_EQ(c->y(), (h - 45) / 3);
  EXPECT_EQ(c->w(), 160);
  EXPECT_EQ(c->h(), 45);
  EXPECT_FALSE(c->shown());
  EXPECT_EQ(c->parent(), nullptr);
}

// The dialog itself, driven through its widgets.
TEST(FileChooser, ToolkitDialogChoosesAndCancels) {
  ASSERT_TRUE(desktopChooserPreferred);
  xvfb::initToolkit();
  const std::string file = std::string(ORX_TESTDATA_DIR) + "/README.md";
  orx::FileChooser* c = orx::FileChooser::instance();

  onDialogWindow([&file](Fl_Window* w) {
    Fl_File_Input* input = nullptr;
    Fl_Return_Button* ok = nullptr;
    std::function<void(Fl_Group*)> find = [&](Fl_Group* g) {
      for (int i = 0; i < g->children(); ++i) {
        Fl_Widget* ch = g->child(i);
        if (auto* in = dynamic_cast<Fl_File_Input*>(ch)) input = in;
        if (auto* b = dynamic_cast<Fl_Return_Button*>(ch)) ok = b;
        if (ch->as_group()) find(ch->as_group());
      }
    };
    find(w);
    if (!input || !ok || !w->contains(Fl::focus())) return false;
    input->value(file.c_str());
    ok->do_callback();
    return true;
  });
  const char* chosen = c->run("Open", "", 0, 0, ORX_TESTDATA_DIR, nullptr);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(std::string(chosen), file);
  EXPECT_EQ(c->count(), 1);

  onDialogWindow([](Fl_Window* w) {
    if (!w->contains(Fl::focus())) return false;  // still being set up
    w->do_callback();  // the close box: cancel
    return true;
  });
  EXPECT_EQ(c->run("Open", "", 0, 0, ORX_TESTDATA_DIR, nullptr), nullptr);
  EXPECT_EQ(c->count(), 0);
}

// Enter in the name field opens a folder typed there, whose files the list then shows, and
// takes a name typed after it in that folder. A folder dialog answers with the folder
// shown, without a trailing '/'.
TEST(FileChooser, EnterOnATypedFolderOpensIt) {
  xvfb::initToolkit();
  const std::string folder = std::string(std::getenv("HOME")) + "/pictures";
  std::filesystem::create_directories(folder + "/sub");
  std::ofstream(folder + "/sub/inside.jpg") << "picture";
  orx::FileChooser* c = orx::FileChooser::instance();

  std::vector<std::string> listed;
  // Not waiting for the focus, which another program's window may hold: the first key gives
  // it back to the name field.
  onDialogWindow([&listed](Fl_Window* w) {
    Fl_File_Browser* list = fileList(w);
    if (!list || !w->shown()) return false;
    xvfb::keyDown(w, 'a', "\x01", FL_CTRL);  // the whole field
    xvfb::keyUp(w, 'a');
    xvfb::pressKey(w, FL_BackSpace);
    xvfb::typeText(w, "sub");
    xvfb::pressKey(w, FL_Enter);
    for (int i = 1; i <= list->size(); ++i) listed.push_back(list->text(i));
    xvfb::typeText(w, "new.jpg");
    xvfb::pressKey(w, FL_Enter);
    return true;
  });
  const char* saved = c->run("Save", "", 0, Fl_Native_File_Chooser::BROWSE_SAVE_FILE,
                             folder.c_str(), nullptr);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(std::string(saved), folder + "/sub/new.jpg");
  EXPECT_NE(std::find(listed.begin(), listed.end(), "inside.jpg"), listed.end());

  onDialogWindow([](Fl_Window* w) {
    if (!fileList(w) || !w->shown()) return false;
    xvfb::pressKey(w, FL_Enter);
    return true;
  });
  const char* chosen = c->run("Folder", "*", 0, Fl_Native_File_Chooser::BROWSE_DIRECTORY,
                              folder.c_str(), nullptr);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(std::string(chosen), folder);
}
