// The main menu's shortcuts in the application under Xvfb, pressed as real X key events
// while the keyboard focus is in each kind of text field the main window shows: a project
// row's name, a value input of a module panel, the save panel's path and its Exif
// resolution. Each runs its entry's command, and the field keeps its text and selection.
// They do so too with the focus in the windows beside the main window.
#include "app/mainMenu.h"

#include <FL/Fl.H>
#include <FL/Fl_Input_.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Window.H>
#include <sigc++/connection.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"
#include "app/OrxOpenRoad.h"
#include "app/savePanelUI.h"
#include "engine/RenderSettings.h"
#include "modules/ORXExposerUI.h"
#include "modules/OrxModePanel.h"
#include "modules/separationBlendingUI.h"
#include "projects/OrxActiveProject.h"
#include "projects/OrxProject.h"
#include "projects/OrxProjectBrowser.h"
#include "projects/OrxProjectManager.h"
#include "projects/ProjectTab.h"
#include "tests/app/ParameterFixture.h"
#include "tests/app/ShellFixture.h"
#include "tests/image/imageTestFixture.h"
#include "tests/projects/projectRows.h"
#include "tests/toolkit/DisplayFixture.h"
#include "toolkit/FileChooser.h"
#include "toolkit/JoinedMinimizeWindow.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Input_Slider.h"
#include "toolkit/Orx_Int_Input.h"
#include "toolkit/Orx_Light_Button.h"
#include "toolkit/Orx_Menu_Bar.h"
#include "toolkit/Orx_Menu_Button.h"
#include "toolkit/OrxWidgetBrowser.h"
#include "toolkit/Orx_Output.h"
#include "toolkit/Orx_Value_Input.h"
#include "toolkit/backgroundTask.h"
#include "toolkit/Orx_Text_Display.h"
#include "views/OrxWhiteBalanceTool.h"
#include "views/navigatorUI.h"

// Last: the X headers' names are macros.
#include <FL/x.H>
#include <X11/keysym.h>

using namespace orxtest;
using orx::mainMenu;

namespace {

constexpr unsigned ctrl = controlMask;
constexpr unsigned ctrlShift = controlMask | 1u /* ShiftMask */;

// Every chooser cancelled, its title kept.
struct CancelledChoosers : orx::FileChooserDialog {
  explicit CancelledChoosers(std::vector<std::string>& titles) : asked(titles) {}
  orx::FileChooserAnswer show(const orx::FileChooserRequest& request) override {
    asked.push_back(request.title);
    return {};
  }
  std::vector<std::string>& asked;
};

// The entries of the main menu whose handlers ran, in order: the handler of every entry
// with a shortcut is wrapped for the spy's lifetime, and still runs.
class HandlerSpy {
 public:
  HandlerSpy() {
    for (int i = 0; i <= orx::menuAbout; ++i) {
      Fl_Menu_Item& item = mainMenu[i];
      if (!item.text || !item.shortcut_) continue;
      wrapped_.push_back(
          std::make_unique<Wrapped>(Wrapped{this, orx::MainMenuEntry(i), item.callback_}));
      item.callback_ = record;
      item.user_data_ = wrapped_.back().get();
    }
  }
  ~HandlerSpy() {
    for (const auto& w : wrapped_) {
      mainMenu[w->entry].callback_ = w->handler;
      mainMenu[w->entry].user_data_ = nullptr;
    }
  }
  std::vector<orx::MainMenuEntry> ran;

