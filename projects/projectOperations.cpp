// The operations on a tab's list: creating projects from chosen, dropped or grouped images,
// duplicating and deleting them, adding and removing images, renaming, moving thumbnails
// between rows, and the templates.
#include "projects/OrxProjectManager.h"

#include <FL/Fl.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Window.H>

#include <algorithm>
#include <cstring>

#include "base/droppedPaths.h"
#include "base/formatMessage.h"
#include "base/i18n.h"
#include "base/regularFiles.h"
#include "base/shownText.h"
#include "projects/OrxProject.h"
#include "projects/OrxProjectBrowser.h"
#include "projects/OrxProjectEditor.h"
#include "projects/OrxThumbnail.h"
#include "projects/exiftoolNotice.h"
#include "projects/imageMetadata.h"
#include "projects/projectNames.h"
#include "toolkit/Dialogs.h"

namespace {

using orx::json::Object;

// Reads the manager's shown settings each time a prepare batch starts, so a batch uses the
// develop-raw and align switches as they stand at that moment.
OrxBatchRunner::PrepareSettings prepareSettings(const OrxProjectManager& manager) {
  const orx::ManagerSettings settings = manager.shownSettings();
  return {settings.developRaw, settings.align};
}

}  // namespace

// An empty list returns nullptr and leaves the tab alone. The steps are: a unique name derived
// from the images, a row widget with thumbnails, and a new pair at the end of projectsTable filled
// from the row's values. The paths are appended to the project's image array, and the row is
// placed after every existing child. Nothing is saved and no image job is queued here; each caller
// in this file registers the images first and then queues jobs and saves.
OrxProject* OrxProjectManager::createProjectFromImages(const std::vector<std::string>& paths) {
  if (paths.empty()) return nullptr;
  orx::ProjectTab& tab = current_->tab();
  const std::string name = tab.uniqueName(orx::projectNameFromImages(paths));
  OrxProject* row = createProjectRow(name);
  current_->showThumbnails(row, paths);
  tab.projectsTable.push_back({name, Object()});
  // back() is the pair pushed on the line above, so fillNew writes into the new project's value.
  project_.fillNew(tab.projectsTable.back().value.getObj(), row->rowValues());
  orx::json::Array& images = tab.projectImages(name);
  for (const std::string& path : paths) images.push_back(path);
  current_->insertRow(row, current_->children());
  fillTemplateMenu();
  reorder();
  return row;
}

void OrxProjectManager::createOneProject() {
  std::vector<std::string> paths;
  // A cancelled or empty choice returns before the tab is touched.
  if (!project_.chooseImages(paths)) return;
  // Registration comes first: the tab knows the images before the new project lists them and
  // before their jobs are queued.
  current_->tab().registerImages(paths);
  createProjectFromImages(paths);
  images_.queueImageJobs(*current_, paths);
  saveAll();
  orx::tellMissingExiftool();
}

void OrxProjectManager::createManyProjects() {
  std::vector<std::string> paths;
  if (!project_.chooseImages(paths)) return;
  orx::ProjectTab& tab = current_->tab();
  tab.registerImages(paths);
  std::vector<orx::CapturedImage> images;
  for (const std::string& path : paths) {
    const auto record = tab.findImageRecord(path);
    // Kept when the image has no record or its record names no metadata file.
    std::string time = "0000:00:00 00:00:00";
    if (record != tab.imagesTable.end()) {
      const std::string& metadata = orx::findMember(record->value.getObj(), "metadata").getStr();
      // The metadata member is a file name relative to the tab's directory.
      if (!metadata.empty()) time = orx::readCaptureTime(tab.directory() + "/" + metadata);
    }
    images.push_back({path, time});
  }
  const std::vector<orx::CapturedImage> ordered = orx::captureOrder(images);
  const orx::ManagerSettings settings = shownSettings();
  // Depending on the shown setting, the time-ordered images are split where the gap between
  // captures exceeds timeGap or into runs of count images. Each group becomes one project, and the
  // jobs for all images are queued once afterwards.
  const auto groups = settings.byTimeGap ? orx::groupByTimeGap(ordered, settings.timeGap)
                                         : orx::groupByCount(ordered, settings.count);
  for (const std::vector<std::string>& group : groups) createProjectFromImages(group);
  images_.queueImageJobs(*current_, paths);
  saveAll();
  orx::tellMissingExiftool();
}

