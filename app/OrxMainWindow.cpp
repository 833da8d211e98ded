/*
 * Builds and owns the shell's windows. The main window shows, below its menu bar, either the
 * project manager or the editor group, which stacks the toolbar above one module panel; beside it
 * are the Tools, Exif Info, navigator, profile, about and icon windows. Views and panels not
 * currently shown are taken out of their parent group, so the destructor deletes those by hand.
 * placeContent and relayoutEditor swap what the window holds and refit its height. switchModule
 * records the shown module and enables the Save menu items and buttons that apply. connectSignals
 * ties the selection signals to main-menu items and keeps the aligner's and exposer's include
 * marks in step.
 */
#include "app/OrxMainWindow.h"

#include <FL/Fl.H>
#include <FL/Fl_Text_Buffer.H>
#include <sigc++/adaptors/bind.h>
#include <sigc++/adaptors/hide.h>
#include <sigc++/functors/mem_fun.h>
#include <sigc++/functors/ptr_fun.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/OrxApplication.h"
#include "app/OrxOpenRoad.h"
#include "app/OrxProfilingRun.h"
#include "app/OrxSaveRoad.h"
#include "app/aboutWindowUI.h"
#include "app/savePanelUI.h"
#include "base/i18n.h"
#include "base/shownText.h"
#include "modules/HandheldAlignmentUI.h"
#include "modules/ORXAlignerUI.h"
#include "modules/ORXExposerUI.h"
#include "modules/ORXProfilerUI.h"
#include "modules/Orx_Image_Layer.h"
#include "modules/TripodAlignmentUI.h"
#include "modules/averageBlendingUI.h"
#include "modules/creativeBlendingUI.h"
#include "modules/refreshHistograms.h"
#include "modules/separationBlendingUI.h"
#include "modules/trcWindow.h"
#include "modules/xDOFBlendingUI.h"
#include "projects/OrxProjectBrowser.h"
#include "projects/OrxProjectManager.h"
#include "projects/ProjectTab.h"
#include "tonemap/ORXCompressorUI.h"
#include "toolkit/JoinedMinimizeWindow.h"
#include "toolkit/JoinedVisibilityWindow.h"
#include "toolkit/OrxWidgetBrowser.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Double_Window.h"
#include "toolkit/Orx_Group.h"
#include "toolkit/Orx_Light_Button.h"
#include "toolkit/Orx_Menu_Bar.h"
#include "toolkit/Orx_Menu_Button.h"
#include "toolkit/Orx_Output.h"
#include "toolkit/Orx_Text_Display.h"
#include "toolkit/Orx_Toggle_Button.h"
#include "toolkit/Progress.h"
#include "toolkit/backgroundTask.h"
#include "toolkit/fontForText.h"
#include "views/OrxWhiteBalanceTool.h"
#include "views/navigatorUI.h"

using orx::mainMenu;

