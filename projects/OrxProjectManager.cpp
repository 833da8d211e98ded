#include "OrxProjectManager.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Menu_Button.H>

#include "i18n.h"

OrxProjectManager::OrxProjectManager(int X, int Y, int W, int H, const char* L)
    : Fl_Group(X, Y, W, H, L) {
  { Fl_Box* o = new Fl_Box(X, Y, W, H - 20, _("No projects"));
    o->labelsize(12);
  } // Fl_Box* o
  { contextMenu = new Fl_Menu_Button(X, Y + 85, 400, 480);
    contextMenu->type(Fl_Menu_Button::POPUP3);
  } // Fl_Menu_Button* contextMenu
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
