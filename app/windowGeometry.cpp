#include "app/windowGeometry.h"

#include <FL/Fl.H>
#include <FL/Fl_Preferences.H>
#include <FL/Fl_Widget.H>

#include <algorithm>
#include <string>

namespace orx {

void clampToWorkArea(int& x, int& y, int& w, int& h) {
  int X, Y, W, H;
  Fl::screen_work_area(X, Y, W, H, Fl::screen_num(x + w / 2, y + h / 2));
  w = std::min(w, W);
  h = std::min(h, H);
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
  if (parts == GeometryParts::Size) x = widget->x(), y = widget->y();
  if (parts == GeometryParts::Position) w = widget->w(), h = widget->h();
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

}  // namespace orx
