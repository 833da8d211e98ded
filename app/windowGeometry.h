// Window and panel geometry kept in the preferences under a prefix: keys prefix + "_x",
// "_y", "_w", "_h". Positions of top-level windows are kept inside the screen's work area,
// so that a window (a modal one above all) never opens where nobody can reach it.
#pragma once

class Fl_Preferences;
class Fl_Widget;
class OrxMainWindow;

namespace orx {

enum class GeometryParts { Position, Size, PositionAndSize };

// Reads the four keys (each defaulting to the widget's current value) and applies the
// chosen parts. A top-level window is then moved, and shrunk if need be, into the work
// area of the screen that holds its centre.
void restoreGeometry(Fl_Preferences& root, const char* prefix, Fl_Widget* widget,
                     GeometryParts parts);
void saveGeometry(Fl_Preferences& root, const char* prefix, const Fl_Widget* widget);

// Moves (x, y) and shrinks (w, h) so that the rectangle lies inside the work area of the
// screen holding its centre, or of the first screen when none does.
void clampToWorkArea(int& x, int& y, int& w, int& h);

// Every window and panel of the shell with the Windows menu's marks: restored once the
// preferences are read, saved before they are written.
void restoreShellGeometry(Fl_Preferences& root, OrxMainWindow& windows,
                          Fl_Widget* preferencesWindow);
void saveShellGeometry(Fl_Preferences& root, OrxMainWindow& windows,
                       const Fl_Widget* preferencesWindow);

}  // namespace orx
