// The application object under Xvfb: its windows, toolbar, menu and views, driven by
// real X events.
#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"
#include "app/OrxOpenRoad.h"
#include "app/OrxParameterSets.h"
#include "app/OrxSaveRoad.h"
#include "app/savePanelUI.h"
#include "toolkit/FileChooser.h"

#include <FL/Fl.H>
#include <FL/Fl_File_Input.H>
#include <FL/Fl_Input_.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Preferences.H>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "toolkit/JoinedMinimizeWindow.h"
#include "modules/ORXAlignerUI.h"
#include "modules/TripodAlignmentUI.h"
#include "tonemap/ORXCompressorUI.h"
#include "modules/ORXExposerUI.h"
#include "modules/ORXProfilerUI.h"
#include "image/params/OrxParameterSet.h"
#include "app/OrxPreferencesWindow.h"
#include "app/savePanelUI.h"
#include "projects/OrxProjectBrowser.h"
#include "projects/OrxProjectManager.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Double_Window.h"
#include "toolkit/Orx_Light_Button.h"
#include "toolkit/Orx_Value_Input.h"
#include "toolkit/Progress.h"
#include "image/raw/RawSettings.h"
#include "image/loaders/ResponseTablePointers.h"
#include "tests/app/ShellFixture.h"
#include "tests/projects/projectRows.h"
#include "tests/scopedGlobals.h"
#include "tests/toolkit/LargeTextSourceFixture.h"
#include "tests/toolkit/TextSourceFixture.h"
#include "toolkit/Wrapped.h"
#include "toolkit/backgroundTask.h"
#include "image/model/ImageData.h"
#include "app/mainLoop.h"
#include "app/mainMenu.h"
#include "views/navigatorUI.h"
#include "views/OrxWhiteBalanceTool.h"
#include "toolkit/Orx_Input_Slider.h"
#include "toolkit/Orx_Toggle_Button.h"
#include "toolkit/JoinedVisibilityWindow.h"
#include "toolkit/Orx_Menu_Bar.h"
#include "base/paths.h"
#include "base/standInLog.h"
#include "base/utf8.h"

// Last: they bring the X headers, whose macros clash with the names above.
#include <FL/Fl_Text_Display.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xutil.h>
#include <X11/keysym.h>

using namespace orx;
using namespace orxtest;

namespace {

// A fresh application in a fresh HOME for every test. The menu table is process-wide, so
// its flags are put back first. The windows open away from the top left corner, where
// the other tests sharing the display show theirs, and the Navigator starts hidden.
class App : public ShownApplication {
 protected:
  void SetUp() override {
    ShownApplication::SetUp();
    seedUserPreferences();
    {
      Fl_Preferences root(Fl_Preferences::USER, preferencesVendor, preferencesApplication);
      root.set("orxgui_x", 800);
      root.set("orxgui_y", 40);
      root.set("navigator_x", 600);
      root.set("navigator_y", 560);
      root.set("navigator_show", 0);
      root.set("tools_x", 1120);
      root.set("tools_y", 760);
      root.set("info_x", 980);
      root.set("info_y", 700);
    }
    static const std::vector<Fl_Menu_Item> pristine(mainMenu, mainMenu + menuAbout + 3);
    std::copy(pristine.begin(), pristine.end(), mainMenu);
    startApplication();
  }
  OrxApplication& app() { return *application; }
  bool inWindow(Fl_Widget* w) {
    return app().windows->mainWindow->find(w) < app().windows->mainWindow->children();
  }
};

}  // namespace

TEST_F(App, StartsInTheManagerViewWithTheHdrPanelChosen) {
  EXPECT_TRUE(inWindow(app().windows->projectManager));
  EXPECT_FALSE(inWindow(app().windows->editorGroup));
  EXPECT_TRUE(app().windows->projectManager->visible());
  EXPECT_EQ(app().windows->hdriCreationButton->value(), 1);
  EXPECT_EQ(app().windows->alignmentButton->value(), 0);
  EXPECT_TRUE(app().windows->exposer->visible());
  EXPECT_FALSE(app().windows->projectManager->activeProject().modified());
  EXPECT_STREQ(app().windows->mainWindow->label(), "Kelvanta Studio");
  EXPECT_STREQ(app().windows->iconWindow->label(), "Kelvanta Studio");
  // Menu bar, project manager and progress bar fill the window exactly.
  EXPECT_EQ(app().windows->mainWindow->h(), 20 + 585 + app().windows->progress->h());
  EXPECT_EQ(app().windows->mainWindow->children(), 3);
  EXPECT_EQ(app().windows->mainWindow->child(2), app().windows->progress);
  EXPECT_EQ(app().windows->progress->y(), 605);
}

