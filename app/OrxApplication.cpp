#include "app/OrxApplication.h"

#include <FL/Fl.H>
#include <FL/Fl_Preferences.H>
#include <sigc++/functors/mem_fun.h>

#include <cstdlib>
#include <ctime>

#include "app/ApplicationProjectEditor.h"
#include "app/OrxMainWindow.h"
#include "app/OrxOpenRoad.h"
#include "app/OrxParameterSets.h"
#include "app/OrxProfilingRun.h"
#include "app/OrxPreferencesWindow.h"
#include "app/OrxSaveRoad.h"
#include "app/mainLoop.h"
#include "app/manual.h"
#include "app/preferencesFile.h"
#include "app/savePanelUI.h"
#include "app/windowGeometry.h"
#include "base/ExiftoolRedirector.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "image/loaders/ResponseTablePointers.h"
#include "image/raw/RawSettings.h"
#include "modules/ORXAlignerUI.h"
#include "modules/ORXExposerUI.h"
#include "modules/HandheldAlignmentUI.h"
#include "modules/TripodAlignmentUI.h"
#include "modules/averageBlendingUI.h"
#include "modules/creativeBlendingUI.h"
#include "modules/separationBlendingUI.h"
#include "projects/OrxProject.h"
#include "projects/OrxProjectBrowser.h"
#include "projects/OrxProjectManager.h"
#include "tonemap/ORXCompressorUI.h"
#include "toolkit/Dialogs.h"
#include "toolkit/FileChooser.h"
#include "toolkit/JoinedMinimizeWindow.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Light_Button.h"
#include "toolkit/Orx_Output.h"
#include "toolkit/OrxWidgetBrowser.h"
#include "toolkit/backgroundTask.h"
#include "toolkit/largeSelections.h"
#include "toolkit/toolkitTextFields.h"
#include "views/navigatorUI.h"

OrxApplication* application = nullptr;

OrxApplication::OrxApplication() {
  application = this;
  windowTitle = productName + " " + editionWord;
  orx::setDialogTitle(windowTitle);
  // In the language of the windows built below: the toolkit reads its dialogs' words as it
  // builds each one.
  orx::translateToolkitLabels();
  // The chooser's name field, the input box's and the spinners' take text as the program's.
  orx::guardToolkitTextFields();
  // A large paste or drop arrives in pieces, which the toolkit cannot take.
  orx::receiveLargeSelections();
  windows = std::make_unique<OrxMainWindow>(*this);
  parameters = std::make_unique<OrxParameterSets>(*this);
  openRoad = std::make_unique<OrxOpenRoad>(*this);
  saveRoad = std::make_unique<OrxSaveRoad>(*this);
  profiling = std::make_unique<OrxProfilingRun>(*this);
  projectEditor = std::make_unique<ApplicationProjectEditor>(*this);
  windows->projectManager->setEditor(projectEditor.get());
  windows->setTitle(windowTitle);
  connectSignals();
  loadPreferences();
  restoreWindowGeometry();
  windows->showModule(EditorModule::hdrCreation);
  windows->showProjectManager();
  windows->activeProject().setModified(false);
}

// The windows go before the parameter sets: the save panel may hold a set's output block.
OrxApplication::~OrxApplication() {
  profiling.reset();
  windows->projectManager->setEditor(nullptr);
  projectEditor.reset();
  saveRoad.reset();
  openRoad.reset();
  windows.reset();
  parameters.reset();
  preferences.reset();  // writes the file when something changed
  if (application == this) application = nullptr;
}

// The stock sets are merged after the folders are repaired, so that the user's sets are
// read against the TRC files of the stored folder.
void OrxApplication::loadPreferences() {
  parameters->fillColourSpaceChoices();
  orx::PreferencesOrigin origin;
  preferences = orx::openPreferencesFile(orx::dataDirectory() + "/default.prefs", origin);
  orx::repairPreferenceFolders(*preferences);
  if (origin == orx::PreferencesOrigin::OlderVersion) {
    parameters->initParameterSets();
    preferences->save();  // a failure is told; the start goes on with the sets in memory
  }
  parameters->reloadParameterGroup();
  // Defaults that could not be read leave the group empty; a write of the file during the
  // run, before the quit stores the sets, must still hold what every file holds.
  if (origin == orx::PreferencesOrigin::Defaults) parameters->savePreferences();
  windows->savePanel->loadSettings(*preferences);
  windows->projectManager->loadSettings(*preferences);
  windows->projectManager->saveSettings();
  parameters->applyParameterSet();
}

void OrxApplication::hideAllWindows() {
  windows->hideAllWindows();
  parameters->preferencesWindow->hide();
}

void OrxApplication::restoreWindowGeometry() {
  orx::restoreShellGeometry(*preferences, *windows, parameters->preferencesWindow);
}