 private:
  struct Wrapped {
    HandlerSpy* spy;
    orx::MainMenuEntry entry;
    Fl_Callback* handler;
  };
  static void record(Fl_Widget* menu, void* data) {
    const Wrapped& w = *static_cast<Wrapped*>(data);
    w.spy->ran.push_back(w.entry);
    w.handler(menu, nullptr);
  }
  std::vector<std::unique_ptr<Wrapped>> wrapped_;
};

enum class Field { rowName, valueInput, savePath, resolution };

// One shortcut pressed with the focus in one field.
struct Shortcut {
  const char* label;
  unsigned long key;  // X key symbol
  unsigned modifiers;  // X modifier masks
  orx::MainMenuEntry entry;
  std::function<void()> prepare;  // the state that the command acts on
  std::function<bool()> shown;    // the command's visible effect
  bool closesProject = false;     // the editor's panels are reset, the save path emptied
};

// Set while a test of MenuShortcuts runs: a Quit that went through would end the test
// program with status 0, as if it had passed.
bool quitForbidden = false;

// The application shown with two projects in the Projects tab, its choosers cancelled.
class MenuShortcuts : public ParameterApp {
 protected:
  void SetUp() override {
    static const bool guarded = std::atexit([] {
      if (quitForbidden) std::_Exit(1);
    }) == 0;
    ASSERT_TRUE(guarded);
    quitForbidden = true;
    ParameterApp::SetUp();
    start(true);
    const std::string folder = manager().projectsBrowser->tab().directory();
    writeFile(folder + "/.orxprojects",
              "{\"Kelvanta Projects File\": 4, \"dusk\": {\"ParameterSet\": \"Generic JPEG\", "
              "\"Images\": []}, \"night\": {\"ParameterSet\": \"Generic JPEG\", \"Images\": []}}");
    manager().loadImagesFiles();
    manager().validateImagePaths();
    manager().loadProjectsFiles();
    orx::FileChooser::instance()->setDialog(std::make_unique<CancelledChoosers>(choosers));
  }
  void TearDown() override {
    orx::FileChooser::instance()->setDialog(nullptr);
    ParameterApp::TearDown();
    quitForbidden = false;
  }

  OrxMainWindow& windows() { return *app().windows; }
  OrxProjectManager& manager() { return *windows().projectManager; }
  OrxActiveProject& project() { return manager().activeProject(); }
  std::vector<OrxProject*> rows() { return rowsFromTop(*manager().projectsBrowser); }
  bool idle() { return taskState == taskIdle; }

  // Two photographs of the night bracket open in the editor, their work done.
  void openImages() {
    if (app().images.empty()) {
      const std::string a = testData("bracketed-night-aeb-tiny/DSC08201.JPG");
      const std::string b = testData("bracketed-night-aeb-tiny/DSC08202.JPG");
      char* arguments[] = {const_cast<char*>("orxgui"), const_cast<char*>(a.c_str()),
                           const_cast<char*>(b.c_str())};
      app().openRoad->openCommandLineImages(3, arguments);
    }
    if (!windows().editorShown()) windows().showEditor();
    ASSERT_TRUE(waitUntil([&] { return idle(); }, 120));
  }
  // Every image of the HDR creation panel selected, or none.
  void selectImages(bool all) {
    windows().switchModule(windows().hdriCreationButton);
    windows().imageListCommand(all ? ImageListCommand::SelectAll : ImageListCommand::Deselect);
  }
  // A change that the open project would store, so that Quit and Close active ask about it
  // (answered Cancel, the first choice) rather than end the program; without images the
  // manager's project is named "dusk" for it.
  void makeUnsavedChange() {
    if (app().images.empty() && project().name().empty()) project().setName("dusk");
    settle();
    Orx_Value_Input* red = windows().whiteBalanceTool->redSlider->input;
    red->value(red->value() == 0.5 ? 0.6 : 0.5);
    ASSERT_TRUE(project().modified());
  }
  bool imagesSelected() { return mainMenu[orx::menuImagesDeselect].active(); }

  // Shows the field's view and module and clicks it; the widget that holds the focus.
  Fl_Widget* focus(Field field) {
    savePanelUI& save = *windows().savePanel;
    Fl_Widget* target = nullptr;
    switch (field) {
      case Field::rowName:
        target = rows().front()->nameInput;
        break;
      case Field::valueInput:
        windows().switchModule(windows().hdriCreationButton);
        windows().exposer->setActiveMode(orx::blendSeparationMode);
        target = windows().exposer->separation()->transitionRangeSlider->input;
        break;
      case Field::savePath:
      case Field::resolution:
        save.saveImageAsOutput->value((home + "/night.tif").c_str());
        windows().switchModule(windows().saveButton);
        save.overrideCheck->value(1);
        save.onOverrideToggled();
        target = field == Field::savePath ? static_cast<Fl_Widget*>(save.saveImageAsOutput)
                                          : save.exifXResolutionInput;
        break;
    }
    settle();
    click(target);
    EXPECT_TRUE(waitUntil([&] { return Fl::focus() == target; })) << "no focus";
    return target;
  }
  // The text field of a focused widget: a value input edits in a field of its own.
  static Fl_Input_* textOf(Fl_Widget* focused) {
    if (auto* value = dynamic_cast<Orx_Value_Input*>(focused)) return &value->input;
    return dynamic_cast<Fl_Input_*>(focused);
  }