void OrxProjectManager::duplicateSelected() {
  OrxProjectBrowser& browser = *current_;
  orx::ProjectTab& tab = browser.tab();
  // Only selected rows that have a pair in projectsTable are copied; a selected row without one is
  // skipped.
  for (OrxProject* source : browser.rows()) {
    if (!source->selected()) continue;
    const auto sourcePair = tab.findProject(source->name());
    if (sourcePair == tab.projectsTable.end()) continue;
    // The duplicate's name is made unique from the source's name, so the copy never collides with
    // the original.
    const std::string name = tab.uniqueName(source->name());
    OrxProject* row = createProjectRow(name);
    row->setCollapsed(source->collapsed());
    row->setCreationTime(source->creationTime());
    row->setModificationTime(source->modificationTime());
    row->setPrepareInclude(source->prepareInclude());
    row->setRenderInclude(source->renderInclude());
    // The whole JSON pair is copied and only its name replaced, so the duplicate keeps every
    // stored setting of the source.
    orx::json::Pair copy = *sourcePair;
    copy.name = name;
    const std::vector<std::string> paths = orx::imagePaths(tab.projectImages(source->name()));
    // The copy goes right after its source in the table, matching the browser position
    // find(source) + 1 below.
    tab.projectsTable.insert(tab.findProject(source->name()) + 1, std::move(copy));
    // The duplicate uses the same image files, so they are registered again for it.
    tab.registerImages(paths);
    browser.showThumbnails(row, paths);
    browser.insertRow(row, browser.find(source) + 1);
  }
  // The template submenu shows the Templates tab's rows, duplicates included.
  fillTemplateMenu();
  reorder();
  saveAll();
}

void OrxProjectManager::deleteSelected() {
  if (batches_.running()) return;  // the batch walks these rows
  if (orx::choice(_("Please confirm this operation. Delete cannot be undone."),
                  {{orx::Answer::cancel, _("Cancel")}, {orx::Answer::confirm, _("Confirm")}}) !=
      orx::Answer::confirm)
    return;
  OrxProjectBrowser& browser = *current_;
  orx::ProjectTab& tab = browser.tab();
  // A selected row is deleted even when the tab has no pair for it; only its image bookkeeping and
  // table entry depend on the pair.
  for (OrxProject* row : browser.rows()) {
    if (!row->selected()) continue;
    const auto pair = tab.findProject(row->name());
    if (pair != tab.projectsTable.end()) {
      // Every image of the project, also one that shows no thumbnail, gives its use back.
      row->selectAllThumbnails();
      browser.takeImagesOut(row, orx::imagePaths(tab.projectImages(row->name())));
      tab.projectsTable.erase(tab.findProject(row->name()));
    }
    // Cleared before delete so a later drop never reaches a freed row through these pointers.
    if (dragSource_ == row) dragSource_ = nullptr;
    if (dropTarget_ == row) dropTarget_ = nullptr;
    delete row;
  }
  // Updated after the loop, once every deleted row is gone.
  updateSelection();
  fillTemplateMenu();
  reorder();
  saveAll();
}

void OrxProjectManager::addImagesToProject(OrxProjectBrowser& browser, OrxProject* row,
                                           const std::vector<std::string>& paths) {
  std::vector<std::string> fresh;
  // Skips paths the row already shows and repeats within the list, e.g. paths {a, b, a} on a row
  // showing b leave fresh = {a}.
  for (const std::string& path : paths)
    if (!row->findThumbnail(path) && std::find(fresh.begin(), fresh.end(), path) == fresh.end())
      fresh.push_back(path);
  // When nothing is new, nothing is registered, queued or saved.
  if (fresh.empty()) return;
  browser.tab().registerImages(fresh);
  orx::json::Array& images = browser.tab().projectImages(row->name());
  for (const std::string& path : fresh) images.push_back(path);
  browser.showThumbnails(row, fresh);
  // New images mark the project for both Prepare and Render again.
  row->setPrepareInclude(true);
  row->setRenderInclude(true);
  images_.queueImageJobs(browser, fresh);
  saveAll();
}

