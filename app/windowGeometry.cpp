/*
 * Keeps the shell's window and panel geometry in Fl_Preferences, under per-window key prefixes.
 * restoreShellGeometry reads each window's keys through restoreGeometry, which clamps top-level
 * windows into a screen's work area, and sets the Windows menu marks from stored flags.
 * saveShellGeometry writes the same keys back. Restoring depends on order: the main window's size
 * range is set before it is restored, and the Navigator's default position is computed from the
 * restored main window.
 */
#include "app/windowGeometry.h"

#include <FL/Fl.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Preferences.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>

#include <algorithm>
#include <string>

#include "app/OrxMainWindow.h"
#include "app/aboutWindowUI.h"
#include "modules/ORXAlignerUI.h"
#include "modules/ORXExposerUI.h"
#include "modules/ORXProfilerUI.h"
#include "modules/trcWindow.h"
#include "projects/OrxProjectManager.h"
#include "tonemap/ORXCompressorUI.h"
#include "toolkit/FileChooser.h"
#include "toolkit/JoinedMinimizeWindow.h"
#include "toolkit/JoinedVisibilityWindow.h"
#include "views/Preview.h"
#include "views/navigatorUI.h"

namespace orx {

void clampToWorkArea(int& x, int& y, int& w, int& h) {
  int X, Y, W, H;
  // The screen is chosen by the rectangle's centre, so a window mostly on one monitor is clamped
  // to that monitor.
  Fl::screen_work_area(X, Y, W, H, Fl::screen_num(x + w / 2, y + h / 2));
  w = std::min(w, W);
  h = std::min(h, H);
  // Shrinking comes first, so clamping only moves the window. In a 0,0,1920,1040 area, x 1800 with
  // width 400 becomes max(0, min(1800, 1520)) = 1520.
  x = std::max(X, std::min(x, X + W - w));
  y = std::max(Y, std::min(y, Y + H - h));
}

void restoreGeometry(Fl_Preferences& root, const char* prefix, Fl_Widget* widget,
                     GeometryParts parts) {
  const std::string p(prefix);
  int x, y, w, h;
  root.get((p + "_x").c_str(), x, widget->x());
  root.get((p + "_y").c_str(), y, widget->y());
  root.get((p + "_w").c_str(), w, widget->w());
  root.get((p + "_h").c_str(), h, widget->h());
  // All four keys are read, then the unchosen parts are reset to the widget's current values.
  if (parts == GeometryParts::Size) x = widget->x(), y = widget->y();
  if (parts == GeometryParts::Position) w = widget->w(), h = widget->h();
  // Child widgets and subwindows are placed relative to their parent, so only parentless windows
  // are clamped to the screen.
  if (widget->as_window() && !widget->parent()) clampToWorkArea(x, y, w, h);
  widget->resize(x, y, w, h);
}

void saveGeometry(Fl_Preferences& root, const char* prefix, const Fl_Widget* widget) {
  const std::string p(prefix);
  root.set((p + "_x").c_str(), widget->x());
  root.set((p + "_y").c_str(), widget->y());
  root.set((p + "_w").c_str(), widget->w());
  root.set((p + "_h").c_str(), widget->h());
}

namespace {

// A Windows-menu toggle from its stored visibility: any non-zero value means shown.
void restoreMark(Fl_Preferences& root, const char* key, MainMenuEntry entry) {
  int shown;
  // A missing key defaults to 1, so windows start out marked as shown.
  root.get(key, shown, 1);
  if (shown) mainMenu[entry].set();
  else mainMenu[entry].clear();
}

// 4 (the toolkit's check-mark bit) when marked, 0 otherwise.
void saveMark(Fl_Preferences& root, const char* key, MainMenuEntry entry) {
  root.set(key, mainMenu[entry].flags & FL_MENU_VALUE);
}

}  // namespace

void restoreShellGeometry(Fl_Preferences& root, OrxMainWindow& windows,
                          Fl_Widget* preferencesWindow) {
  restoreGeometry(root, "orxaligner", windows.aligner, GeometryParts::Size);
  restoreGeometry(root, "orxexposer", windows.exposer, GeometryParts::Size);
  restoreGeometry(root, "orxcompressor", windows.compressor, GeometryParts::Size);
  restoreGeometry(root, "orxprofiler", windows.profiler, GeometryParts::Size);
  int w, h;
  // The project manager's stored size is applied directly, without the work-area clamp.
  root.get("project_manager_w", w, windows.projectManager->w());
  root.get("project_manager_h", h, windows.projectManager->h());
  windows.projectManager->size(w, h);
  // The main window's width is locked to its current width, and its height must be at least 100;
  // FLTK reads a maximum of 0 as no limit.
  windows.mainWindow->size_range(windows.mainWindow->w(), 100, windows.mainWindow->w(), 0);
  restoreGeometry(root, "orxgui", windows.mainWindow, GeometryParts::PositionAndSize);
  restoreGeometry(root, "parameter", preferencesWindow, GeometryParts::Position);
  restoreGeometry(root, "tools", windows.toolsWindow, GeometryParts::Position);
  restoreMark(root, "tools_show", menuTools);
  restoreGeometry(root, "info", windows.exifInfoWindow, GeometryParts::PositionAndSize);
  restoreMark(root, "info_show", menuExifInfo);
  // Until the user has placed it, the Navigator stands beside the main window, not over it.
  if (!root.entryExists("navigator_x") || !root.entryExists("navigator_y"))
    windows.navigator->position(windows.mainWindow->x() + windows.mainWindow->w() + 8,
                                windows.mainWindow->y());
  // Stored keys override the side-by-side position; that position serves only as the default for
  // missing keys.
  restoreGeometry(root, "navigator", windows.navigator, GeometryParts::PositionAndSize);
  restoreMark(root, "navigator_show", menuNavigator);
  // Only the preview's size is restored, because it sits inside the Navigator.
  restoreGeometry(root, "preview", windows.navigator->preview, GeometryParts::Size);
  Fl_Window* trc = trcWindowInstance();
  // The minimum size is set before restoring.
  trc->size_range(100, 100);
  restoreGeometry(root, "trc", trc, GeometryParts::PositionAndSize);
  windows.profileWindow->size_range(100, 100);
  restoreGeometry(root, "profile", windows.profileWindow, GeometryParts::PositionAndSize);
  restoreGeometry(root, "about", windows.aboutWindow, GeometryParts::Position);
  restoreGeometry(root, "file_chooser", FileChooser::instance(), GeometryParts::PositionAndSize);
}

void saveShellGeometry(Fl_Preferences& root, OrxMainWindow& windows,
                       const Fl_Widget* preferencesWindow) {
  saveGeometry(root, "orxgui", windows.mainWindow);
  root.set("project_manager_w", windows.projectManager->w());
  root.set("project_manager_h", windows.projectManager->h());
  saveGeometry(root, "orxaligner", windows.aligner);
  saveGeometry(root, "orxexposer", windows.exposer);
  saveGeometry(root, "orxcompressor", windows.compressor);
  saveGeometry(root, "orxprofiler", windows.profiler);
  saveGeometry(root, "parameter", preferencesWindow);
  saveGeometry(root, "tools", windows.toolsWindow);
  // saveMark writes 4 or 0, and restoreMark treats any non-zero value as shown.
  saveMark(root, "tools_show", menuTools);
  saveGeometry(root, "info", windows.exifInfoWindow);
  saveMark(root, "info_show", menuExifInfo);
  root.set("navigator_x", windows.navigator->x());
  root.set("navigator_y", windows.navigator->y());
  root.set("navigator_w", windows.navigator->w());
  const Fl_Widget* group = windows.navigator->navigatorGroup;
  // The Navigator's height is saved as the bottom edge of its navigator group, not the window's
  // own height, and restoreGeometry later applies it as the window height.
  root.set("navigator_h", group->y() + group->h());
  saveMark(root, "navigator_show", menuNavigator);
  saveGeometry(root, "preview", windows.navigator->preview);
  saveGeometry(root, "trc", trcWindowInstance());
  saveGeometry(root, "profile", windows.profileWindow);
  saveGeometry(root, "about", windows.aboutWindow);
  saveGeometry(root, "file_chooser", FileChooser::instance());
}


}  // namespace orx