namespace {

// The Images menus of the seven mode panels, each given the main menu's Open section in
// installSharedMenus.
std::vector<Orx_Menu_Button*> modePanelMenus(OrxMainWindow& app) {
  return {app.aligner->tripod()->imagesMenu(),   app.aligner->handheld()->imagesMenu(),
          app.exposer->average()->imagesMenu(),  app.exposer->separation()->imagesMenu(),
          app.exposer->creative()->imagesMenu(), app.exposer->xdof()->imagesMenu(),
          app.profiler->trcPanel()->imagesMenu()};
}

// Rows are paired by image path: the user may have reordered either list by dragging.
void copyIncludeStates(OrxWidgetBrowser* from, OrxWidgetBrowser* to) {
  // The last two children of each list are left out, and only the rest are treated as
  // Orx_Image_Layer rows. Each target takes the mark of the first source row with the same file
  // name; a row with no match keeps its own mark.
  for (int i = 0; i < to->children() - 2; ++i) {
    auto* target = static_cast<Orx_Image_Layer*>(to->child(i));
    for (int j = 0; j < from->children() - 2; ++j) {
      const auto* source = static_cast<const Orx_Image_Layer*>(from->child(j));
      if (source->fileName != target->fileName) continue;
      target->setIncluded(source->isIncluded());
      break;
    }
  }
}

template <class Panel>
void runImageListCommand(Panel& panel, ImageListCommand command) {
  // A command with no case here does nothing.
  switch (command) {
    case ImageListCommand::IncludeSelected: panel.includeSelected(); break;
    case ImageListCommand::IncludeAll: panel.includeAll(); break;
    case ImageListCommand::ExcludeSelected: panel.excludeSelected(); break;
    case ImageListCommand::ExcludeAll: panel.excludeAll(); break;
    case ImageListCommand::SelectAll: panel.selectAll(); break;
    case ImageListCommand::Deselect: panel.deselectAll(); break;
  }
}

void connectMenuItems(sigc::signal<void>& signal, void (*action)(Fl_Menu_Item*),
                      std::initializer_list<orx::MainMenuEntry> entries) {
  // Each entry binds its own mainMenu item, so one emission of the signal runs the action on every
  // listed item.
  for (orx::MainMenuEntry e : entries)
    signal.connect(sigc::bind(sigc::ptr_fun(action), &mainMenu[e]));
}

// The image-list selection rules, the same for the three module panels.
void connectImageSelection(sigc::signal<void>& selection, sigc::signal<void>& noSelection) {
  using namespace orx;
  // With a selection, the include, exclude, close and deselect items become active. Select All is
  // only ever activated, never deactivated, by these rules.
  connectMenuItems(
      selection, activateMenuItem,
      {menuIncludeSelected, menuExcludeSelected, menuCloseSelected, menuImagesDeselect});
  connectMenuItems(noSelection, activateMenuItem, {menuImagesSelectAll});
  connectMenuItems(
      noSelection, deactivateMenuItem,
      {menuImagesDeselect, menuIncludeSelected, menuExcludeSelected, menuCloseSelected});
}

// The metadata may name a file or a place in Chinese or Japanese, which the display's own
// monospaced font draws as boxes: it takes a font that has every character of the text.
void fontForExifText(int, int, int, int, const char*, void* data) {
  auto* display = static_cast<Fl_Text_Display*>(data);
  // Fl_Text_Buffer::text() returns a malloc'd copy, which is released with std::free.
  char* text = display->buffer()->text();
  const Fl_Font font = orx::fontForText(text, FL_COURIER);
  std::free(text);
  // The font is set and the display redrawn only when the choice changes, not on every edit.
  if (font == display->textfont()) return;
  display->textfont(font);
  display->redraw();
}

}  // namespace

OrxMainWindow::OrxMainWindow(OrxApplication& app) : app_(app) {
  // The buffers exist before any window is built, because the Exif display is attached to its
  // buffer as it is made.
  for (Fl_Text_Buffer** b : {&profileCommandBuffer_, &profileOutputBuffer_, &exifInfoBuffer_})
    *b = new Fl_Text_Buffer(0, 1024);
  { iconWindow = new Orx_Double_Window(108, 100);
    // Closing the icon window goes the same way as closing the main window.
    iconWindow->signal_close.connect(
        sigc::hide(sigc::mem_fun(app, &OrxApplication::onCloseWindow)));
    iconWindow->end();
  } // Orx_Double_Window* iconWindow
  buildMainWindow();
  progress = orx::Progress::instance();
  buildToolsWindow();
  toolbarRowToggle->value(0);
  installSharedMenus();
  // Neither view stays a child of the main window after it is built; placeContent adds one later,
  // and OrxApplication's constructor starts with the project manager.
  mainWindow->remove(editorGroup);
  mainWindow->remove(projectManager);
  // Built after the module panels, which attachModules hands to it.
  navigator = new navigatorUI(600, 420, "Navigator");
  navigator->attachModules(aligner, exposer, compressor);
  navigator->connectWhiteBalanceTool(whiteBalanceTool);
  buildExifInfoWindow();
  buildProfileWindow();
  aboutWindow = new aboutWindowUI(app.productName, app.editionWord + " " + app.versionText);
  // The menu's shortcuts work from the windows beside the main window as from the main
  // window itself; the windows that wait for an answer keep their keys.
  for (JoinedVisibilityWindow* beside : {static_cast<JoinedVisibilityWindow*>(navigator),
                                         toolsWindow, exifInfoWindow})
    beside->passShortcutsTo(menuBar);
  connectSignals();
}

