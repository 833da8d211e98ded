/*
 * Fills the one shared menu table with its handlers, translates its labels once, and points menu
 * widgets at parts of it. attachMainMenu runs prepareMainMenu before handing a widget the address
 * of an entry, so labels are always translated before any menu shows them. Every handler reaches
 * the application through the menu widget's parent and passes the command on to the application,
 * the main window, the project manager or the image opener.
 */
#include "app/mainMenu.h"

#include <FL/Fl_Menu_.H>
#include <FL/Fl_Menu_Item.H>

#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"
#include "app/OrxOpenRoad.h"
#include "app/OrxParameterSets.h"
#include "app/OrxProfilingRun.h"
#include "app/OrxSaveRoad.h"
#include "app/aboutWindowUI.h"
#include "projects/OrxProjectManager.h"
#include "base/i18n.h"
#include "toolkit/menuShortcut.h"

namespace orx {

namespace {

// Handlers find the application as the user data of the menu widget's parent: the main
// window, the project manager or a mode panel.
OrxApplication* app(Fl_Widget* menu) {
  // Any widget given this table must sit in a parent whose user data is the OrxApplication,
  // because the cast does not check what it gets.
  return static_cast<OrxApplication*>(menu->parent()->user_data());
}
OrxMainWindow* windows(Fl_Widget* menu) { return app(menu)->windows.get(); }
OrxOpenRoad* opening(Fl_Widget* menu) { return app(menu)->openRoad.get(); }
// The project manager is reached through the main window.
OrxProjectManager* projects(Fl_Widget* menu) { return windows(menu)->projectManager; }

void onPreferences(Fl_Widget* w, void*) { app(w)->parameters->showPreferences(); }
void onQuit(Fl_Widget* w, void*) {
  // The program quits only when closing the active project succeeds, so a close that is refused
  // keeps it running.
  if (app(w)->closeActiveProject()) app(w)->quit();
}
void onCreateOne(Fl_Widget* w, void*) { projects(w)->createOneProject(); }
void onCreateMany(Fl_Widget* w, void*) { projects(w)->createManyProjects(); }
void onPrepareMarked(Fl_Widget* w, void*) { projects(w)->prepareMarked(); }
void onRenderMarked(Fl_Widget* w, void*) { projects(w)->renderMarked(); }
void onSelectAllProjects(Fl_Widget* w, void*) { projects(w)->selectAll(); }
void onDeselectProjects(Fl_Widget* w, void*) { projects(w)->deselectAll(); }
void onDeleteSelected(Fl_Widget* w, void*) { projects(w)->deleteSelected(); }
void onDuplicateSelected(Fl_Widget* w, void*) { projects(w)->duplicateSelected(); }
void onCreateTemplate(Fl_Widget* w, void*) { projects(w)->createTemplateFromSelected(); }
void onCopyTemplate(Fl_Widget* w, void*) {
  // Passes the picked item itself, one of the ten entries from menuFirstTemplate on, all of which
  // share this handler.
  projects(w)->copyTemplateSettings(static_cast<Fl_Menu_*>(w)->mvalue());
}
void onSaveActive(Fl_Widget* w, void*) { app(w)->saveActiveProject(); }
void onCloseActive(Fl_Widget* w, void*) { app(w)->closeActiveProject(); }
void onIncludeSelected(Fl_Widget* w, void*) {
  windows(w)->imageListCommand(ImageListCommand::IncludeSelected);
}
void onIncludeAll(Fl_Widget* w, void*) {
  windows(w)->imageListCommand(ImageListCommand::IncludeAll);
}
void onExcludeSelected(Fl_Widget* w, void*) {
  windows(w)->imageListCommand(ImageListCommand::ExcludeSelected);
}
void onExcludeAll(Fl_Widget* w, void*) {
  windows(w)->imageListCommand(ImageListCommand::ExcludeAll);
}
void onSelectAllImages(Fl_Widget* w, void*) {
  windows(w)->imageListCommand(ImageListCommand::SelectAll);
}
void onDeselectImages(Fl_Widget* w, void*) {
  windows(w)->imageListCommand(ImageListCommand::Deselect);
}
void onSaveAs(Fl_Widget* w, void*) { app(w)->saveRoad->saveAs(); }
void onSaveTrc(Fl_Widget* w, void*) { app(w)->profiling->saveTrcProfile(); }
void onOpen(Fl_Widget* w, void*) { opening(w)->openImages(); }
void onCloseSelected(Fl_Widget* w, void*) { opening(w)->closeSelectedImages(); }
// The five orientation handlers pass codes 0 to 4, in the same order as their entries in the
// Orientation submenu.
void onRotateCw(Fl_Widget* w, void*) { opening(w)->changeOrientation(0); }
void onRotateCcw(Fl_Widget* w, void*) { opening(w)->changeOrientation(1); }
void onRotate180(Fl_Widget* w, void*) { opening(w)->changeOrientation(2); }
void onFlipHorizontal(Fl_Widget* w, void*) { opening(w)->changeOrientation(3); }
void onFlipVertical(Fl_Widget* w, void*) { opening(w)->changeOrientation(4); }
// The toolkit has flipped the check mark already; the entry is the item picked.
void onWindowToggle(Fl_Widget* w, void*) {
  // The picked item's distance from the start of mainMenu is its MainMenuEntry. For example,
  // picking "&Navigator" at mainMenu[52] gives 52, which is menuNavigator. This works because
  // widgets point into mainMenu itself, not into copies of it.
  windows(w)->showToggledWindow(
      MainMenuEntry(static_cast<Fl_Menu_*>(w)->mvalue() - static_cast<const Fl_Menu_Item*>(mainMenu)));
}
void onFaq(Fl_Widget* w, void*) { app(w)->openFaqPage(); }
// The chapter names become the manual's page names: "iii" selects left_tutorial_iii.htm and
// right_tutorial_iii.htm. The empty anchor opens each page at its top.
void onOverview(Fl_Widget* w, void*) { app(w)->openManual("iii", ""); }
void onGettingStarted(Fl_Widget* w, void*) { app(w)->openManual("ii", ""); }
void onManual(Fl_Widget* w, void*) { app(w)->openManual("index", ""); }
void onAbout(Fl_Widget* w, void*) { windows(w)->aboutWindow->show(); }

// Every entry gets the same label size and colour.
constexpr int size = 12;
constexpr Fl_Color black = FL_BLACK;

// The fields follow Fl_Menu_Item's order: text, shortcut, callback, user data, flags, label type,
// font, size and colour. The user data stays null because handlers find everything through the
// widget.
#define ORX_ITEM(label, shortcut, handler, flags) \
  { label, shortcut, handler, nullptr, flags, FL_NORMAL_LABEL, 0, size, black }
// A null text ends one submenu level; the last terminator ends the whole table.
#define ORX_END { nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0 }

}  // namespace

// The table is flat, and its indices must match MainMenuEntry. Adding or removing an entry shifts
// every later index, so the enum must change with it. For example, the hidden second "&Projects"
// sits at 27 because the template submenu closes at 25 and the first Projects submenu at 26. The
// ten empty labels are filled in at run time.
Fl_Menu_Item mainMenu[] = {
    ORX_ITEM(N_("&Kelvanta"), 0, nullptr, FL_SUBMENU),
    ORX_ITEM(N_("&Preferences..."), 0, onPreferences, 0),
    ORX_ITEM(N_("&Quit"), FL_CTRL + 'q', onQuit, 0),
    ORX_END,
    ORX_ITEM(N_("&Projects"), 0, nullptr, FL_SUBMENU),
    ORX_ITEM(N_("Create &one..."), FL_CTRL + FL_SHIFT + 'o', onCreateOne, 0),
    ORX_ITEM(N_("Create &many..."), FL_CTRL + FL_SHIFT + 'm', onCreateMany, 0),
    ORX_ITEM(N_("&Prepare marked"), 0, onPrepareMarked, 0),
    ORX_ITEM(N_("&Render marked"), 0, onRenderMarked, 0),
    ORX_ITEM(N_("Select &all"), FL_CTRL + 'a', onSelectAllProjects, 0),
    ORX_ITEM(N_("&Deselect"), FL_CTRL + 'd', onDeselectProjects, FL_MENU_INACTIVE),
    ORX_ITEM(N_("De&lete selected"), 0, onDeleteSelected, FL_MENU_INACTIVE),
    ORX_ITEM(N_("D&uplicate selected"), FL_CTRL + 'u', onDuplicateSelected, FL_MENU_INACTIVE),
    ORX_ITEM(N_("Create &Template from selected"), 0, onCreateTemplate, FL_MENU_INACTIVE),
    ORX_ITEM(N_("&Copy Template settings to selected"), 0, nullptr,
             FL_SUBMENU | FL_MENU_INACTIVE),
    ORX_ITEM("", 0, onCopyTemplate, 0),
    ORX_ITEM("", 0, onCopyTemplate, 0),
    ORX_ITEM("", 0, onCopyTemplate, 0),
    ORX_ITEM("", 0, onCopyTemplate, 0),
    ORX_ITEM("", 0, onCopyTemplate, 0),
    ORX_ITEM("", 0, onCopyTemplate, 0),
    ORX_ITEM("", 0, onCopyTemplate, 0),
    ORX_ITEM("", 0, onCopyTemplate, 0),
    ORX_ITEM("", 0, onCopyTemplate, 0),
    ORX_ITEM("", 0, onCopyTemplate, 0),
    ORX_END,
    ORX_END,
    ORX_ITEM(N_("&Projects"), 0, nullptr, FL_SUBMENU | FL_MENU_INVISIBLE),
    ORX_ITEM(N_("&Save active"), FL_CTRL + FL_SHIFT + 's', onSaveActive, 0),
    ORX_ITEM(N_("&Close active"), FL_CTRL + FL_SHIFT + 'w', onCloseActive, 0),
    ORX_END,
    ORX_ITEM(N_("&Images"), 0, nullptr, FL_SUBMENU),
    ORX_ITEM(N_("&Open..."), FL_CTRL + 'o', onOpen, 0),
    ORX_ITEM(N_("Include selected"), 0, onIncludeSelected, FL_MENU_INACTIVE),
    ORX_ITEM(N_("&Include all"), 0, onIncludeAll, FL_MENU_INACTIVE),
    ORX_ITEM(N_("Exclude selected"), 0, onExcludeSelected, FL_MENU_INACTIVE),
    ORX_ITEM(N_("&Exclude all"), 0, onExcludeAll, FL_MENU_INACTIVE),
    ORX_ITEM(N_("Select &all"), FL_CTRL + 'a', onSelectAllImages, FL_MENU_INACTIVE),
    ORX_ITEM(N_("&Deselect"), FL_CTRL + 'd', onDeselectImages, FL_MENU_INACTIVE),
    ORX_ITEM(N_("&Close selected"), FL_CTRL + 'w', onCloseSelected, FL_MENU_INACTIVE),
    ORX_ITEM(N_("&Save"), FL_CTRL + 's', onSaveTrc, FL_MENU_INACTIVE | FL_MENU_INVISIBLE),
    ORX_ITEM(N_("O&rientation"), 0, nullptr, FL_SUBMENU | FL_MENU_INACTIVE),
    ORX_ITEM(N_("Rotate 90 degrees &CW"), 0, onRotateCw, 0),
    ORX_ITEM(N_("Rotate 90 degrees CC&W"), 0, onRotateCcw, 0),
    ORX_ITEM(N_("&Rotate 180 degrees"), 0, onRotate180, FL_MENU_DIVIDER),
    ORX_ITEM(N_("Flip &Horizontal"), 0, onFlipHorizontal, 0),
    ORX_ITEM(N_("Flip &Vertical"), 0, onFlipVertical, 0),
    ORX_END,
    ORX_ITEM(N_("&Save As..."), FL_CTRL + 's', onSaveAs, FL_MENU_INACTIVE),
    ORX_END,
    ORX_ITEM(N_("&Windows"), 0, nullptr, FL_SUBMENU),
    ORX_ITEM(N_("&Tools"), 0, onWindowToggle, FL_MENU_TOGGLE),
    ORX_ITEM(N_("&Navigator"), 0, onWindowToggle, FL_MENU_TOGGLE),
    ORX_ITEM(N_("&Exif Info"), 0, onWindowToggle, FL_MENU_TOGGLE),
    ORX_END,
    ORX_ITEM(N_("&Help"), 0, nullptr, FL_SUBMENU),
    ORX_ITEM(N_("&Overview"), 0, onOverview, 0),
    ORX_ITEM(N_("&Getting Started"), 0, onGettingStarted, 0),
    ORX_ITEM(N_("&Manual"), 0, onManual, 0),
    ORX_ITEM(N_("&FAQ"), 0, onFaq, FL_MENU_DIVIDER),
    ORX_ITEM(N_("&About"), 0, onAbout, 0),
    ORX_END,
    ORX_END,
};

#undef ORX_ITEM
#undef ORX_END

namespace {

// Translates every label, and gives each entry with a shortcut the label type that keeps
// the shortcut apart from it; once. Walks the flat layout to the terminator of the whole
// table: each submenu title opens a level that its own terminator closes.
void prepareMainMenu() {
  // The pass replaces each label pointer with its translation, so it must run once per process and
  // not once per menu.
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  int depth = 0;
  // Depth starts at 0, and the loop stops when a terminator takes it to -1. In this table that is
  // the final ORX_END, which follows the one closing "&Help".
  for (Fl_Menu_Item* item = mainMenu; depth >= 0; ++item) {
    // A terminator closes the level of the submenu it belongs to.
    if (!item->text) {
      --depth;
      continue;
    }
    // Empty labels are left as they are, so the template entries keep their run-time labels.
    if (*item->text) item->text = _(item->text);
    // Only entries with a shortcut get the label type that separates the shortcut from the label.
    if (item->shortcut_) item->labeltype_ = shortcutEntryLabel();
    // A submenu title opens a level, which its own terminator later closes.
    if (item->flags & FL_SUBMENU) ++depth;
  }
}

}  // namespace

void attachMainMenu(Fl_Menu_* menu, MainMenuEntry first) {
  prepareMainMenu();
  // The widget gets a pointer into the table itself. Any entry that is enabled, hidden or checked
  // in one menu is therefore the same in every other menu.
  menu->menu(&mainMenu[first]);
}

void activateMenuItem(Fl_Menu_Item* item) { item->activate(); }
void deactivateMenuItem(Fl_Menu_Item* item) { item->deactivate(); }
// The change shows in every menu that uses the table.
void showMenuItem(Fl_Menu_Item* item, bool visible) {
  if (visible) item->show();
  else item->hide();
}

}  // namespace orx
