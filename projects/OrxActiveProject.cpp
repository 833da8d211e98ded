/*
 * Connects the editor to a tab's stored project objects. open reads a project document, loads its
 * images through the registry, remembers in unopened_ those it could not open and applies the
 * document to the editor. store and storeOpen write the editor's state back through
 * storeProjectObject and emit signal_stored. Modification is judged by comparing what a store
 * would write with settledState_, a snapshot that settle takes at the first idle moment after
 * setModified(false); setEditor must have connected that idle handler.
 */
#include "projects/OrxActiveProject.h"

#include <sigc++/functors/mem_fun.h>

#include <algorithm>
#include <ctime>

#include "base/i18n.h"
#include "projects/OrxImageRegistry.h"
#include "projects/OrxProjectEditor.h"
#include "projects/ProjectTab.h"
#include "toolkit/backgroundTask.h"

// Disconnecting keeps the idle signal from calling settle on a destroyed object.
OrxActiveProject::~OrxActiveProject() { idleConnection_.disconnect(); }

bool OrxActiveProject::chooseImages(std::vector<std::string>& paths) const {
  paths.clear();
  return editor_ && editor_->chooseImageFiles(_("Open Images"), paths) && !paths.empty();
}

void OrxActiveProject::setEditor(OrxProjectEditor* editor) {
  editor_ = editor;
  // Without an editor no handler is connected, so settling_ stays set and modified() returns only
  // the reported flag.
  idleConnection_.disconnect();
  if (editor_)
    idleConnection_ = signal_idle.connect(sigc::mem_fun(*this, &OrxActiveProject::settle));
}

// An open or load is settled once its tasks have run and the views took their changes.
void OrxActiveProject::settle() {
  if (!settling_ || !editor_) return;
  // Taken at idle, after the load's tasks and views applied their changes, so what loading itself
  // changes never counts as a modification.
  settledState_ = storedState();
  settling_ = false;
}

orx::json::Object OrxActiveProject::storedState() {
  orx::json::Object state;
  // Empty row values leave the row's dates out of the comparison.
  orx::storeProjectObject(*editor_, orx::ProjectRowValues(), unopened_, state);
  return state;
}

void OrxActiveProject::setModified(bool modified) {
  modified_ = modified;
  // True only sets the flag; false re-arms the snapshot for the next idle moment.
  if (!modified) settling_ = true;
}

bool OrxActiveProject::modified() {
  // Before the state settled only the changes reported so far count.
  if (settling_ || !editor_) return modified_;
  // After settling the flag is ignored: a change that is undone compares equal again.
  return storedState() != settledState_;
}

void OrxActiveProject::setName(const std::string& name) {
  name_ = name;
  unopened_.clear();
  repeatedImages_ = false;
}

bool OrxActiveProject::lostImage(const std::string& path) const {
  return std::any_of(unopened_.begin(), unopened_.end(),
                     [&](const orx::UnopenedImage& image) { return image.path == path; });
}

void OrxActiveProject::rename(const std::string& oldName, const std::string& newName) {
  if (name_ == oldName) name_ = newName;
}

bool OrxActiveProject::open(orx::ProjectTab& tab) {
  if (!editor_) return false;
  const auto pair = tab.findProject(name_);
  if (pair == tab.projectsTable.end()) return false;
  orx::ProjectDocument document = orx::readProjectDocument(pair->value.getObj());
  // Run before the paths are read, so each image appears in them once.
  repeatedImages_ = orx::takeEachImageOnce(document);
  const std::vector<std::string> paths = document.images.value_or(std::vector<std::string>());
  unopened_.clear();
  if (!paths.empty()) {
    const std::string setName = document.parameterSet.value_or("");
    // Kept so the set can be restored when no image opens.
    const int previousSet = editor_->currentParameterSetIndex();
    const ImageFormatHandler loader =
        editor_->selectParameterSet(editor_->parameterSetIndex(setName), paths.front());
    std::vector<orx::Image> loaded;
    images_.loadEditorImages(tab, paths, loaded, loader);
    std::vector<orx::Image>& images = editor_->editorImages();
    // Only loaded images whose file name the project lists are kept; the dimension check then
    // works on these.
    for (const orx::Image& image : loaded)
      if (std::find(paths.begin(), paths.end(), image.fileName()) != paths.end())
        images.push_back(image);
    orx::checkImageDimensions(images);
    if (images.empty()) {
      editor_->restoreParameterSet(previousSet);
      return false;
    }
    unopened_ = orx::unopenedImages(*editor_, paths, document);
    editor_->imagesOpened(paths);
  }
  // A project without images still gets its document applied and its title set.
  orx::applyProjectDocument(*editor_, document);
  editor_->setTitle(orx::projectTitle(name_));
  return true;
}

void OrxActiveProject::store(orx::ProjectTab& tab, const std::string& name,
                             const orx::ProjectRowValues& row) {
  if (!editor_) return;
  orx::json::Object& table = tab.projectsTable;
  auto pair = tab.findProject(name);
  if (pair == table.end()) {
    // push_back may invalidate iterators, so the new entry is taken again as the last one.
    table.push_back({name, orx::json::Object()});
    pair = table.end() - 1;
  }
  static const std::vector<orx::UnopenedImage> none;
  // Only the open project's own name keeps its unopened images; storing under another name keeps
  // none.
  orx::storeProjectObject(*editor_, row, name == name_ ? unopened_ : none, pair->value.getObj());
  setModified(false);
  signal_stored.emit();
}

void OrxActiveProject::storeRow(orx::ProjectTab& tab, const std::string& name,
                                const orx::ProjectRowValues& row) {
  const auto pair = tab.findProject(name);
  // A value that is not an object gets no row, since getObj needs an object.
  if (pair == tab.projectsTable.end() || pair->value.type() != orx::json::Type::Object) return;
  orx::writeProjectRow(row, pair->value.getObj());
  signal_stored.emit();
}

bool OrxActiveProject::storeOpen(orx::ProjectTab& tab) {
  if (name_.empty()) return false;
  const auto pair = tab.findProject(name_);
  orx::ProjectRowValues row;
  if (pair != tab.projectsTable.end()) row = orx::readProjectRow(pair->value.getObj());
  const int64_t now = int64_t(std::time(nullptr));
  // The creation time is set once: a row whose created is 0 gets now, later stores keep it.
  if (row.created == 0) row.created = now;
  row.modified = now;
  store(tab, name_, row);
  return true;
}

void OrxActiveProject::fillNew(orx::json::Object& project, const orx::ProjectRowValues& row) {
  static const std::vector<orx::UnopenedImage> none;
  if (editor_) orx::storeProjectObject(*editor_, row, none, project);
  // The project holds the images it was made of, whatever the editor shows.
  for (orx::json::Pair& pair : project)
    if (pair.name == "Images") pair.value = orx::json::Array();
}
