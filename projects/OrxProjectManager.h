// Stand-in for the project manager until the projects subsystem is built.
#pragma once
#include "toolkit/Orx_Group.h"
#include <sigc++/signal.h>

class Orx_Menu_Button;
struct Fl_Menu_Item;
class Fl_Preferences;

class OrxProjectManager : public Orx_Group {
 public:
  OrxProjectManager(int X, int Y, int W, int H, const char* L = nullptr);

  sigc::signal<void> signal_selection;
  sigc::signal<void> signal_no_selection;

  Orx_Menu_Button* contextMenu;  // right mouse button, 0, 105, 400 x 480

  void loadImagesFiles();
  void validateImagePaths();
  int loadProjectsFiles();  // 1 when the templates file lacks its version key
  void loadSettings(Fl_Preferences& root);
  void saveSettings();

  void setModified(bool modified) { modified_ = modified; }
  bool modified() const { return modified_; }

  void createOneProject();
  void createManyProjects();
  void prepareMarked();
  void renderMarked();
  void selectAll();
  void deselectAll();
  void deleteSelected();
  void duplicateSelected();
  void createTemplateFromSelected();
  void copyTemplateSettings(const Fl_Menu_Item* picked);
  void fillTemplateMenu();
  void showTab(int tab);

 private:
  bool modified_ = false;
};
