#include "projects/OrxProjectManager.h"

#include <FL/Fl_RGB_Image.H>

#include <algorithm>
#include <ctime>

#include "projects/OrxProjectBrowser.h"
#include "projects/OrxProjectEditor.h"
#include "toolkit/Orx_Box.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Menu_Button.h"
#include "toolkit/builtinImages.h"
#include "base/i18n.h"

namespace {

Fl_RGB_Image* builtin(orx::BuiltinImageKind kind) {
  const orx::BuiltinImage& b = orx::builtinImage(kind);
  return new Fl_RGB_Image(b.pixels, b.width, b.height, b.depth);
}

}  // namespace

OrxProjectManager::OrxProjectManager(int X, int Y, int W, int H, const char* L)
    : Orx_Group(X, Y, W, H, L) {
  using Kind = orx::BuiltinImageKind;
  // The toolbar: settings, One, Many, Prepare, Render (one shared image), Delete.
  const struct {
    Kind kind;
    int w;
  } tools[] = {{Kind::ProjectSettings, 36}, {Kind::OneProject, 41}, {Kind::ManyProjects, 50},
               {Kind::Batch, 41},           {Kind::Batch, 41},      {Kind::DeleteProjects, 41}};
  int x = X + 5;
  for (const auto& t : tools) {
    Orx_Button* o = new Orx_Button(x, Y + 5, t.w, 30);
    o->image(builtin(t.kind));
    x += t.w + 5;
  }
  { Orx_Box* o = new Orx_Box(X, Y + 40, W, H - 60, _("No projects"));
    o->labelsize(12);
  } // Orx_Box* o
  { projectsBrowser = new OrxProjectBrowser(X, Y + 105, 400, 480);
    projectsBrowser->hide();
  } // OrxProjectBrowser* projectsBrowser
  { templatesBrowser = new OrxProjectBrowser(X, Y + 105, 400, 480);
    templatesBrowser->hide();
  } // OrxProjectBrowser* templatesBrowser
  { contextMenu = new Orx_Menu_Button(X, Y + 85, 400, 480);
    contextMenu->type(Fl_Menu_Button::POPUP3);
  } // Orx_Menu_Button* contextMenu
  current_ = projectsBrowser;
}

OrxProjectManager::~OrxProjectManager() {
  saveSettings();
  saveAll();
}

void OrxProjectManager::setDirectories(const std::string& projects, const std::string& templates) {
  projectsBrowser->setDirectory(projects);
  templatesBrowser->setDirectory(templates);
}

void OrxProjectManager::showTab(int tab) { current_ = tab == 1 ? templatesBrowser : projectsBrowser; }
int OrxProjectManager::currentTab() const { return current_ == templatesBrowser ? 1 : 0; }
orx::json::Object& OrxProjectManager::imagesTable() { return current_->imagesTable; }
orx::json::Object& OrxProjectManager::projectsTable() { return current_->projectsTable; }

void OrxProjectManager::setActiveProject(const std::string& name) {
  activeProjectName_ = name;
  unopened_.clear();
}

void OrxProjectManager::storeProject(const std::string& name, const orx::ProjectRowValues& row) {
  if (!editor_) return;
  auto pair = findProject(*current_, name);
  if (pair == current_->projectsTable.end()) {
    current_->projectsTable.push_back({name, orx::json::Object()});
    pair = current_->projectsTable.end() - 1;
  }
  static const std::vector<orx::UnopenedImage> none;
  orx::storeProjectObject(*editor_, row, name == activeProjectName_ ? unopened_ : none,
                          pair->value.getObj());
  modified_ = false;
  saveAll();
}

bool OrxProjectManager::storeActiveProject() {
  if (activeProjectName_.empty()) return false;
  const auto pair = findProject(*current_, activeProjectName_);
  orx::ProjectRowValues row;
  if (pair != current_->projectsTable.end()) {
    const orx::json::Value& stored = pair->value;
    row = orx::readProjectRow(stored.getObj());
  }
  const int64_t now = int64_t(std::time(nullptr));
  if (row.created == 0) row.created = now;
  row.modified = now;
  storeProject(activeProjectName_, row);
  return true;
}

int OrxProjectManager::loadProject() {
  if (!editor_) return 0;
  const auto pair = findProject(*current_, activeProjectName_);
  if (pair == current_->projectsTable.end()) return 0;
  std::vector<std::string> paths;
  for (const orx::json::Value& path : projectImages(*current_, activeProjectName_))
    paths.push_back(path.getStr());
  const orx::json::Object project = pair->value.getObj();
  unopened_.clear();
  if (!paths.empty()) {
    std::string setName;
    orx::readString(project, "ParameterSet", setName);
    const int previousSet = editor_->currentParameterSetIndex();
    editor_->selectParameterSet(editor_->parameterSetIndex(setName), paths.front());
    std::vector<orx::Image> loaded;
    loadEditorImages(paths, loaded);
    std::vector<orx::Image>& images = editor_->editorImages();
    for (const orx::Image& image : loaded)
      if (std::find(paths.begin(), paths.end(), image.fileName()) != paths.end())
        images.push_back(image);
    orx::checkImageDimensions(images);
    if (images.empty()) {
      editor_->restoreParameterSet(previousSet);
      return 0;
    }
    unopened_ = orx::unopenedImages(*editor_, paths, project);
    editor_->imagesOpened(paths);
  }
  orx::loadPanoramaFlags(editor_->panorama(), project);
  orx::loadModuleSections(*editor_, project);
  editor_->setTitle(orx::projectTitle(activeProjectName_));
  return 1;
}

void OrxProjectManager::loadSettings(Fl_Preferences&) {}
void OrxProjectManager::saveSettings() {}

void OrxProjectManager::createOneProject() {}
void OrxProjectManager::createManyProjects() {}
void OrxProjectManager::prepareMarked() {}
void OrxProjectManager::renderMarked() {}
void OrxProjectManager::selectAll() {}
void OrxProjectManager::deselectAll() { signal_no_selection.emit(); }
void OrxProjectManager::deleteSelected() {}
void OrxProjectManager::duplicateSelected() {}
void OrxProjectManager::createTemplateFromSelected() {}
void OrxProjectManager::copyTemplateSettings(const Fl_Menu_Item*) {}
void OrxProjectManager::fillTemplateMenu() {}