TEST_F(App, ToolbarButtonsSitFivePixelsApartAndStartAsSpecified) {
  const Fl_Widget* row[] = {app().windows->openButton, app().windows->alignmentButton,
                            app().windows->hdriCreationButton, app().windows->toneMappingButton,
                            app().windows->saveButton};
  for (int i = 1; i < 5; ++i)
    EXPECT_EQ(row[i]->x(), row[i - 1]->x() + row[i - 1]->w() + 5) << row[i]->label();
  struct Case {
    const char* name;
    const Fl_Widget* widget;
    bool active;
  } cases[] = {
      {"Open", app().windows->openButton, true},
      {"Alignment", app().windows->alignmentButton, true},
      {"HDRI Creation", app().windows->hdriCreationButton, true},
      {"Tone Mapping", app().windows->toneMappingButton, false},
      {"Save", app().windows->saveButton, false},
      {"row toggle", app().windows->toolbarRowToggle, true},
      {"Profile", app().windows->profileButton, true},
      {"profile Save", app().windows->saveProfileButton, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.widget->active() != 0, c.active) << c.name;
  EXPECT_EQ(app().windows->toolbarRowToggle->value(), 0);
  EXPECT_TRUE(app().windows->standardToolbarRow->visible());
  EXPECT_FALSE(app().windows->profilingToolbarRow->visible());
}

TEST_F(App, MenuStartsWithTheTableFlagsAndShortcuts) {
  const int inactive = FL_MENU_INACTIVE, invisible = FL_MENU_INVISIBLE, sub = FL_SUBMENU,
            toggle = FL_MENU_TOGGLE, divider = FL_MENU_DIVIDER, marked = FL_MENU_VALUE;
  const int ctrl = FL_CTRL, shift = FL_SHIFT;
  struct Case {
    int index;
    const char* label;
    int shortcut;
    int flags;
  } cases[] = {
      {menuProductMenu, "&Kelvanta", 0, sub},
      {menuPreferences, "&Preferences...", 0, 0},
      {menuQuit, "&Quit", ctrl + 'q', 0},
      {menuProjects, "&Projects", 0, sub},
      {menuCreateOne, "Create &one...", ctrl + shift + 'o', 0},
      {menuCreateMany, "Create &many...", ctrl + shift + 'm', 0},
      {menuPrepareMarked, "&Prepare marked", 0, 0},
      {menuRenderMarked, "&Render marked", 0, 0},
      {menuProjectsSelectAll, "Select &all", ctrl + 'a', 0},
      {menuProjectsDeselect, "&Deselect", ctrl + 'd', inactive},
      {menuDeleteSelected, "De&lete selected", 0, inactive},
      {menuDuplicateSelected, "D&uplicate selected", ctrl + 'u', inactive},
      {menuCreateTemplate, "Create &Template from selected", 0, inactive},
      {menuCopyTemplate, "&Copy Template settings to selected", 0, sub | inactive},
      {menuFirstTemplate, "", 0, 0},
      {menuFirstTemplate + 9, "", 0, 0},
      {menuActiveProject, "&Projects", 0, sub | invisible},
      {menuSaveActive, "&Save active", ctrl + shift + 's', 0},
      {menuCloseActive, "&Close active", ctrl + shift + 'w', 0},
      {menuImages, "&Images", 0, sub},
      {menuOpen, "&Open...", ctrl + 'o', 0},
      {menuIncludeSelected, "Include selected", 0, inactive},
      {menuIncludeAll, "&Include all", 0, inactive},
      {menuExcludeSelected, "Exclude selected", 0, inactive},
      {menuExcludeAll, "&Exclude all", 0, inactive},
      {menuImagesSelectAll, "Select &all", ctrl + 'a', inactive},
      {menuImagesDeselect, "&Deselect", ctrl + 'd', inactive},
      {menuCloseSelected, "&Close selected", ctrl + 'w', inactive},
      {menuSaveTrc, "&Save", ctrl + 's', inactive | invisible},
      {menuOrientation, "O&rientation", 0, sub | inactive},
      {menuRotateCw, "Rotate 90 degrees &CW", 0, 0},
      {menuRotateCcw, "Rotate 90 degrees CC&W", 0, 0},
      {menuRotate180, "&Rotate 180 degrees", 0, divider},
      {menuFlipHorizontal, "Flip &Horizontal", 0, 0},
      {menuFlipVertical, "Flip &Vertical", 0, 0},
      {menuSaveAs, "&Save As...", ctrl + 's', inactive},
      {menuWindows, "&Windows", 0, sub},
      {menuTools, "&Tools", 0, toggle | marked},  // marked: a new file stores no "_show" key
      {menuNavigator, "&Navigator", 0, toggle},  // stored as hidden by the fixture
      {menuExifInfo, "&Exif Info", 0, toggle | marked},
      {menuHelp, "&Help", 0, sub},
      {menuOverview, "&Overview", 0, 0},
      {menuGettingStarted, "&Getting Started", 0, 0},
      {menuManual, "&Manual", 0, 0},
      {menuFaq, "&FAQ", 0, divider},
      {menuAbout, "&About", 0, 0},
  };
  for (const Case& c : cases) {
    const Fl_Menu_Item& item = mainMenu[c.index];
    ASSERT_NE(item.text, nullptr) << c.index;
    EXPECT_STREQ(item.text, c.label) << c.index;
    EXPECT_EQ(item.shortcut_, c.shortcut) << c.label;
    EXPECT_EQ(item.flags, c.flags) << c.label;
    EXPECT_EQ(item.labelsize_, 12) << c.label;
  }
  // Every menu ends where it should: walking a menu's entries as the toolkit does (a
  // submenu's contents skipped) stops right after its last entry.
  const struct {
    int first, last;
  } menus[] = {{menuProductMenu, menuHelp},           {menuPreferences, menuQuit},
               {menuCreateOne, menuCopyTemplate},     {menuFirstTemplate, menuFirstTemplate + 9},
               {menuSaveActive, menuCloseActive},     {menuOpen, menuSaveAs},
               {menuRotateCw, menuFlipVertical},      {menuTools, menuExifInfo},
               {menuOverview, menuAbout}};
  for (const auto& m : menus) {
    const Fl_Menu_Item* last = &mainMenu[m.first];
    while (last->next()->text) last = last->next();
    EXPECT_EQ(last, &mainMenu[m.last]) << mainMenu[m.first].text;
  }
}

TEST_F(App, CtrlSPicksTheVisibleSaveOfTheMode) {
  app().windows->showEditor();
  // Both entries active, as after images were opened in each mode in turn.
  mainMenu[menuSaveAs].activate();
  mainMenu[menuSaveTrc].activate();
  int trcSaves = 0;
  Fl_Callback* saveTrc = mainMenu[menuSaveTrc].callback_;
  // The save panel asks for a file when it has none: answered with a cancel.
  struct Cancel : orx::FileChooserDialog {
    orx::FileChooserAnswer show(const orx::FileChooserRequest&) override { return {}; }
  };
  orx::FileChooser::instance()->setDialog(std::make_unique<Cancel>());
  mainMenu[menuSaveTrc].callback([](Fl_Widget*, void* n) { ++*static_cast<int*>(n); }, &trcSaves);

  sendKey(app().windows->mainWindow, 's', controlMask);  // HDR creation: "&Save As..."
  EXPECT_EQ(app().windows->saveButton->value(), 1);
  EXPECT_TRUE(app().windows->savePanel->visible());
  EXPECT_EQ(trcSaves, 0);

  app().windows->switchModule(app().windows->profileButton);  // profiling: the TRC "&Save"
  app().windows->saveButton->value(0);
  sendKey(app().windows->mainWindow, 's', controlMask);
  EXPECT_EQ(trcSaves, 1);
  EXPECT_EQ(app().windows->saveButton->value(), 0);
  EXPECT_TRUE(app().windows->profiler->visible());
  mainMenu[menuSaveTrc].callback(saveTrc, nullptr);
  orx::FileChooser::instance()->setDialog(nullptr);
}

TEST_F(App, QuitWithUnsavedChangesAnsweredCancelKeepsRunning) {
  ScriptedDialogs dialogs;
  dialogs.choiceAnswers = {orx::Answer::cancel};
  app().windows->projectManager->activeProject().setName("Scene");
  settle();
  app().windows->whiteBalanceTool->redSlider->input->value(0.5);  // a change it would store
  sendKey(app().windows->mainWindow, 'q', controlMask);
  ASSERT_EQ(dialogs.texts.size(), 1u);
  EXPECT_EQ(dialogs.texts[0],
            "The current project has unsaved changes.\nWhat shall happen to the changes?");
  ASSERT_NE(application, nullptr);
  EXPECT_TRUE(app().windows->mainWindow->shown());
  EXPECT_TRUE(app().windows->projectManager->activeProject().modified());
}

// The question comes only when a project is open to take the changes, and its "Save"
// stores the project before the editor closes it.
TEST_F(App, CloseAsksOnlyWhenAProjectCanTakeTheChangesAndSaveStoresIt) {
  OrxProjectManager& manager = *app().windows->projectManager;
  const auto storedScene = [&manager] {
    const orx::json::Value& project = orx::findMember(manager.currentBrowser().tab().projectsTable, "Scene");
    return project.isNull() ? orx::json::Object() : project.getObj();
  };
  struct Case {
    const char* name;
    std::string project;
    orx::Answer answer;
    std::size_t questions;
    bool stored;
  } cases[] = {
      {"images without a project", "", orx::Answer::save, 0, false},
      {"project, discarded", "Scene", orx::Answer::discard, 1, false},
      {"project, saved", "Scene", orx::Answer::save, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedDialogs dialogs;
    dialogs.choiceAnswers = {c.answer};
    manager.activeProject().setName(c.project);
    manager.activeProject().setModified(true);
    EXPECT_TRUE(app().closeActiveProject());
    EXPECT_EQ(dialogs.texts.size(), c.questions);
    const orx::json::Object stored = storedScene();
    EXPECT_EQ(!stored.empty(), c.stored);
    if (c.stored) {
      EXPECT_FALSE(orx::findMember(stored, "Images").isNull());
      EXPECT_GT(orx::findMember(stored, "ModificationDate").getReal(), 0.0);
    }
    EXPECT_FALSE(manager.activeProject().modified());
  }
}

// A switch marks the project when it changes the module the project stores as active; the
// profiling and save panels leave that module as it was.
TEST_F(App, SwitchingModulesRestacksTheEditorAndMarksTheProject) {
  app().windows->showEditor();
  struct Case {
    Orx_Light_Button* button;
    Orx_Group* panel;
    bool saveVisible, saveAsVisible;
    bool marks;
    EditorModule module;
  } cases[] = {
      {app().windows->alignmentButton, app().windows->aligner, false, true, true,
       EditorModule::alignment},
      {app().windows->profileButton, app().windows->profiler, true, false, false,
       EditorModule::profiling},
      {app().windows->toneMappingButton, app().windows->compressor, true,
       false, true, EditorModule::toneMapping},  // menu left as it was
      {app().windows->hdriCreationButton, app().windows->exposer, false, true, true,
       EditorModule::hdrCreation},
      {app().windows->saveButton, app().windows->savePanel, false, true, false,
       EditorModule::save},
  };
  for (const Case& c : cases) {
    app().windows->projectManager->activeProject().setModified(false);
    settle();
    app().windows->switchModule(c.button);
    settle();
    EXPECT_EQ(c.button->value(), 1) << c.button->label();
    EXPECT_EQ(app().windows->shownModule(), c.module) << c.button->label();
    EXPECT_EQ(app().windows->editorGroup->children(), 2) << c.button->label();
    EXPECT_EQ(app().windows->editorGroup->child(1), c.panel) << c.button->label();
    EXPECT_TRUE(c.panel->visible()) << c.button->label();
    EXPECT_EQ(app().windows->editorGroup->h(), 60 + c.panel->h()) << c.button->label();
    EXPECT_EQ(app().windows->mainWindow->h(),
              20 + app().windows->editorGroup->h() + app().windows->progress->h());
    EXPECT_EQ(app().windows->progress->y(), 20 + app().windows->editorGroup->h());
    EXPECT_EQ(mainMenu[menuSaveTrc].visible() != 0, c.saveVisible) << c.button->label();
    EXPECT_EQ(mainMenu[menuSaveAs].visible() != 0, c.saveAsVisible) << c.button->label();
    EXPECT_EQ(app().windows->projectManager->activeProject().modified(), c.marks)
        << c.button->label();
    // With no images, no switch activates a Save button.
    EXPECT_FALSE(app().windows->saveButton->active());
    EXPECT_FALSE(app().windows->saveProfileButton->active());
  }
}

TEST_F(App, TheViewsSwapTheContentAndTheProjectsMenus) {
  app().windows->showEditor();
  EXPECT_TRUE(inWindow(app().windows->editorGroup));
  EXPECT_FALSE(inWindow(app().windows->projectManager));
  EXPECT_FALSE(mainMenu[menuProjects].visible());
  EXPECT_TRUE(mainMenu[menuActiveProject].visible());
  app().windows->showProjectManager();
  EXPECT_TRUE(inWindow(app().windows->projectManager));
  EXPECT_FALSE(inWindow(app().windows->editorGroup));
  EXPECT_TRUE(mainMenu[menuProjects].visible());
  EXPECT_FALSE(mainMenu[menuActiveProject].visible());
  EXPECT_EQ(app().windows->mainWindow->children(), 3);
}

TEST_F(App, ProjectSelectionSignalsSwitchTheirMenuEntries) {
  const int entries[] = {menuProjectsDeselect, menuDeleteSelected, menuDuplicateSelected,
                         menuCreateTemplate, menuCopyTemplate};
  app().windows->projectManager->signal_selection.emit();
  for (int e : entries) EXPECT_TRUE(mainMenu[e].active()) << mainMenu[e].text;
  app().windows->projectManager->signal_no_selection.emit();
  for (int e : entries) EXPECT_FALSE(mainMenu[e].active()) << mainMenu[e].text;
}

TEST_F(App, ImageSelectionSignalsOfEveryPanelSwitchTheImagesEntries) {
  const int selectionEntries[] = {menuIncludeSelected, menuExcludeSelected, menuCloseSelected,
                                  menuImagesDeselect};
  sigc::signal<void>* panels[][2] = {
      {&app().windows->aligner->signal_selection, &app().windows->aligner->signal_no_selection},
      {&app().windows->exposer->signal_selection, &app().windows->exposer->signal_no_selection},
      {&app().windows->profiler->signal_selection, &app().windows->profiler->signal_no_selection}};
  for (auto& signals : panels) {
    signals[0]->emit();
    for (int e : selectionEntries) EXPECT_TRUE(mainMenu[e].active()) << mainMenu[e].text;
    signals[1]->emit();
    for (int e : selectionEntries) EXPECT_FALSE(mainMenu[e].active()) << mainMenu[e].text;
    EXPECT_TRUE(mainMenu[menuImagesSelectAll].active());
    mainMenu[menuImagesSelectAll].deactivate();
  }
}

TEST_F(App, ANavigatorNeverPlacedStandsBesideTheMainWindow) {
  app().preferences->set("orxgui_x", 0);  // room for both on the screen
  app().preferences->deleteEntry("navigator_x");
  app().preferences->deleteEntry("navigator_y");
  app().restoreWindowGeometry();
  EXPECT_GE(app().windows->navigator->x(),
            app().windows->mainWindow->x() + app().windows->mainWindow->w());
  EXPECT_EQ(app().windows->navigator->y(), app().windows->mainWindow->y());
}

TEST_F(App, ClosingTheNavigatorUnchecksItsEntryAndIsStored) {
  mainMenu[menuNavigator].set();
  app().windows->showMainWindow();
  ASSERT_TRUE(waitUntil([&] { return app().windows->navigator->shown() != 0; }));
  sendCloseRequest(app().windows->navigator);
  ASSERT_TRUE(waitUntil([&] { return !app().windows->navigator->visible(); }));
  EXPECT_FALSE(mainMenu[menuNavigator].value());
  app().saveWindowGeometry();
  int shown = -1;
  app().preferences->get("navigator_show", shown, -1);
  EXPECT_EQ(shown, 0);
  int tools = -1;
  app().preferences->get("tools_show", tools, -1);
  EXPECT_EQ(tools, 4);  // the toolkit's check-mark bit
}

TEST_F(App, TheToolsWindowHoldsThePickerAndTheExifInfoWindowTheMetadataText) {
  ASSERT_TRUE(waitUntil([&] {
    return app().windows->toolsWindow->shown() && app().windows->exifInfoWindow->shown();
  }));
  EXPECT_STREQ(app().windows->toolsWindow->label(), "Tools");
  EXPECT_EQ(app().windows->toolsWindow->x(), 1120);
  EXPECT_EQ(app().windows->whiteBalanceTool->pickerButton->parent(), app().windows->pickerFrame);
  EXPECT_EQ(app().windows->whiteBalanceTool->settingsGroup->parent(), app().windows->balanceFrame);
  EXPECT_EQ(app().windows->balanceFrame->y(), 44);
  // Without images there is nothing to pick from.
  EXPECT_FALSE(app().windows->whiteBalanceTool->pickerButton->active_r());
  EXPECT_FALSE(app().windows->whiteBalanceTool->redSlider->active_r());

  EXPECT_STREQ(app().windows->exifInfoWindow->label(), "Exif Info");
  auto* text = dynamic_cast<Fl_Text_Display*>(app().windows->exifInfoWindow->child(0));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->buffer(), app().windows->exifInfoBuffer());
  EXPECT_EQ(app().windows->exifInfoWindow->resizable(), app().windows->exifInfoWindow);
}

// Both start marked, since a new preferences file stores no "_show" key.
TEST_F(App, TheToolsAndExifInfoWindowsFollowTheirEntriesAndCloseBoxes) {
  const struct {
    Fl_Window* window;
    MainMenuEntry entry;
    const char* key;
  } windows[] = {{app().windows->toolsWindow, menuTools, "tools_show"},
                 {app().windows->exifInfoWindow, menuExifInfo, "info_show"}};
  for (const auto& w : windows) {
    SCOPED_TRACE(w.key);
    ASSERT_TRUE(waitUntil([&] { return w.window->shown() != 0; }));
    sendCloseRequest(w.window);
    ASSERT_TRUE(waitUntil([&] { return !w.window->visible(); }));
    EXPECT_FALSE(mainMenu[w.entry].value());
    app().saveWindowGeometry();
    int shown = -1;
    app().preferences->get(w.key, shown, -1);
    EXPECT_EQ(shown, 0);
    app().windows->menuBar->picked(&mainMenu[w.entry]);
    EXPECT_TRUE(mainMenu[w.entry].value());
    EXPECT_TRUE(waitUntil([&] { return w.window->visible() != 0; }));
    app().windows->menuBar->picked(&mainMenu[w.entry]);
    EXPECT_TRUE(waitUntil([&] { return !w.window->visible(); }));
  }
}

namespace {

// What the test of the close box saw once the editor had left the window.
struct CloseSeen {
  bool editor = true, shown = false;
  double secondsLeft = 30;  // the bound of the wait
};

void watchTheClose(void* data) {
  CloseSeen& s = *static_cast<CloseSeen*>(data);
  s.editor = application->windows->mainWindow->find(application->windows->editorGroup) <
             application->windows->mainWindow->children();
  s.shown = application->windows->mainWindow->shown() && !closeRequested;
  s.secondsLeft -= 0.01;
  if (s.editor && s.secondsLeft > 0) {
    Fl::repeat_timeout(0.01, watchTheClose, data);
    return;
  }
  while (Fl_Window* w = Fl::first_window()) w->hide();
}

}  // namespace

TEST_F(App, ACloseBoxInTheEditorViewClosesTheProjectAndKeepsTheWindow) {
  ScriptedDialogs dialogs;
  app().windows->showEditor();
  settle();
  // The main loop carries out the close request; once the editor has left the window (or
  // after a generous bound) the test notes what it sees and hides the windows, which ends
  // the loop.
  CloseSeen seen;
  Fl::add_timeout(0.0, [](void*) { sendCloseRequest(application->windows->mainWindow); });
  Fl::add_timeout(0.01, watchTheClose, &seen);
  runMainLoop();
  Fl::lock();  // the loop released it on leaving
  EXPECT_FALSE(seen.editor);  // back in the manager view
  EXPECT_TRUE(seen.shown);
  EXPECT_TRUE(dialogs.texts.empty());  // nothing was unsaved, so nothing was asked
}

// A screenshot of the window as the X server shows it: the menu bar and both toolbars
// must have drawn something besides the background.
TEST_F(App, TheMenuBarAndToolbarsAreDrawn) {
  auto nonBackgroundPixels = [](Fl_Window* window, int x, int y, int w, int h) {
    window->make_current();
    std::unique_ptr<uchar[]> pixels(fl_read_image(nullptr, x, y, w, h));
    uchar r, g, b;
    Fl::get_color(FL_BACKGROUND_COLOR, r, g, b);
    int count = 0;
    for (int i = 0; i < w * h; ++i) {
      const uchar* p = &pixels[3 * i];
      if (p[0] != r || p[1] != g || p[2] != b) ++count;
    }
    return count;
  };
  Fl_Window* window = app().windows->mainWindow;
  app().windows->showEditor();
  window->redraw();
  settle();
  // Every menu title and button label draws dark text: some hundreds of pixels each.
  EXPECT_GT(nonBackgroundPixels(window, 0, 0, 416, 20), 300);
  const int toolbarPixels = nonBackgroundPixels(window, 0, 20, 416, 60);
  EXPECT_GT(toolbarPixels, 2000);
  for (Fl_Widget* b : {static_cast<Fl_Widget*>(app().windows->openButton),
                       static_cast<Fl_Widget*>(app().windows->saveButton)})
    EXPECT_GT(nonBackgroundPixels(window, b->x(), b->y(), b->w(), b->h()), 100) << b->label();
}

// The loaders ask from a task's job thread while the GUI thread waits for events.
TEST_F(App, LoaderQueriesReadTheControlsOfTheMoment) {
  OrxPreferencesWindow& w = *app().parameters->preferencesWindow;
  w.outputColorSpaceChoice->value(3);      // ProPhoto RGB: "-o 4"
  w.interpolationChoice->value(2);         // PPG
  w.autoWhiteBalanceCheck->value(0);
  w.cameraWhiteBalanceCheck->value(1);
  w.dontClipColorsCheck->value(0);
  w.highlightRecoveryCheck->value(1);
  w.halfSizeCheck->value(1);
  w.fourColorRggbCheck->value(0);
  w.saturationCheck->value(1);
  w.saturationInput->activate();
  w.saturationInput->value(3000.7);
  w.noiseThresholdInput->deactivate();
  app().parameters->currentParameterSet()->preserveEmbeddedProfileCheck->value(0);
  app().parameters->currentParameterSet()->inputColorSpaceChoice->value(1);

  RawSettings raw;
  ResponseTablePointers tables;
  std::atomic<bool> done{false};
  std::thread job([&] {
    signal_raw_settings.emit(raw);
    signal_response_tables.emit(tables);
    done = true;
  });
  ASSERT_TRUE(waitUntil([&] { return done.load(); }));
  job.join();

  const std::vector<int> got = {raw.inputColourSpace, raw.outputColourSpace, raw.autoWhiteBalance,
                     raw.cameraWhiteBalance, raw.dontClipColours, raw.highlightRecovery,
                     raw.quality, raw.halfSize, raw.fourColours, raw.saturation,
                     raw.noiseThreshold};
  EXPECT_EQ(got, (std::vector<int>{1, 4, 0, 1, 0, 1, 2, 1, 0, 3000, -1}));
  EXPECT_EQ(tables.green, app().colourState.responseTables()[1]);
  EXPECT_NE(tables.red, nullptr);

  app().parameters->currentParameterSet()->preserveEmbeddedProfileCheck->value(1);
  signal_raw_settings.emit(raw);  // the GUI thread may ask too
  EXPECT_EQ(raw.inputColourSpace, -1);
}

TEST_F(App, LeavingTheAlignerAfterNewShiftsRefreshesTheHistogramsOnce) {
  // Two images 8 x 4, the second shifted by 3 columns: the refresh counts the 5 x 4 overlap.
  for (int shift : {0, 3}) {
    orx::Image image;
    image.data->placeFullPyramid(8, 4);
    image.data->tripodShiftX = shift;
    app().images.push_back(image);
  }
  app().windows->switchModule(app().windows->alignmentButton);
  app().windows->aligner->tripod()->setShiftsChanged(true);
  app().images[0].data->histograms[1].Fill(0.0, 1000);  // stale counts
  app().windows->switchModule(app().windows->hdriCreationButton);
  EXPECT_EQ(app().images[0].data->histograms[1].Integral(0, 4096), 20);
  app().images[0].data->histograms[1].Fill(0.0, 1000);
  app().windows->switchModule(app().windows->toneMappingButton);
  EXPECT_FALSE(app().windows->aligner->tripod()->shiftsChanged());
  EXPECT_EQ(app().images[0].data->histograms[1].Integral(0, 4096), 1020);  // not again
  app().images.clear();
}

// What a window manager is told: a fixed width, at least 100 pixels high, and no largest
// height (the toolkit can only say "the screen" for it) in both views.
TEST_F(App, TheMainWindowKeepsItsWidthAndResizesInHeight) {
  for (bool editor : {false, true}) {
    SCOPED_TRACE(editor ? "editor view" : "manager view");
    if (editor) app().windows->showEditor();
    settle();
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(
        XGetWMNormalHints(fl_display, fl_xid(app().windows->mainWindow), &hints, &supplied));
    ASSERT_TRUE(hints.flags & PMinSize);
    EXPECT_EQ(hints.min_height, 100);
    EXPECT_EQ(hints.min_width, 416);
    ASSERT_TRUE(hints.flags & PMaxSize);
    EXPECT_EQ(hints.max_width, 416);
    EXPECT_GE(hints.max_height, Fl::h());
  }
}

// The toolkit sends an Escape that no widget takes to the window's close-box callback.
// In the editor view that road would close the project; in the manager view it would quit,
// so there the key is pressed in a child process that must live on to exit with 7.
TEST_F(App, EscapeInTheMainWindowLeavesTheProgramAsItIs) {
  app().windows->showEditor();
  settle();
  sendKey(app().windows->mainWindow, XK_Escape, 0);
  EXPECT_FALSE(closeRequested);
  app().windows->showProjectManager();
  settle();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        sendKey(app().windows->mainWindow, XK_Escape, 0);
        std::_Exit(application && app().windows->mainWindow->shown() ? 7 : 8);
      },
      ::testing::ExitedWithCode(7), "");
}