void OrxMainWindow::buildMainWindow() {
  { mainWindow = new JoinedMinimizeWindow(416, 680);
    mainWindow->box(FL_FLAT_BOX);
    mainWindow->color(FL_BACKGROUND_COLOR);
    mainWindow->labeltype(FL_NO_LABEL);
    // The main window, the panels' groups and the side windows carry the application object as
    // user data.
    mainWindow->user_data(&app_);
    { menuBar = new Orx_Menu_Bar(0, 0, 416, 20);
      menuBar->box(FL_FLAT_BOX);
      menuBar->labelsize(12);
      orx::attachMainMenu(menuBar, orx::menuProductMenu);
    } // Orx_Menu_Bar* menuBar
    { projectManager = new OrxProjectManager(0, 20, 416, 585);
      projectManager->box(FL_FLAT_BOX);
      projectManager->labelsize(12);
      projectManager->align(FL_ALIGN_TOP);
      projectManager->user_data(&app_);
      projectManager->end();
    } // OrxProjectManager* projectManager
    { editorGroup = new Orx_Group(0, 20, 416, 625);
      editorGroup->labelsize(12);
      buildToolbar();
      buildModulePanels();
      editorGroup->end();
    } // Orx_Group* editorGroup
    mainWindow->signal_close.connect(
        sigc::hide(sigc::mem_fun(app_, &OrxApplication::onCloseWindow)));
    mainWindow->set_non_modal();
    mainWindow->end();
  } // JoinedMinimizeWindow* mainWindow
}

// The white-balance picker is made outside the window at the place its two parts take
// there: its button goes into the upper frame, its settings into the lower.
void OrxMainWindow::buildToolsWindow() {
  { toolsWindow = new JoinedVisibilityWindow(150, 204, _("Tools"));
    toolsWindow->box(FL_FLAT_BOX);
    toolsWindow->color(FL_BACKGROUND_COLOR);
    toolsWindow->labeltype(FL_NO_LABEL);
    toolsWindow->user_data(&app_);
    { pickerFrame = new Orx_Group(0, 0, 150, 44);
      pickerFrame->box(FL_ENGRAVED_FRAME);
      pickerFrame->end();
    } // Orx_Group* pickerFrame
    { balanceFrame = new Orx_Group(0, 44, 150, 160);
      balanceFrame->box(FL_ENGRAVED_FRAME);
      balanceFrame->end();
    } // Orx_Group* balanceFrame
    toolsWindow->signal_close.connect(sigc::hide(
        sigc::bind(sigc::mem_fun(*this, &OrxMainWindow::closeToggledWindow), orx::menuTools)));
    toolsWindow->set_non_modal();
    toolsWindow->end();
  } // JoinedVisibilityWindow* toolsWindow
  whiteBalanceTool = new OrxWhiteBalanceTool(0, 0, 150, 160);
  // add moves the picker button out of the tool's own group and into the upper frame; the settings
  // group goes into the lower one.
  pickerFrame->add(whiteBalanceTool->pickerButton);
  balanceFrame->add(whiteBalanceTool->settingsGroup);
  // Both frames start inactive.
  setWhiteBalanceFramesActive(false);
}

void OrxMainWindow::buildExifInfoWindow() {
  { exifInfoWindow = new JoinedVisibilityWindow(280, 300, _("Exif Info"));
    exifInfoWindow->box(FL_FLAT_BOX);
    exifInfoWindow->color(FL_BACKGROUND_COLOR);
    exifInfoWindow->labeltype(FL_NO_LABEL);
    exifInfoWindow->user_data(&app_);
    { exifInfoDisplay = new Orx_Text_Display(0, 0, 280, 300);
      exifInfoDisplay->color(FL_BACKGROUND_COLOR);
      exifInfoDisplay->textfont(FL_COURIER);
      exifInfoDisplay->textsize(12);
      exifInfoDisplay->buffer(exifInfoBuffer());
      // Every change to the Exif text re-picks the font; the destructor removes this callback
      // before the display goes.
      exifInfoBuffer()->add_modify_callback(fontForExifText, exifInfoDisplay);
    } // Orx_Text_Display* exifInfoDisplay
    exifInfoWindow->signal_close.connect(sigc::hide(
        sigc::bind(sigc::mem_fun(*this, &OrxMainWindow::closeToggledWindow), orx::menuExifInfo)));
    exifInfoWindow->set_non_modal();
    // The whole window is its own resizable area, so the display stretches with it.
    exifInfoWindow->resizable(exifInfoWindow);
    exifInfoWindow->end();
  } // JoinedVisibilityWindow* exifInfoWindow
}

