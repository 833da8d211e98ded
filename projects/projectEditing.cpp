// The active project in the editor: Edit of a row and the editor's images taken into the row.
#include "projects/OrxProjectManager.h"

#include <algorithm>

#include "projects/OrxProject.h"
#include "projects/OrxProjectBrowser.h"
#include "projects/OrxProjectEditor.h"
#include "projects/OrxThumbnail.h"

void OrxProjectManager::editProject(OrxProject* row) {
  if (batchRunning_ || !row) return;
  setActiveProject(row->name());
  if (!loadProject()) {
    setActiveProject("");
    return;
  }
  editor_->showEditor();
  editor_->rebuildViews();
  modified_ = false;
}

OrxProject* OrxProjectManager::activeRow() {
  if (activeProjectName_.empty()) return nullptr;
  for (OrxProject* row : current_->rows())
    if (row->name() == activeProjectName_) return row;
  return nullptr;
}

void OrxProjectManager::createProjectFromEditor(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  current_->tab().registerImages(paths);
  OrxProject* row = createProjectFromImages(paths);
  images_.queueImageJobs(*current_, paths);
  setActiveProject(row->name());
  storeActiveProject();
}

void OrxProjectManager::syncProjectImages(OrxProject* row,
                                          const std::vector<std::string>& editorPaths) {
  const auto inEditor = [&](const std::string& path) {
    return std::find(editorPaths.begin(), editorPaths.end(), path) != editorPaths.end();
  };
  for (const std::string& path : row->thumbnailPaths())
    if (!inEditor(path)) row->findThumbnail(path)->setSelected(true);
  row->removeSelectedImages();
  std::vector<std::string> fresh;
  for (const std::string& path : editorPaths)
    if (!row->findThumbnail(path)) fresh.push_back(path);
  addImagesToProject(*current_, row, fresh);
}