// Without the program that opens web pages the user is told, naming it, instead of nothing
// happening.
TEST_F(App, FaqPageThatCannotBeStartedIsReported) {
  ScriptedDialogs dialogs;
  const orxtest::ScopedEnvironment path("PATH", "/nonexistent");
  app().openFaqPage();
  ASSERT_EQ(dialogs.texts.size(), 1u);
  EXPECT_NE(dialogs.texts[0].find("\"xdg-open\""), std::string::npos) << dialogs.texts[0];
}

namespace {

std::function<void(Fl_Window*)> boxAction;

// Offers the shown modal windows to boxAction until one holds the focus in a text field of
// the toolkit's own.
void tryBoxAction(void*) {
  Fl_Window* box = Fl::modal();
  auto* field = dynamic_cast<Fl_Input_*>(Fl::focus());
  if (!box || !box->visible() || !field || dynamic_cast<orx::WidgetMembers*>(field) ||
      !box->contains(field)) {
    Fl::repeat_timeout(0.02, tryBoxAction);
    return;
  }
  const std::function<void(Fl_Window*)> act = std::move(boxAction);
  boxAction = nullptr;
  act(box);
}

}  // namespace

// A line copied in another program with its line ends and tabs, pasted with Ctrl+V into a
// project row's name and into the box of Add Parameter Set, a box the toolkit makes: both
// take it as one line, the box because the application's start guards the toolkit's fields.
TEST_F(App, APastedLineIsTakenWithoutControlCharactersByTheProgramsAndTheToolkitsFields) {
  OrxProjectManager& manager = *app().windows->projectManager;
  writeFile(manager.projectsBrowser->tab().directory() + "/.orxprojects",
            "{\"Kelvanta Projects File\": 4, \"dawn\": {\"ParameterSet\": \"Generic JPEG\", "
            "\"Images\": []}}");
  manager.loadImagesFiles();
  manager.validateImagePaths();
  manager.loadProjectsFiles();
  settle();
  // Alerts are noted; the box of Add Parameter Set is the toolkit's.
  struct ToolkitInputBox : ScriptedDialogs {
    bool input(const std::string& label, std::string& text) override {
      orx::setDialogs(nullptr);
      const bool answered = orx::input(label, text);
      orx::setDialogs(this);
      return answered;
    }
  } dialogs;
  Fl_Window* main = app().windows->mainWindow;
  OrxPreferencesWindow& preferences = *app().parameters->preferencesWindow;
  TextSource source;
  // Ctrl+V into the field with the focus of `window`; false when nothing came.
  const auto paste = [&source](Fl_Window* window, const std::string& text) {
    auto* field = dynamic_cast<Fl_Input_*>(Fl::focus());
    const std::string before = field ? field->value() : "";
    source.offer(text, true);
    queueKey(window, XK_v, controlMask);
    return waitUntil([&] { return field && field->value() != before; }, 30);
  };
  const struct {
    const char* label;
    const char* text;
    std::function<std::string(const std::string&)> pasteInto;  // what the program took
    const char* taken;
  } fields[] = {
      {"a project row's name", "dusk\r\nnight\n",
       [&](const std::string& text) {
         OrxProject* row = rowsFromTop(*manager.projectsBrowser).front();
         click(row->nameInput);
         row->nameInput->position(0, row->nameInput->size());  // the whole name, as a drag
         EXPECT_TRUE(paste(main, text)) << "nothing was pasted";
         return row->name();
       },
       "dusk night"},
      {"the Add Parameter Set box", "dusk\tset\r\n",
       [&](const std::string& text) {
         app().parameters->showPreferences();
         EXPECT_TRUE(waitUntil([&] { return preferences.shown() != 0; }));
         boxAction = [&](Fl_Window* box) {
           EXPECT_TRUE(paste(box, text)) << "nothing was pasted";
           queueKey(box, XK_Return);
         };
         Fl::add_timeout(0.02, tryBoxAction);
         click(preferences.addButton);
         EXPECT_TRUE(waitUntil([] { return !boxAction; }, 30)) << "no box came";
         const std::string name = preferences.parameterSetChoice->text();
         preferences.hide();
         return name;
       },
       "dusk set"},
  };
  for (const auto& f : fields) {
    SCOPED_TRACE(f.label);
    EXPECT_EQ(f.pasteInto(f.text), f.taken);
  }
  EXPECT_EQ(dialogs.texts, std::vector<std::string>{});
}