void OrxMainWindow::setWhiteBalanceFramesActive(bool active) {
  for (Orx_Group* frame : {pickerFrame, balanceFrame}) {
    if (active) frame->activate();
    else frame->deactivate();
  }
}

void OrxMainWindow::buildModulePanels() {
  { aligner = new ORXAlignerUI(0, 80, 416, 510);
  } // ORXAlignerUI* aligner
  { exposer = new ORXExposerUI(0, 80, 416, 510);
  } // ORXExposerUI* exposer
  { compressor = new ORXCompressorUI(0, 80, 416, 450);
  } // ORXCompressorUI* compressor
  { profiler = new ORXProfilerUI(0, 80, 416, 360);
  } // ORXProfilerUI* profiler
  savePanel = new savePanelUI(0, 80, 416, 550);
}

void OrxMainWindow::installSharedMenus() {
  orx::attachMainMenu(projectManager->contextMenu, orx::menuCreateOne);
  projectManager->setTemplateMenu(&orx::mainMenu[orx::menuCreateTemplate],
                                  &orx::mainMenu[orx::menuCopyTemplate]);
  for (Orx_Menu_Button* menu : modePanelMenus(*this)) {
    orx::attachMainMenu(menu, orx::menuOpen);
    // The group holding each Images menu gets the application object as user data.
    menu->parent()->user_data(&app_);
  }
  aligner->connectSignals();
  exposer->connectSignals();
  compressor->connectSignals();
  // The compressor is reset only after its signals are connected.
  compressor->reset();
  profiler->connectSignals(orx::trcWindowInstance());
}

OrxMainWindow::~OrxMainWindow() {
  delete navigator;  // before the panels it shows
  // Only the panel shown is a child of the editor; the others belong to no group.
  for (Orx_Group* p : {static_cast<Orx_Group*>(aligner), static_cast<Orx_Group*>(exposer),
                       static_cast<Orx_Group*>(compressor), static_cast<Orx_Group*>(profiler),
                       static_cast<Orx_Group*>(savePanel)})
    if (!p->parent()) delete p;
  orx::deleteTrcWindow();
  delete aboutWindow;
  // Removed while the display still exists, because the buffer outlives it.
  exifInfoBuffer()->remove_modify_callback(fontForExifText, exifInfoDisplay);
  delete exifInfoWindow;
  delete profileWindow;
  delete toolsWindow;  // with the picker's button and settings
  delete whiteBalanceTool;
  // The view not shown is no child of the window.
  if (mainWindow->find(projectManager) == mainWindow->children()) delete projectManager;
  if (mainWindow->find(editorGroup) == mainWindow->children()) delete editorGroup;
  delete mainWindow;
  delete iconWindow;
  // Last: the text displays of the windows above detach from their buffers as they go.
  for (Fl_Text_Buffer* b : {profileCommandBuffer_, profileOutputBuffer_, exifInfoBuffer_}) delete b;
}

// The icon window is a task-bar device of another platform; the window manager here takes
// the icon from every window, so it stays hidden.
void OrxMainWindow::showMainWindow() {
  // Each of the three windows is shown or hidden according to whether its menu entry is checked.
  for (orx::MainMenuEntry e : {orx::menuTools, orx::menuExifInfo, orx::menuNavigator})
    showToggledWindow(e);
  mainWindow->show();
}

void OrxMainWindow::hideAllWindows() {
  orx::trcWindowInstance()->hide();
  progress->hide();
  navigator->hide();
  toolsWindow->hide();
  exifInfoWindow->hide();
  mainWindow->hide();
  aboutWindow->hide();
  iconWindow->hide();
}