  void press(Field field, const Shortcut& s) {
    SCOPED_TRACE(s.label);
    if (s.prepare) s.prepare();
    if (HasFatalFailure()) return;
    Fl_Input_* text = textOf(focus(field));
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(waitUntil([&] { return idle(); }, 120));
    const std::string before = text->value();
    const int position = text->position(), mark = text->mark();
    HandlerSpy spy;
    sendKey(windows().mainWindow, s.key, s.modifiers);
    EXPECT_TRUE(waitUntil([&] { return !spy.ran.empty() && (!s.shown || s.shown()); }, 60))
        << "the command did not run";
    EXPECT_EQ(spy.ran, std::vector<orx::MainMenuEntry>{s.entry});
    if (s.closesProject && text == windows().savePanel->saveImageAsOutput) {
      EXPECT_STREQ(text->value(), "");
      return;
    }
    EXPECT_EQ(text->value(), before);
    EXPECT_EQ(text->position(), position);
    EXPECT_EQ(text->mark(), mark);
  }

  // The windows beside the main window whose keys reach the menu bar.
  enum class Beside { navigator, tools, exifInfo };
  Fl_Window* window(Beside beside) {
    switch (beside) {
      case Beside::navigator: return windows().navigator;
      case Beside::tools: return windows().toolsWindow;
      case Beside::exifInfo: return windows().exifInfoWindow;
    }
    return nullptr;
  }
  // Shows the window and gives it the keyboard focus as a window manager does on a click,
  // with the click: into the Navigator's picture, the Tools window's red offset (active
  // once images are open), the Exif Info window's text.
  void focus(Beside beside) {
    Fl_Window* w = window(beside);
    if (!w->shown()) xvfb::showAndWait(w);
    XSetInputFocus(fl_display, fl_xid(w), RevertToParent, CurrentTime);
    settle();
    Fl_Widget* target = nullptr;
    if (beside == Beside::tools) target = windows().whiteBalanceTool->redSlider->input;
    if (beside == Beside::exifInfo) target = windows().exifInfoDisplay;
    if (!target) click(w, w->w() / 2, w->h() / 2);
    else if (target->active_r()) click(target);
    EXPECT_TRUE(waitUntil([&] {
      return Fl::focus() && (Fl::focus() == w || w->contains(Fl::focus())) &&
             (!target || !target->active_r() || Fl::focus() == target);
    })) << "no focus";
  }

  // The shortcut pressed with the focus in the window; `runs`: the command runs, else the
  // window keeps the key (Exif Info selects its text with Ctrl+A).
  void press(Beside beside, const Shortcut& s, bool runs = true) {
    SCOPED_TRACE(s.label);
    if (s.prepare) s.prepare();
    if (HasFatalFailure()) return;
    focus(beside);
    ASSERT_TRUE(waitUntil([&] { return idle(); }, 120));
    Fl_Text_Buffer* exifText = windows().exifInfoDisplay->buffer();
    if (!runs) exifText->unselect();
    HandlerSpy spy;
    sendKey(window(beside), s.key, s.modifiers);
    if (!runs) {
      EXPECT_TRUE(waitUntil([&] { return exifText->selected() != 0; }, 60))
          << "the window did not take the key";
      // The key was handled: a menu command it reached would have run in the same event.
      EXPECT_TRUE(spy.ran.empty());
      return;
    }
    EXPECT_TRUE(waitUntil([&] { return !spy.ran.empty() && (!s.shown || s.shown()); }, 60))
        << "the command did not run";
    EXPECT_EQ(spy.ran, std::vector<orx::MainMenuEntry>{s.entry});
  }

  // Whether a chooser was asked for since the count `before`.
  std::function<bool()> chooserAfter(const std::size_t& before) {
    return [this, &before] { return choosers.size() > before; };
  }