// Large texts from another program, which sends them in pieces as common owners do: pasted
// with Ctrl+V and the middle button into a project row's name and into the file chooser's
// name, dropped on the project list. The program lives. A field holds the start of the text
// as one line, as far as it holds; the row keeps its name, which such a line cannot be; the
// list names the line, which is no image, and makes no project of it.
TEST_F(App, LargeTextsPastedOrDroppedFromAnotherProgramLeaveTheProgramRunning) {
  OrxProjectManager& manager = *app().windows->projectManager;
  writeFile(manager.projectsBrowser->tab().directory() + "/.orxprojects",
            "{\"Kelvanta Projects File\": 4, \"dawn\": {\"ParameterSet\": \"Generic JPEG\", "
            "\"Images\": []}}");
  manager.loadImagesFiles();
  manager.validateImagePaths();
  manager.loadProjectsFiles();
  settle();
  ScriptedDialogs dialogs;
  OrxProject* row = rowsFromTop(*manager.projectsBrowser).front();
  Fl_Input_* name = row->nameInput;
  Fl_Window* window = name->window();
  constexpr std::size_t megabyte = std::size_t(1) << 20;
  constexpr int fieldLimit = 32767;  // the most a text field keeps of a paste
  const std::string number = repeatedText("0123456789", fieldLimit);
  const std::string line = repeatedText("dusk night ", fieldLimit);

  click(name);
  name->value("");
  {
    LargeTextSource source("CLIPBOARD", "0123456789", megabyte);
    sendKey(window, 'v', controlMask);
    EXPECT_EQ(source.wait(), 0) << "the owner did not finish";
  }
  EXPECT_TRUE(waitUntil([&] { return name->size() > 0; }, 30)) << "nothing came by Ctrl+V";
  EXPECT_TRUE(name->value() == number) << name->size() << " bytes came by Ctrl+V";
  EXPECT_EQ(row->name(), "dawn");

  name->value("");
  {
    LargeTextSource source("PRIMARY", "dusk\tnight\r\n", 16 * megabyte);
    for (const bool press : {true, false})
      sendButton(window, name->x() + 20, name->y() + name->h() / 2, 2, press);
    EXPECT_EQ(source.wait(), 0) << "the owner did not finish";
  }
  EXPECT_TRUE(waitUntil([&] { return name->size() > 0; }, 30))
      << "nothing came by the middle button";
  settle();
  EXPECT_TRUE(name->value() == line) << name->size() << " bytes came by the middle button";
  EXPECT_EQ(row->name(), "dawn");
  name->value("dawn");

  // Below the row, where the hand dragging the text comes.
  OrxProjectBrowser& list = *manager.projectsBrowser;
  const int x = list.x() + 20, y = row->y() + row->h() + 20;
  sendMotion(list.window(), x, y, 0);
  settle();
  EXPECT_EQ(LargeTextSource(list.window(), x, y, "file:///photos/dusk/", megabyte).wait(), 0)
      << "the drop was not finished";
  settle();
  EXPECT_EQ(rowsFromTop(list).size(), 1u);
  ASSERT_EQ(dialogs.texts.size(), 1u);
  const std::string leftOut =
      "These dropped items are no image files and were left out:\nfile:///photos/dusk/";
  EXPECT_EQ(dialogs.texts.front().rfind(leftOut, 0), 0u) << dialogs.texts.front();
  dialogs.texts.clear();

  std::string chosen;
  whenChooserIsUp([&](Fl_Window* dialog) {
    Fl_File_Input* fileName = findIn<Fl_File_Input>(dialog);
    if (!waitUntil([&] { return !dialog->damage(); })) return;
    click(dialog, fileName->x() + fileName->w() / 2, fileName->y() + fileName->h() - 5);
    fileName->value("");
    {
      LargeTextSource source("CLIPBOARD", "dusk\tnight\r\n", megabyte);
      sendKey(dialog, 'v', controlMask);
      EXPECT_EQ(source.wait(), 0) << "the owner did not finish";
    }
    waitUntil([&] { return fileName->size() > 0; }, 30);
    settle();
    chosen = fileName->value();
    queueKey(dialog, XK_Escape);
  });
  click(manager.oneButton);
  EXPECT_TRUE(waitUntil([&] { return !chosen.empty(); }, 60)) << "nothing came into the chooser";
  EXPECT_TRUE(chosen == line) << chosen.size() << " bytes came into the chooser";
  settle();
  EXPECT_EQ(dialogs.texts, std::vector<std::string>{});
}