void OrxApplication::saveWindowGeometry() {
  orx::saveShellGeometry(*preferences, *windows, parameters->preferencesWindow);
}

void OrxApplication::connectSignals() {
  ORXAlignerUI& aligner = *windows->aligner;
  ORXExposerUI& exposer = *windows->exposer;
  OrxWidgetBrowser* const dropTargets[] = {
      aligner.tripod()->layerList(), aligner.handheld()->layerList(),
      exposer.average()->layerList(), exposer.separation()->layerList(),
      exposer.creative()->layerList()};
  for (OrxWidgetBrowser* list : dropTargets)
    list->signal_drop.connect(sigc::mem_fun(*openRoad, &OrxOpenRoad::openDroppedImages));
  signal_raw_settings.connect(sigc::mem_fun(*parameters, &OrxParameterSets::queryRawSettings));
  signal_response_tables.connect(
      sigc::mem_fun(*parameters, &OrxParameterSets::queryResponseTables));
  // A close during a batch waited for the batch's current project; now it closes.
  windows->projectManager->batches().signal_batch_ended.connect([this](bool endedByClose) {
    if (endedByClose && !windows->editorGroup->visible()) quit();
  });
  windows->projectManager->signal_manual.connect(
      [this](const char* chapter, const char* anchor) { openManual(chapter, anchor); });
}

// Changes can be saved into the active project or into a new one made of the editor's
// images; with neither there is nothing to ask about.
bool OrxApplication::closeActiveProject() {
  OrxProjectManager& manager = *windows->projectManager;
  OrxActiveProject& project = manager.activeProject();
  if (project.modified() && (!project.name().empty() || !images.empty())) {
    const orx::Answer answer = orx::choice(
        _("The current project has unsaved changes.\nWhat shall happen to the changes?"),
        {{orx::Answer::cancel, _("Cancel")},
         {orx::Answer::save, _("Save")},
         {orx::Answer::discard, _("Discard")}});
    if (answer == orx::Answer::cancel) return false;
    if (answer == orx::Answer::save) saveActiveProject();
  }
  closeProject();
  return true;
}

void OrxApplication::saveActiveProject() {
  OrxProjectManager& manager = *windows->projectManager;
  if (manager.activeProject().name().empty()) {
    std::vector<std::string> paths;
    for (const orx::Image& image : images) paths.push_back(image.fileName());
    manager.createProjectFromEditor(paths);
    return;
  }
  OrxProject* row = manager.activeRow();
  if (row) {
    row->setRenderInclude(true);
    syncProjectImages(row);
    // The tables are written with every row's own values: the row carries the new date.
    row->setModificationTime(int64_t(std::time(nullptr)));
  }
  manager.activeProject().storeOpen(manager.currentBrowser().tab());
}

void OrxApplication::syncProjectImages(OrxProject* row) {
  std::vector<std::string> paths;
  for (const orx::Image& image : images) paths.push_back(image.fileName());
  windows->projectManager->syncProjectImages(row, paths);
}

void OrxApplication::closeProject() {
  OrxMainWindow& w = *windows;
  if (w.shownModule() == EditorModule::alignment) {
    w.aligner->selectAll();
  } else {
    w.exposer->separation()->separationMaskButton->value(0);
    w.exposer->selectAll();
  }
  openRoad->closeSelectedImages();
  w.setTitle(windowTitle);
  w.resetModules();
  w.showProjectManager();
  w.activeProject().setName("");
  w.activeProject().setModified(false);
  w.navigator->showNavigator();
}

void OrxApplication::openFaqPage() {
  const std::string language = _("META_language");
  std::string address = std::string(orx::productSite) + "faq/en/";
  if (language == "german") address = std::string(orx::productSite) + "faq/de/";
  else if (language == "italian") address = std::string(orx::productSite) + "faq/it/";
  std::string why;
  if (!orx::showInBrowser(address, _("The FAQ page cannot be shown: the program that opens web "
                                     "pages failed."),
                          why))
    orx::alert(std::string(_("The FAQ page cannot be shown: the program that opens web pages "
                             "did not start.")) + "\n" + why);
}

void OrxApplication::quit() {
  orx::stopJobWorker();
  saveWindowGeometry();
  hideAllWindows();
  parameters->savePreferences();
  delete this;
  orx::endSpareExiftool();
  std::exit(0);
}

void OrxApplication::onCloseWindow() {
  if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
  if (windows->projectManager->batches().running()) {
    windows->projectManager->batches().endAfterCurrent();
    return;
  }
  closeRequested = true;
  if (orx::requestRerun()) return;  // a running task stops early; the request is dropped
  if (!windows->editorGroup->visible()) quit();
}
