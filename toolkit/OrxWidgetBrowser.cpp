#include "toolkit/OrxWidgetBrowser.h"

#include <FL/Fl.H>

OrxWidgetBrowser::OrxWidgetBrowser(int X, int Y, int W, int H, const char* L)
    : Orx_Scroll(X, Y, W, H, L) {}

bool OrxWidgetBrowser::overRow() const {
  for (int i = 0; i < children(); ++i) {
    Fl_Widget* c = child(i);
    if (c == &scrollbar || c == &hscrollbar || !c->visible()) continue;
    if (Fl::event_inside(c)) return true;
  }
  return false;
}

// Outside the rows the browser takes the drag itself, so that the drop arrives as its paste.
int OrxWidgetBrowser::handle(int event) {
  switch (event) {
    case FL_PASTE:
      if (!Fl::event_inside(this)) break;
      signal_drop.emit();
      return 1;
    case FL_DND_ENTER:
    case FL_DND_DRAG:
    case FL_DND_RELEASE:
      if (!overRow()) return 1;
      break;
    default:
      break;
  }
  return Orx_Scroll::handle(event);
}
