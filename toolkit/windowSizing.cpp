#include "toolkit/windowSizing.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

Fl_Window* sizingWindow = nullptr;

namespace {

Fl_Widget* watchedWindow = nullptr;  // cleared by the toolkit when the window is deleted
int startWidth = 0;
int startHeight = 0;

// Gives every child one resize to its present geometry; a group passes it on to its own
// children, so the whole tree sees the final size.
void resizeChildrenInPlace(Fl_Window* window) {
  for (int i = 0; i < window->children(); ++i) {
    Fl_Widget* c = window->child(i);
    c->resize(c->x(), c->y(), c->w(), c->h());
  }
}

void endSizingWhenQuiet(void*);

void endSizing() {
  Fl::remove_timeout(endSizingWhenQuiet);
  Fl_Window* window = watchedWindow ? sizingWindow : nullptr;
  if (watchedWindow) Fl::release_widget_pointer(watchedWindow);
  watchedWindow = nullptr;
  sizingWindow = nullptr;
  if (window && (window->w() != startWidth || window->h() != startHeight))
    resizeChildrenInPlace(window);
}

bool mouseButtonHeld() {
  Window root, child;
  int rootX, rootY, x, y;
  unsigned int mask = 0;
  XQueryPointer(fl_display, RootWindow(fl_display, fl_screen), &root, &child, &rootX, &rootY,
                &x, &y, &mask);
  return mask & (Button1Mask | Button2Mask | Button3Mask);
}

void endSizingWhenQuiet(void*) {
  if (watchedWindow && mouseButtonHeld())
    Fl::repeat_timeout(orx::sizingQuietTime, endSizingWhenQuiet);
  else
    endSizing();
}

void beginSizing(Fl_Window* window) {
  if (sizingWindow) endSizing();
  sizingWindow = window;
  watchedWindow = window;
  Fl::watch_widget_pointer(watchedWindow);
  startWidth = window->w();
  startHeight = window->h();
}

// Where the window's origin is on the root window, worked out as the toolkit does for the
// geometry it is about to take (a reparenting manager's events give frame coordinates).
void rootPosition(Window xid, int& x, int& y) {
  Window child;
  XTranslateCoordinates(fl_display, xid, RootWindow(fl_display, fl_screen), 0, 0, &x, &y, &child);
}

// The window's size on the display now, which later events may not have reported yet.
void currentSize(Window xid, int& w, int& h) {
  Window root;
  int x, y;
  unsigned width = 0, height = 0, border, depth;
  XGetGeometry(fl_display, xid, &root, &x, &y, &width, &height, &border, &depth);
  w = int(width);
  h = int(height);
}

// Runs before the toolkit handles the event, so the window still has its old geometry. The
// place and size are asked of the display rather than taken from the event: the echo of a
// resize made by the program matches them and starts nothing, even when it arrives after a
// second resize of the program's (the main window's height changes as the open shows the
// editor just after start-up, and that stale echo started a burst).
int onSystemEvent(void* event, void*) {
  const XEvent* xe = static_cast<const XEvent*>(event);
  if (xe->type != ConfigureNotify) return 0;
  Fl_Window* window = fl_find(xe->xconfigure.window);
  if (!window || window->parent()) return 0;
  int x, y, w, h;
  rootPosition(xe->xconfigure.window, x, y);
  currentSize(xe->xconfigure.window, w, h);
  const bool changed = x != window->x() || y != window->y() || w != window->w() ||
                       h != window->h();
  if (!changed && sizingWindow != window) return 0;
  if (sizingWindow != window) beginSizing(window);
  Fl::remove_timeout(endSizingWhenQuiet);
  Fl::add_timeout(orx::sizingQuietTime, endSizingWhenQuiet);
  return 0;
}

}  // namespace

void orx::watchWindowSizing() {
  static bool watching = false;
  if (watching) return;
  Fl::add_system_handler(onSystemEvent, nullptr);
  watching = true;
}