// Puts `content` (the project manager or the editor) below the menu bar in place of the
// other one, fits the window's height to it and the progress bar below it.
void OrxMainWindow::placeContent(Fl_Widget* content) {
  Fl_Widget* other =
      content == projectManager ? static_cast<Fl_Widget*>(editorGroup) : projectManager;
  mainWindow->remove(other);
  other->hide();
  // For the manager, the height is the 20-pixel menu bar plus the manager's 585 plus the progress
  // bar.
  fitMainWindowHeight(menuBar->h() + content->h() + progress->h());
  mainWindow->add(content);
  mainWindow->resizable(content);
  // The progress bar sits right under the content, at its full width.
  progress->resize(0, content->h() + menuBar->h(), mainWindow->w(), progress->h());
  // Adding it again moves it to be the last child, after the content.
  mainWindow->add(progress);
  const bool manager = content == projectManager;
  // The Active Project menu appears only in the editor view, and the Projects menu only in the
  // manager view.
  orx::showMenuItem(&mainMenu[orx::menuActiveProject], !manager);
  orx::showMenuItem(&mainMenu[orx::menuProjects], manager);
  content->show();
}

// The height changes without moving any child. The toolkit then pins the size range of a
// window without a resizable child to its new size, so the fixed width and the free height
// are set again.
void OrxMainWindow::fitMainWindowHeight(int height) {
  mainWindow->resizable(nullptr);
  mainWindow->size(mainWindow->w(), height);
  // Equal minimum and maximum widths fix the width. A maximum height of 0 lets FLTK pick a limit
  // that fills the screen, and the minimum height is 100.
  mainWindow->size_range(mainWindow->w(), 100, mainWindow->w(), 0);
}

void OrxMainWindow::showProjectManager() { placeContent(projectManager); }
void OrxMainWindow::showEditor() { placeContent(editorGroup); }

bool OrxMainWindow::editorShown() const {
  // A child's index is always below children(); a widget that is not a child gives children().
  return mainWindow->find(editorGroup) < mainWindow->children();
}

void OrxMainWindow::setTitle(const std::string& title) {
  const std::string shown = orx::shownText(title);  // a name's bytes are no title for X
  // copy_label keeps its own copy, so the local string may go.
  mainWindow->copy_label(shown.c_str());
  iconWindow->copy_label(shown.c_str());
}

void OrxMainWindow::redrawMainWindow() { mainWindow->redraw(); }

OrxActiveProject& OrxMainWindow::activeProject() { return projectManager->activeProject(); }
orx::ProjectTab& OrxMainWindow::currentTab() { return projectManager->currentBrowser().tab(); }

void OrxMainWindow::setDisplayTransform(cmsHTRANSFORM transform, bool monotone) {
  navigator->setDisplayTransform(transform, monotone);
  aligner->setDisplayTransform(transform);
  exposer->setDisplayTransform(transform);
  profiler->setDisplayTransform(transform);
}

void OrxMainWindow::setDisplayRange(double ev) {
  navigator->setDisplayDynamicRange(ev);
  aligner->setDisplayRange(ev);
  exposer->setDisplayRange(ev);
  compressor->setDynamicRange(ev);
  profiler->setDisplayRange(ev);
}

void OrxMainWindow::setResponseRange(double minimum, double maximum) {
  // Only the aligner and the exposer take the response range.
  aligner->setMinResponse(minimum);
  aligner->setMaxResponse(maximum);
  exposer->setMinResponse(minimum);
  exposer->setMaxResponse(maximum);
}

void OrxMainWindow::resetModules() {
  aligner->reset();
  exposer->reset();
  compressor->reset();
  // The save target is cleared, and the view returns to HDR creation.
  setSaveTarget("");
  showModule(EditorModule::hdrCreation);
}

std::string OrxMainWindow::saveTarget() const { return savePanel->saveImageAsOutput->value(); }

void OrxMainWindow::setSaveTarget(const std::string& path) {
  savePanel->saveImageAsOutput->value(path.c_str());
}