void OrxProjectManager::removeImagesFromProject(OrxProjectBrowser& browser, OrxProject* row,
                                                const std::vector<std::string>& paths) {
  // A row whose name the tab has no project for is left untouched.
  if (!browser.tab().hasProject(row->name())) return;
  browser.takeImagesOut(row, paths);
  saveAll();
}

void OrxProjectManager::renameProject(OrxProject* row, const std::string& oldName,
                                      const std::string& newName) {
  // A refused name returns silently here; renameEnded later restores the field and tells the user
  // why.
  if (newName == oldName) return;
  // Refused texts wait for the end of the edit, so that "Scene2" can be typed over "Scene".
  orx::ProjectTab& tab = current_->tab();
  if (!orx::isValidProjectName(newName) || tab.hasProject(newName)) return;
  const auto pair = tab.findProject(oldName);
  // The table pair, the row and the editor's project are renamed in turn; saving waits for
  // renameEnded.
  if (pair != tab.projectsTable.end()) pair->name = newName;
  row->rename(newName);
  project_.rename(oldName, newName);
  fillTemplateMenu();
  reorder();
}

void OrxProjectManager::renameEnded(OrxProject* row) {
  const std::string text = row->nameInput->value();
  // The field shows a name's bytes that are no UTF-8 as U+FFFD: left so, it keeps the name.
  if (text != row->name() && text != orx::shownText(row->name())) {
    // The alert names a taken name when the tab holds that text, and otherwise lists the rules for
    // a valid name.
    const bool taken = current_->tab().hasProject(text);
    row->nameInput->value(orx::shownText(row->name()).c_str());
    orx::alert(taken ? _("A project with this name already exists. Please choose a different "
                         "name.")
                     : _("A project name must be UTF-8 text; it must not be empty, begin with "
                         "'.' or hold '/', '\\' or control characters, and it may have at most "
                         "200 bytes."));
  }
  // Saves on every edit end, which also stores a rename that renameProject accepted.
  saveAll();
}

void OrxProjectManager::handleDrop(OrxProject* row) {
  dropTarget_ = row;
  const char* text = Fl::event_text();
  std::vector<std::string> skipped;
  // Only event_length bytes are read; a negative length counts as 0 and missing text as an empty
  // drop. Items droppedPaths cannot use land in skipped.
  const std::vector<std::string> paths =
      orx::droppedPaths(text ? std::string(text, std::size_t(std::max(Fl::event_length(), 0))) : "",
                        &skipped);
  // A set dragSource_ means thumbnails dragged between rows of this browser. They move only onto a
  // row, and the tabs are saved only when something moved.
  if (dragSource_) {
    if (row && !paths.empty() && current_->moveThumbnails(dragSource_, row, paths)) saveAll();
  } else {
    std::vector<std::string> files;
    // From outside, only regular files are kept; anything else joins skipped so that one alert
    // lists every item left out.
    for (const std::string& path : paths) {
      std::string notAFile;
      if (orx::isRegularFile(path, notAFile)) files.push_back(path);
      else skipped.push_back(path);
    }
    if (!skipped.empty()) orx::alert(orx::droppedItemsLeftOut(skipped));
    if (!files.empty()) {
      if (window()) Fl::focus(window());
      if (row) {
        addImagesToProject(*current_, row, files);
      } else {
        // A drop on no row makes a new project, and the open editor takes the first file as its
        // input device.
        if (OrxProjectEditor* editor = project_.editor()) editor->selectInputDevice(files.front());
        current_->tab().registerImages(files);
        createProjectFromImages(files);
        images_.queueImageJobs(*current_, files);
        saveAll();
      }
      orx::tellMissingExiftool();
    }
  }
  // Both pointers are reset whatever the drop did, so the next drop starts fresh.
  dragSource_ = nullptr;
  dropTarget_ = nullptr;
}