// A name copied from an older program's text, in Latin-1, pasted with Ctrl+V or dropped over
// a project row's name: bytes that are no UTF-8 text. The row keeps its name and says why when
// the edit ends, and the projects file never holds the bytes.
TEST_F(App, APastedOrDroppedNameThatIsNoUtf8TextIsRefusedAndNotStored) {
  OrxProjectManager& manager = *app().windows->projectManager;
  const std::string projectsFile = manager.projectsBrowser->tab().directory() + "/.orxprojects";
  writeFile(projectsFile, "{\"Kelvanta Projects File\": 4, \"dawn\": {\"ParameterSet\": "
                          "\"Generic JPEG\", \"Images\": []}}");
  manager.loadImagesFiles();
  manager.validateImagePaths();
  manager.loadProjectsFiles();
  settle();
  ScriptedDialogs dialogs;
  Fl_Window* main = app().windows->mainWindow;
  TextSource source;
  const std::string latin1 = "F\xeate d'\xe9t\xe9";
  for (const bool dropped : {false, true}) {
    SCOPED_TRACE(dropped ? "dropped" : "pasted");
    OrxProject* row = rowsFromTop(*manager.projectsBrowser).front();
    click(row->nameInput);
    row->nameInput->position(0, row->nameInput->size());  // the whole name, as a drag
    if (dropped) {
      queueKey(main, XK_BackSpace);  // a drop goes in at the pointer: the name is cleared first
      ASSERT_TRUE(waitUntil([&] { return row->nameInput->size() == 0; }, 30));
      Fl_Widget* input = row->nameInput;
      ASSERT_TRUE(source.drop(input->window(), input->x() + input->w() / 2,
                              input->y() + input->h() / 2, latin1))
          << "the drop was not taken";
    } else {
      source.offer(latin1, true);
      queueKey(main, XK_v, controlMask);
    }
    ASSERT_TRUE(waitUntil([&] { return row->nameInput->value() == latin1; }, 30))
        << row->nameInput->value();
    const std::size_t told = dialogs.texts.size();
    queueKey(main, XK_Return);
    EXPECT_TRUE(waitUntil([&] { return dialogs.texts.size() > told; }, 30)) << "nothing was told";
    EXPECT_EQ(dialogs.texts.size() > told ? dialogs.texts[told] : "",
              "A project name must be UTF-8 text; it must not be empty, begin with '.' or hold "
              "'/', '\\' or control characters, and it may have at most 200 bytes.");
    EXPECT_EQ(row->name(), "dawn");
    EXPECT_STREQ(row->nameInput->value(), "dawn");
    const std::string stored = readFile(projectsFile);
    EXPECT_TRUE(orx::isUtf8(stored)) << stored;
    EXPECT_NE(stored.find("\"dawn\""), std::string::npos) << stored;
  }
}