Orx_Group* OrxMainWindow::panelFor(Orx_Light_Button* button) {
  if (button == alignmentButton) return aligner;
  if (button == hdriCreationButton) return exposer;
  if (button == toneMappingButton) return compressor;
  if (button == profileButton) return profiler;
  // Any other button, the Save button included, gives the save panel.
  return savePanel;
}

void OrxMainWindow::switchModule(Orx_Light_Button* button) {
  using namespace orx;
  // setonly turns the other radio buttons of its group off.
  button->setonly();
  // Any button not listed counts as HDR creation.
  if (button == profileButton) shownModule_ = EditorModule::profiling;
  else if (button == alignmentButton) shownModule_ = EditorModule::alignment;
  else if (button == toneMappingButton) shownModule_ = EditorModule::toneMapping;
  else if (button == saveButton) shownModule_ = EditorModule::save;
  else shownModule_ = EditorModule::hdrCreation;
  if (button == alignmentButton) {
    showMenuItem(&mainMenu[menuSaveTrc], false);
    showMenuItem(&mainMenu[menuSaveAs], true);
    // The Save button is only activated here, and only when the shown panel has images; it is
    // never deactivated here.
    if (aligner->imageCount() > 0) saveButton->activate();
    syncLayersToAligner();
  } else {
    // Leaving the aligner after the tripod shifts changed clears the flag once and recomputes
    // exposures and views. Histograms are refreshed in the background only while taskState is 0.
    if (aligner->tripod()->shiftsChanged()) {
      aligner->tripod()->setShiftsChanged(false);
      if (taskState == 0) refreshHistogramsInBackground(app_.images);
      exposer->recomputeExposures();
      navigator->rebuildViews();
    }
    if (button == hdriCreationButton) {
      showMenuItem(&mainMenu[menuSaveTrc], false);
      showMenuItem(&mainMenu[menuSaveAs], true);
      if (exposer->imageCount() > 0) saveButton->activate();
    } else if (button == toneMappingButton) {
      if (exposer->imageCount() > 0) saveButton->activate();
    } else if (button == profileButton) {
      showMenuItem(&mainMenu[menuSaveAs], false);
      showMenuItem(&mainMenu[menuSaveTrc], true);
      if (profiler->imageCount() > 0) saveProfileButton->activate();
    }
  }
  relayoutEditor(panelFor(button));
  mainWindow->redraw();
  // Every module switch marks the active project as modified.
  projectManager->activeProject().setModified(true);
}

// Re-stacks the editor as the toolbar above `panel`; in the editor view the window's
// height follows.
void OrxMainWindow::relayoutEditor(Orx_Group* panel) {
  // The editor group's place in the window is remembered, so that it goes back in at the same
  // index.
  const int index = mainWindow->find(editorGroup);
  const bool inWindow = index < mainWindow->children();
  if (inWindow) mainWindow->remove(editorGroup);
  Orx_Group* panels[] = {aligner, exposer, compressor, profiler, savePanel};
  // The toolbar and every panel come out, so that after the two adds the toolbar is the first
  // child and the chosen panel the second.
  editorGroup->remove(toolbar);
  for (Orx_Group* p : panels) editorGroup->remove(p);
  // With no resizable child, the size change moves the children without resizing them. The group
  // becomes the toolbar's height plus the panel's; with the aligner, that is the toolbar's height
  // plus 510.
  editorGroup->resizable(nullptr);
  editorGroup->size(editorGroup->w(), toolbar->h() + panel->h());
  editorGroup->add(toolbar);
  editorGroup->add(panel);
  editorGroup->resizable(panel);
  for (Orx_Group* p : panels) p->hide();
  panel->show();
  // Outside the window, as in the manager view, only the group is re-stacked.
  if (!inWindow) return;
  fitMainWindowHeight(editorGroup->h() + progress->h() + menuBar->h());
  // The progress bar is then re-added, so it stays the last child.
  mainWindow->insert(*editorGroup, index);
  mainWindow->resizable(editorGroup);
  progress->resize(0, editorGroup->h() + menuBar->h(), mainWindow->w(), progress->h());
  mainWindow->add(progress);
}