  // The counts the commands change, taken before one runs.
  void mark() {
    asked = choosers.size();
    texts = dialogs.texts.size();
    rowCount = rows().size();
  }
  // Images opened in the editor, then the counts taken.
  void opened() {
    openImages();
    mark();
  }
  bool everyRow(bool selected) {
    for (OrxProject* r : rows())
      if (r->selected() != selected) return false;
    return true;
  }

  // The editor's commands on opened images, each with its visible effect; `list`: the image
  // list that the select commands act on is shown.
  std::vector<Shortcut> editorShortcuts(bool list) {
    return {
        {"Select all", XK_a, ctrl, orx::menuImagesSelectAll,
         [this] {
           opened();
           selectImages(false);
         },
         [this, list] { return !list || imagesSelected(); }},
        {"Deselect", XK_d, ctrl, orx::menuImagesDeselect,
         [this] {
           opened();
           selectImages(true);
         },
         [this, list] { return !list || !imagesSelected(); }},
        {"Save As", XK_s, ctrl, orx::menuSaveAs, [this] { opened(); },
         [this] { return windows().savePanel->visible_r(); }},
        {"Save active", XK_s, ctrlShift, orx::menuSaveActive,
         [this] {
           opened();
           makeUnsavedChange();
         },
         [this] { return !project().modified(); }},
        {"Close selected", XK_w, ctrl, orx::menuCloseSelected,
         [this] {
           opened();
           selectImages(true);
         },
         [this] { return app().images.empty(); }},
        {"Close active", XK_w, ctrlShift, orx::menuCloseActive,
         [this] {
           opened();
           project().setModified(false);
         },
         [this] { return !windows().editorShown(); }, true},
    };
  }

  std::vector<std::string> choosers;  // the titles of the choosers asked for
  std::size_t asked = 0, texts = 0, rowCount = 0;  // the counts mark took
};

}  // namespace

TEST_F(MenuShortcuts, RunTheirCommandsWithTheFocusInARowsName) {
  const auto mark = [this] { this->mark(); };
  const auto selectProjects = [&](bool all) {
    if (all) manager().selectAll();
    else manager().deselectAll();
    mark();
  };
  const Shortcut cases[] = {
      {"Create one", XK_o, ctrlShift, orx::menuCreateOne, mark, chooserAfter(asked)},
      {"Create many", XK_m, ctrlShift, orx::menuCreateMany, mark, chooserAfter(asked)},
      {"Open", XK_o, ctrl, orx::menuOpen, mark, chooserAfter(asked)},
      {"Select all", XK_a, ctrl, orx::menuProjectsSelectAll, [&] { selectProjects(false); },
       [&] { return everyRow(true); }},
      {"Deselect", XK_d, ctrl, orx::menuProjectsDeselect, [&] { selectProjects(true); },
       [&] { return everyRow(false); }},
      {"Duplicate selected", XK_u, ctrl, orx::menuDuplicateSelected,
       [&] { selectProjects(true); }, [&] { return rows().size() == 2 * rowCount; }},
      {"Quit", XK_q, ctrl, orx::menuQuit,
       [&] {
         makeUnsavedChange();
         mark();
       },
       [&] { return dialogs.texts.size() > texts; }},  // answered Cancel
  };
  ASSERT_EQ(rows().size(), 2u);
  for (const Shortcut& s : cases) press(Field::rowName, s);
  EXPECT_EQ(choosers, (std::vector<std::string>{"Open Images", "Open Images", "Open Images"}));
}

TEST_F(MenuShortcuts, RunTheirCommandsWithTheFocusInTheEditorsFields) {
  const auto opened = [this] { this->opened(); };
  const struct {
    const char* name;
    Field field;
    bool listShown;  // the image list that the select commands act on is shown
  } fields[] = {
      {"value input", Field::valueInput, true},
      {"save path", Field::savePath, false},
      {"Exif resolution", Field::resolution, false},
  };
  for (const auto& f : fields) {
    SCOPED_TRACE(f.name);
    std::vector<Shortcut> cases = editorShortcuts(f.listShown);
    cases.insert(cases.begin(), {"Open", XK_o, ctrl, orx::menuOpen, opened, chooserAfter(asked)});
    // Quit between Save active and the Close commands: each case starts from what the one
    // before it left.
    cases.insert(cases.end() - 2, {"Quit", XK_q, ctrl, orx::menuQuit,
                                   [&] {
                                     opened();
                                     makeUnsavedChange();
                                   },
                                   [&] { return dialogs.texts.size() > texts; }});  // Cancel
    for (const Shortcut& s : cases) press(f.field, s);
  }
}

