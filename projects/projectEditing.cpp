// The active project in the editor: Edit of a row, the editor's images taken into the row,
// and the developed files of raw images that Prepare writes and Edit reads.
#include "projects/OrxProjectManager.h"

#include <sigc++/functors/mem_fun.h>

#include <algorithm>
#include <cstdlib>
#include <exception>

#include "base/formatMessage.h"
#include "base/formatTables.h"
#include "base/i18n.h"
#include "base/temporaryFiles.h"
#include "image/codecs/ImageExportInfo.h"
#include "image/export/floatExport.h"
#include "image/model/ImageData.h"
#include "projects/OrxProject.h"
#include "projects/OrxProjectBrowser.h"
#include "projects/OrxProjectEditor.h"
#include "projects/OrxThumbnail.h"
#include "projects/cacheFiles.h"
#include "toolkit/backgroundTask.h"

void OrxProjectManager::setEditor(OrxProjectEditor* editor) {
  editor_ = editor;
  idleConnection_.disconnect();
  if (editor_)
    idleConnection_ = signal_idle.connect(sigc::mem_fun(*this, &OrxProjectManager::settle));
}

// An open or load is settled once its tasks have run and the views took their changes.
void OrxProjectManager::settle() {
  if (!settling_ || !editor_) return;
  settledState_ = storedState();
  settling_ = false;
}

orx::json::Object OrxProjectManager::storedState() {
  orx::json::Object state;
  orx::storeProjectObject(*editor_, orx::ProjectRowValues(), unopened_, state);
  return state;
}

void OrxProjectManager::setModified(bool modified) {
  modified_ = modified;
  if (!modified) settling_ = true;
}

bool OrxProjectManager::modified() {
  // Before the state settled only the changes reported so far count.
  if (settling_ || !editor_) return modified_;
  return storedState() != settledState_;
}

void OrxProjectManager::editProject(OrxProject* row) {
  if (batchRunning_ || !row) return;
  setActiveProject(row->name());
  if (loadProject() == 0) {
    setActiveProject("");
    return;
  }
  editor_->showEditor();
  editor_->rebuildViews();
  setModified(false);
}

OrxProject* OrxProjectManager::activeRow() {
  if (activeProjectName_.empty()) return nullptr;
  for (OrxProject* row : rows(*current_))
    if (row->name() == activeProjectName_) return row;
  return nullptr;
}

void OrxProjectManager::createProjectFromEditor(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  registerImages(*current_, paths);
  OrxProject* row = createProjectFromImages(paths);
  queueImageJobs(*current_, paths);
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

// The decoder's pixels in stored order: the orientation is the source's Exif tag, which the
// metadata file gives the developed image as it gives the source, and tripod shifts are
// stored in that order too. Writing display order would turn the image a second time.
bool OrxProjectManager::savePreparedImage(orx::Image& image, const std::string& path,
                                          std::string& error) {
  const orx::RgbHalfRows rows = image.data->baseWindow();
  if (rows.width <= 0 || rows.height <= 0) {
    error = orx::formatMessage(_("\"%s\" was not written: the image holds no pixels."), path);
    return false;
  }
  std::string reason;
  const std::string temporary = orx::newTemporaryFile(path, reason);
  if (temporary.empty()) {
    error = orx::formatMessage(_("\"%s\" could not be created: %s."), path, reason);
    return false;
  }
  orx::OrientedImageView<orx::HalfRgb> view;
  view.pixels = reinterpret_cast<orx::HalfRgb*>(rows.origin);
  view.pitch = int(rows.rowStride / 3);
  view.width = rows.width;
  view.height = rows.height;
  try {
    orx::ImageExportInfo info(temporary);
    info.setFileType(orx::outputFormats.at("OpenEXR").fileType);
    info.setPixelType(orx::outputFormats.at("OpenEXR").pixelType);
    info.setCompression("ZIP");
    orx::exportLogImage(view.range(), info);
  } catch (const std::exception& e) {
    orx::removeTemporaryFile(temporary);
    error = orx::formatMessage(_("\"%s\" could not be written:\n%s"), path, e.what());
    return false;
  }
  if (!orx::renameTemporaryFile(temporary, path, reason)) {
    error = orx::formatMessage(_("\"%s\" could not be created: %s."), path, reason);
    return false;
  }
  return true;
}