void OrxMainWindow::imageListCommand(ImageListCommand command) {
  switch (shownModule()) {
    case EditorModule::hdrCreation: runImageListCommand(*exposer, command); break;
    case EditorModule::alignment: runImageListCommand(*aligner, command); break;
    case EditorModule::profiling: runImageListCommand(*profiler, command); break;
    // Tone mapping and save have no image list, so the command is ignored.
    case EditorModule::toneMapping:
    case EditorModule::save: break;
  }
}

Fl_Window* OrxMainWindow::toggledWindow(orx::MainMenuEntry entry) {
  switch (entry) {
    case orx::menuTools: return toolsWindow;
    case orx::menuExifInfo: return exifInfoWindow;
    // Any entry other than Tools and Exif Info gives the navigator.
    default: return navigator;
  }
}

void OrxMainWindow::showToggledWindow(orx::MainMenuEntry entry) {
  // The metadata is filled before the window is shown, and only when its entry is checked.
  if (entry == orx::menuExifInfo && mainMenu[entry].value()) showFirstRowMetadata();
  if (mainMenu[entry].value()) toggledWindow(entry)->show();
  else toggledWindow(entry)->hide();
}

void OrxMainWindow::showFirstRowMetadata() {
  const EditorModule module = shownModule();
  // Profiling shows no metadata. Alignment uses the aligner's first row; every other module uses
  // the exposer's.
  if (module == EditorModule::profiling) return;
  const OrxModulePanel* shown = module == EditorModule::alignment
                                    ? static_cast<OrxModulePanel*>(aligner)
                                    : static_cast<OrxModulePanel*>(exposer);
  shown->showFirstRowInfo(exifInfoBuffer());
}

void OrxMainWindow::closeToggledWindow(orx::MainMenuEntry entry) {
  // Unchecking the entry keeps the menu in agreement with the window just closed.
  mainMenu[entry].clear();
  toggledWindow(entry)->hide();
}

void OrxMainWindow::syncLayersToAligner() {
  copyIncludeStates(exposer->visibleLayerList(), aligner->visibleLayerList());
}

void OrxMainWindow::syncLayersToExposer() {
  copyIncludeStates(aligner->visibleLayerList(), exposer->visibleLayerList());
  // The exposer's mode panel is refreshed after taking the aligner's marks.
  exposer->visibleMode()->refresh();
}

void OrxMainWindow::connectSignals() {
  using namespace orx;
  // Project-manager selection turns the project menu items on, and no selection turns them off.
  connectMenuItems(projectManager->signal_selection, activateMenuItem,
                   {menuProjectsDeselect, menuDeleteSelected, menuDuplicateSelected,
                    menuCreateTemplate, menuCopyTemplate});
  connectMenuItems(projectManager->signal_no_selection, deactivateMenuItem,
                   {menuProjectsDeselect, menuDeleteSelected, menuDuplicateSelected,
                    menuCreateTemplate, menuCopyTemplate});
  navigator->signal_changed.connect(
      sigc::bind(sigc::mem_fun(projectManager->activeProject(), &OrxActiveProject::setModified), true));
  navigator->signal_close.connect(sigc::hide(
      sigc::bind(sigc::mem_fun(*this, &OrxMainWindow::closeToggledWindow), menuNavigator)));
  signal_idle.connect(sigc::mem_fun(*compressor, &ORXCompressorUI::recordHistoryOnIdle));
  exposer->signal_include_changed.connect(
      sigc::mem_fun(*this, &OrxMainWindow::syncLayersToAligner));
  aligner->signal_defaults.connect(sigc::mem_fun(*this, &OrxMainWindow::syncLayersToExposer));
  aligner->signal_include_changed.connect(
      sigc::mem_fun(*this, &OrxMainWindow::syncLayersToExposer));
  // An include change in the aligner also emits the exposer's signal_changed.
  aligner->signal_include_changed.connect(exposer->signal_changed.make_slot());
  connectImageSelection(aligner->signal_selection, aligner->signal_no_selection);
  connectImageSelection(exposer->signal_selection, exposer->signal_no_selection);
  connectImageSelection(profiler->signal_selection, profiler->signal_no_selection);
}