// With images open and the pointer over an image list, Alt+I opens the menu bar's Images
// menu. The list's pop-up menu, labelled "&Images" as well, opens by the right button
// alone: it had taken the key and come up instead. The first entry, Open, is picked.
TEST_F(MenuShortcuts, AltIOpensTheMenuBarsImagesMenu) {
  openImages();
  windows().switchModule(windows().hdriCreationButton);
  windows().exposer->setActiveMode(orx::blendSeparationMode);
  settle();
  Fl_Window* main = windows().mainWindow;
  const OrxModePanel* panel = windows().exposer->separation();
  const Fl_Widget* list = panel->layerList();
  sendMotion(main, list->x() + list->w() / 2, list->y() + list->h() / 2, 0);
  ASSERT_TRUE(waitUntil([&] { return panel->contains(Fl::belowmouse()); }));
  std::vector<std::string> pickedIn;
  struct Connected {  // let go when the test ends, early or not
    sigc::connection c;
    ~Connected() { c.disconnect(); }
  } fromBar{windows().menuBar->signal_picked.connect(
        [&pickedIn](Fl_Widget*) { pickedIn.push_back("menu bar"); })},
      fromList{panel->imagesMenu()->signal_picked.connect(
          [&pickedIn](Fl_Widget*) { pickedIn.push_back("image list"); })};
  xvfb::whenMenuIsUp([](Fl_Window* menu) {
    xvfb::keyDown(menu, FL_Down);
    xvfb::keyDown(menu, FL_Enter, "\r");
  });
  const std::size_t asked = choosers.size();
  sendKey(main, XK_i, 1u << 3 /* Mod1Mask: Alt */);
  ASSERT_TRUE(waitUntil([&] { return !pickedIn.empty(); }, 60)) << "no menu came up";
  EXPECT_EQ(pickedIn, std::vector<std::string>{"menu bar"});
  EXPECT_TRUE(waitUntil(chooserAfter(asked), 60)) << "Open did not run";
}

// The keys pressed with the keyboard focus in the Navigator, the Tools or the Exif Info
// window reach the menu bar: in the project manager and in the editor each runs its entry's
// command. Only Ctrl+A stays with the Exif Info window's text, which it selects.
TEST_F(MenuShortcuts, RunTheirCommandsFromTheWindowsBesideTheMainWindow) {
  const auto mark = [this] { this->mark(); };
  const Shortcut managerCases[] = {
      {"Create one", XK_o, ctrlShift, orx::menuCreateOne, mark, chooserAfter(asked)},
      {"Open", XK_o, ctrl, orx::menuOpen, mark, chooserAfter(asked)},
      {"Select all projects", XK_a, ctrl, orx::menuProjectsSelectAll,
       [&] { manager().deselectAll(); }, [&] { return everyRow(true); }},
      {"Duplicate selected", XK_u, ctrl, orx::menuDuplicateSelected,
       [&] {
         manager().deselectAll();
         rows().front()->setSelected(true);
         manager().updateSelection();
         mark();
       },
       [&] { return rows().size() == rowCount + 1; }},
      {"Quit", XK_q, ctrl, orx::menuQuit,
       [&] {
         makeUnsavedChange();
         mark();
       },
       [&] { return dialogs.texts.size() > texts; }},  // answered Cancel
  };
  const std::vector<Shortcut> editorCases = editorShortcuts(true);
  const struct {
    const char* name;
    Beside beside;
  } besides[] = {
      {"Navigator", Beside::navigator},
      {"Tools", Beside::tools},
      {"Exif Info", Beside::exifInfo},
  };
  for (const auto& b : besides) {
    SCOPED_TRACE(b.name);
    ASSERT_FALSE(windows().editorShown());
    for (const Shortcut& s : managerCases)
      press(b.beside, s, b.beside != Beside::exifInfo || s.key != XK_a);
    for (const Shortcut& s : editorCases)
      press(b.beside, s, b.beside != Beside::exifInfo || s.key != XK_a);
  }
}