void OrxProjectManager::createTemplateFromSelected() {
  // Works only while the Projects browser is current; the selection is collected before any tab
  // switch.
  if (current_ != projectsBrowser) return;
  std::vector<OrxProject*> selected;
  for (OrxProject* row : projectsBrowser->rows())
    if (row->selected()) selected.push_back(row);
  std::vector<std::string> all;
  for (OrxProject* row : selected) {
    // createProjectFromImages builds in the current browser, so each round switches to tab 0 to
    // read the source and to tab 1 to create the template.
    showTab(0);
    orx::ProjectTab& projects = projectsBrowser->tab();
    const auto pair = projects.findProject(row->name());
    if (pair == projects.projectsTable.end()) continue;
    const Object project = pair->value.getObj();
    const std::vector<std::string> paths = orx::imagePaths(projects.projectImages(row->name()));
    if (paths.empty()) {
      // A project without images gives an alert and is skipped; the others still become templates.
      orx::alert(orx::formatMessage(_("\"%s\" has no images, so no template was made of it."),
                                    row->name()));
      continue;
    }
    showTab(1);
    templatesBrowser->tab().registerImages(paths);
    OrxProject* made = createProjectFromImages(paths);
    // The new template gets the source project's settings on top of the values
    // createProjectFromImages filled in.
    orx::copyProjectSettings(project, templatesBrowser->tab().findProject(made->name())->value.getObj());
    all.insert(all.end(), paths.begin(), paths.end());
  }
  // Jobs for every template's images are queued once against the Templates browser, then the
  // Projects tab is shown again.
  images_.queueImageJobs(*templatesBrowser, all);
  showTab(0);
  saveAll();
}

void OrxProjectManager::copyTemplateSettings(const Fl_Menu_Item* picked) {
  // Only the ten items after copyTemplateEntry_ map to templates: the third item after it picks
  // templateNames_[2]. Without the entry, or for any other item, nothing happens.
  if (!copyTemplateEntry_ || picked <= copyTemplateEntry_ || picked > copyTemplateEntry_ + 10)
    return;
  copyTemplateSettings(templateNames_[std::size_t(picked - copyTemplateEntry_ - 1)]);
}

void OrxProjectManager::copyTemplateSettings(const std::string& name) {
  orx::ProjectTab& templates = templatesBrowser->tab();
  const auto pair = templates.findProject(name);
  if (pair == templates.projectsTable.end()) return;
  const Object source = pair->value.getObj();
  // Copies onto the Projects tab's selected rows whatever tab was shown; selected rows without a
  // pair are skipped.
  showTab(0);
  orx::ProjectTab& projects = projectsBrowser->tab();
  for (OrxProject* row : projectsBrowser->rows()) {
    if (!row->selected()) continue;
    const auto target = projects.findProject(row->name());
    if (target != projects.projectsTable.end()) orx::copyProjectSettings(source, target->value.getObj());
  }
  saveAll();
}

void OrxProjectManager::prepareMarked() {
  // Refused while a batch runs or unless the user confirms. The batch gets every row of the
  // current browser and true, where prepareProject passes one row and false.
  if (batches_.running() ||
      orx::choice(_("Please confirm this operation. Depending on the number of projects "
                    "Prepare can take a long time."),
                  {{orx::Answer::cancel, _("Cancel")}, {orx::Answer::confirm, _("Confirm")}}) !=
          orx::Answer::confirm)
    return;
  batches_.prepare(current_->tab(), current_->rows(), true, prepareSettings(*this));
}

void OrxProjectManager::renderMarked() {
  if (batches_.running() ||
      orx::choice(_("Please confirm this operation. Depending on the number of projects "
                    "Render can take a long time."),
                  {{orx::Answer::cancel, _("Cancel")}, {orx::Answer::confirm, _("Confirm")}}) !=
          orx::Answer::confirm)
    return;
  batches_.render(current_->tab(), current_->rows(), true);
}

void OrxProjectManager::prepareProject(OrxProject* row) {
  // A null row starts no batch; unlike the marked variants there is no confirmation here.
  if (row) batches_.prepare(current_->tab(), {row}, false, prepareSettings(*this));
}

void OrxProjectManager::renderProject(OrxProject* row) {
  if (row) batches_.render(current_->tab(), {row}, false);
}
