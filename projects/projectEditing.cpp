// The active project in the editor: Edit of a row and the editor's images taken into the row.
#include "projects/OrxProjectManager.h"

#include <algorithm>

#include "base/formatMessage.h"
#include "base/i18n.h"
#include "projects/OrxProject.h"
#include "projects/OrxProjectBrowser.h"
#include "projects/OrxProjectEditor.h"
#include "projects/OrxThumbnail.h"
#include "projects/exiftoolNotice.h"
#include "toolkit/Dialogs.h"

void OrxProjectManager::editProject(OrxProject* row) {
  if (batches_.running() || !row) return;
  project_.setName(row->name());
  if (!project_.open(current_->tab())) {
    project_.setName("");
    return;
  }
  project_.editor()->showEditor();
  project_.editor()->rebuildViews();
  project_.setModified(false);
  if (project_.repeatedImages())
    orx::alert(orx::formatMessage(_("The project \"%s\" lists an image more than once. It was "
                                    "opened with each image once, with the settings of its "
                                    "first place; Save active stores it so."),
                                  row->name()));
  orx::tellMissingExiftool();
}

OrxProject* OrxProjectManager::activeRow() {
  if (project_.name().empty()) return nullptr;
  for (OrxProject* row : current_->rows())
    if (row->name() == project_.name()) return row;
  return nullptr;
}

void OrxProjectManager::createProjectFromEditor(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  current_->tab().registerImages(paths);
  OrxProject* row = createProjectFromImages(paths);
  images_.queueImageJobs(*current_, paths);
  project_.setName(row->name());
  project_.storeOpen(current_->tab());
}

void OrxProjectManager::syncProjectImages(OrxProject* row,
                                          const std::vector<std::string>& editorPaths) {
  const auto inEditor = [&](const std::string& path) {
    return std::find(editorPaths.begin(), editorPaths.end(), path) != editorPaths.end();
  };
  // The images the open of the active project could not open (missing, or after one that
  // was) stay in it: the store lists them with their layers, so their thumbnails and records
  // stay too.
  const bool active = row->name() == project_.name();
  for (const std::string& path : row->thumbnailPaths())
    if (!inEditor(path))
      row->findThumbnail(path)->setSelected(!(active && project_.lostImage(path)));
  row->removeSelectedImages();
  std::vector<std::string> fresh;
  for (const std::string& path : editorPaths)
    if (!row->findThumbnail(path)) fresh.push_back(path);
  addImagesToProject(*current_, row, fresh);
}
