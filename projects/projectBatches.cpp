// The Prepare and Render batches: marked rows opened one after the other as Edit opens them,
// without showing the editor; Prepare develops raw images and aligns, Render writes the
// project's picture with the editor's Save job beside the tab's cache files.
#include "projects/OrxProjectManager.h"

#include <FL/Fl.H>
#include <sys/stat.h>

#include <string>
#include <utility>

#include "base/formatMessage.h"
#include "base/i18n.h"
#include "image/loaders/imageHandlers.h"
#include "image/model/OrxSharedImage.h"
#include "projects/OrxProject.h"
#include "projects/OrxProjectBrowser.h"
#include "projects/OrxProjectEditor.h"
#include "projects/cacheFiles.h"
#include "projects/projectNames.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Progress.h"
#include "toolkit/backgroundTask.h"

namespace {

// A step that starts while a task runs would have its own task dropped unrun.
void waitForTask() {
  while (taskState.load() != taskIdle) Fl::wait(0.05);
}

// One file under two names (a link, "a/../a", another spelling of the folder) counts too.
bool samePlace(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat first, second;
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

void OrxProjectManager::prepareMarked() {
  if (batchRunning_ ||
      orx::choice(_("Please confirm this operation. Depending on the number of projects "
                    "Prepare can take a long time."),
                  _("Cancel"), _("Confirm"), nullptr) != 1)
    return;
  runBatch(&OrxProjectManager::prepareStep, &OrxProject::prepareInclude, rows(*current_));
}

void OrxProjectManager::renderMarked() {
  if (batchRunning_ ||
      orx::choice(_("Please confirm this operation. Depending on the number of projects "
                    "Render can take a long time."),
                  _("Cancel"), _("Confirm"), nullptr) != 1)
    return;
  runBatch(&OrxProjectManager::renderStep, &OrxProject::renderInclude, rows(*current_));
}

void OrxProjectManager::prepareProject(OrxProject* row) {
  if (!batchRunning_ && row) runBatch(&OrxProjectManager::prepareStep, nullptr, {row});
}

void OrxProjectManager::renderProject(OrxProject* row) {
  if (!batchRunning_ && row) runBatch(&OrxProjectManager::renderStep, nullptr, {row});
}

// The panel is inactive for the whole batch: a Delete or Edit clicked while a step waits
// for its task would otherwise run inside the batch, on the rows it walks.
void OrxProjectManager::runBatch(bool (OrxProjectManager::*step)(OrxProject*),
                                 bool (OrxProject::*marked)() const,
                                 const std::vector<OrxProject*>& list) {
  if (!editor_) return;
  batchRunning_ = true;
  endRequested_ = false;
  lostProjects_.clear();
  filesWritten_ = 0;
  deactivate();
  for (OrxProject* row : list) {
    if (endRequested_) break;
    if (!marked || (row->*marked)()) (this->*step)(row);
  }
  kept_.clear();
  keptSet_ = -1;
  activate();
  batchRunning_ = false;
  saveAll();
  // The pictures land beside the tab's files, where nobody would look for them unasked.
  if (step == &OrxProjectManager::renderStep)
    orx::Progress::instance()->announce(orx::formatMessage(
        ngettext("%s file written into \"%s\".", "%s files written into \"%s\".",
                 static_cast<unsigned long>(filesWritten_)),
        std::to_string(filesWritten_), tabDirectory()));
  if (!lostProjects_.empty()) {
    std::string names;
    for (const std::string& name : lostProjects_) names += "\n" + name;
    orx::alert(_("These projects lost images when they were opened, so they were neither "
                 "prepared, rendered nor stored; they stay marked:") + names);
  }
  const bool ended = std::exchange(endRequested_, false);
  signal_batch_ended.emit(ended);
}

bool OrxProjectManager::prepareStep(OrxProject* row) {
  const auto pair = findProject(*current_, row->name());
  if (pair == current_->projectsTable.end()) return false;
  const std::vector<std::string> paths = orx::imagePaths(projectImages(*current_, row->name()));
  waitForTask();
  if (developRawCheck->value() && !paths.empty()) {
    std::string setName;
    orx::readString(pair->value.getObj(), "ParameterSet", setName);
    // The raw settings of the project's set develop its images, whatever set is current.
    const int previous = editor_->currentParameterSetIndex();
    editor_->selectParameterSet(editor_->parameterSetIndex(setName), paths.front());
    const bool developed = editor_->inputFormat() != "DCRAW" || developRawImages(paths);
    editor_->restoreParameterSet(previous);
    if (!developed) return false;
  }
  if (alignCheck->value()) {
    if (!openForBatch(row)) return false;
    editor_->alignTripod();
    waitForTask();
    storeProject(row->name(), row->rowValues());
    closeForBatch();
  }
  row->setPrepareInclude(false);
  return true;
}

bool OrxProjectManager::developRawImages(const std::vector<std::string>& paths) {
  OrxSharedImage::clearHandlers();
  OrxSharedImage::addHandler(orx::rawImageHandler);
  for (const std::string& path : paths) {
    std::vector<orx::Image> opened(1);
    if (!openImageList({path}, opened)) return false;
    const std::string name = orx::cacheFileName(path, ".prepared");
    const std::string file = tabDirectory() + "/" + name;
    waitForTask();
    orx::Progress::instance()->label = std::string(_("Saving")) + " " + name;
    bool written = false;
    std::string error;
    orx::runInBackground([&] { written = savePreparedImage(opened[0], file, error); });
    if (!written) {
      orx::alert(error.empty()
                     ? orx::formatMessage(_("\"%s\" was not written: another task was running."),
                                          file)
                     : error);
      return false;
    }
    setDevelopedFile(path, name);
  }
  return true;
}

bool OrxProjectManager::renderStep(OrxProject* row) {
  if (!openForBatch(row)) return false;
  waitForTask();
  editor_->rebuildViews();
  waitForTask();
  setModified(false);
  const bool empty = editor_->editorImages().empty();
  const std::string output = renderPath(row->name(), editor_->outputExtension());
  bool written = false;
  if (!empty) {
    bool sourceImage = false;
    for (const orx::json::Pair& record : current_->imagesTable)
      sourceImage = sourceImage || samePlace(record.name, output);
    if (sourceImage) {
      orx::alert(orx::formatMessage(_("\"%s\" is an image of this tab's projects, so \"%s\" "
                                      "was not rendered over it and stays marked. Rename the "
                                      "project to render it."),
                                    output, row->name()));
    } else {
      editor_->setOutputFile(output);
      written = editor_->saveImage();
      if (written) ++filesWritten_;
    }
  }
  // Unmarked in the same store as the project: a batch killed after this file is in place
  // does not render it again.
  if (written || empty) row->setRenderInclude(false);
  storeProject(row->name(), row->rowValues());
  closeForBatch();
  return written || empty;
}

// Opens the row as the active project; a load that lost an image closes it again unstored.
bool OrxProjectManager::openForBatch(OrxProject* row) {
  waitForTask();
  setActiveProject(row->name());
  const int opened = loadProject();
  kept_.clear();
  keptSet_ = -1;
  if (opened == 0) {
    setActiveProject("");
    return false;
  }
  if (!unopened_.empty()) {
    lostProjects_.push_back(row->name());
    closeForBatch();
    return false;
  }
  return true;
}

void OrxProjectManager::closeForBatch() {
  waitForTask();
  kept_ = editor_->editorImages();
  keptSet_ = editor_->currentParameterSetIndex();
  editor_->closeProject();
  setActiveProject("");
  setModified(false);
}

std::string OrxProjectManager::renderPath(const std::string& name, const std::string& extension) {
  return tabDirectory() + "/" + orx::cleanProjectName(name) + extension;
}
