#include "projects/OrxProjectManager.h"

#include <FL/Fl_RGB_Image.H>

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
  { contextMenu = new Orx_Menu_Button(X, Y + 85, 400, 480);
    contextMenu->type(Fl_Menu_Button::POPUP3);
  } // Orx_Menu_Button* contextMenu
}

void OrxProjectManager::loadImagesFiles() {}
void OrxProjectManager::validateImagePaths() {}
int OrxProjectManager::loadProjectsFiles() { return 0; }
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
void OrxProjectManager::showTab(int) {}
