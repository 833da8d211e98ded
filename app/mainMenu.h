// The one table of menu items behind the menu bar. The project manager's context menu
// shows its first "&Projects" entries and every image list's pop-up menu its "&Images"
// entries, so an entry switched off, hidden or checked anywhere is so everywhere.
// GUI thread only.
#pragma once

class Fl_Menu_;
struct Fl_Menu_Item;

namespace orx {

// Indices into mainMenu, submenu terminators counted.
enum MainMenuEntry {
  menuProductMenu = 0,
  menuPreferences = 1,
  menuQuit = 2,
  menuProjects = 4,
  menuCreateOne = 5,
  menuCreateMany = 6,
  menuPrepareMarked = 7,
  menuRenderMarked = 8,
  menuProjectsSelectAll = 9,
  menuProjectsDeselect = 10,
  menuDeleteSelected = 11,
  menuDuplicateSelected = 12,
  menuCreateTemplate = 13,
  menuCopyTemplate = 14,
  menuFirstTemplate = 15,  // ten entries, labelled at run time
  menuActiveProject = 27,
  menuSaveActive = 28,
  menuCloseActive = 29,
  menuImages = 31,
  menuOpen = 32,
  menuIncludeSelected = 33,
  menuIncludeAll = 34,
  menuExcludeSelected = 35,
  menuExcludeAll = 36,
  menuImagesSelectAll = 37,
  menuImagesDeselect = 38,
  menuCloseSelected = 39,
  menuSaveTrc = 40,
  menuOrientation = 41,
  menuRotateCw = 42,
  menuRotateCcw = 43,
  menuRotate180 = 44,
  menuFlipHorizontal = 45,
  menuFlipVertical = 46,
  menuSaveAs = 48,
  menuWindows = 50,
  menuTools = 51,
  menuNavigator = 52,
  menuExifInfo = 53,
  menuHelp = 55,
  menuOverview = 56,
  menuGettingStarted = 57,
  menuManual = 58,
  menuFaq = 59,
  menuAbout = 60,
};

extern Fl_Menu_Item mainMenu[];

// Gives `menu` the table from `first` on, translating every label (and keeping room before
// each shortcut) the first time any menu gets the table.
void attachMainMenu(Fl_Menu_* menu, MainMenuEntry first);

void activateMenuItem(Fl_Menu_Item* item);
void deactivateMenuItem(Fl_Menu_Item* item);
void showMenuItem(Fl_Menu_Item* item, bool visible);

}  // namespace orx
