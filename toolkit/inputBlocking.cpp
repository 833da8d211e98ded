#include "toolkit/inputBlocking.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include "toolkit/Wrapped.h"
#include "toolkit/backgroundTask.h"

namespace {

// Restores "no emitting panel" when an emission ends, also by an exception.
struct EmittingPanel {
  explicit EmittingPanel(Fl_Widget* root) { emittingRoot = root; }
  ~EmittingPanel() { emittingRoot = nullptr; }
  EmittingPanel(const EmittingPanel&) = delete;
  EmittingPanel& operator=(const EmittingPanel&) = delete;
};

template <class W>
void emitGuarded(sigc::signal<void, W*>& signal, W* widget) {
  if (signal.empty()) return;
  const int state = taskState.load();
  if (state == taskIdle) {
    // The toolkit records the pushed widget only once its push handler returns, and the
    // task a push starts runs inside that handler: without this the drag and release that
    // arrive meanwhile would go to the window, and a press-and-drag would not drag.
    if (Fl::event() == FL_PUSH && Fl::event_inside(widget)) Fl::pushed(widget);
    EmittingPanel panel(orx::findModalRoot(widget));
    signal.emit(widget);
  } else if (state == taskRunning) {
    if (rerunAllowed && orx::findModalRoot(widget)) orx::requestRerun();
    signal.emit(widget);
  } else if (rerunAllowed) {
    signal.emit(widget);
  }
}

}  // namespace

Fl_Widget* orx::findModalRoot(const Fl_Widget* widget) {
  for (const Fl_Widget* w = widget; w; w = w->parent()) {
    const auto* members = dynamic_cast<const WidgetMembers*>(w);
    if (members && members->modal_root) return const_cast<Fl_Widget*>(w);
  }
  return nullptr;
}

bool orx::isInputBlocked(const Fl_Widget* widget) {
  const Fl_Window* modal = Fl::modal();
  if (modal && widget->top_window() == modal &&
      !(emittingRoot && emittingRoot->top_window() == modal))
    return false;
  if (emittingRoot) return findModalRoot(widget) != emittingRoot;
  return taskState.load() != taskIdle;
}

void orx::emitWidgetSignal(sigc::signal<void, Fl_Widget*>& signal, Fl_Widget* widget) {
  emitGuarded(signal, widget);
}

void orx::emitWidgetSignal(sigc::signal<void, Fl_Window*>& signal, Fl_Window* window) {
  emitGuarded(signal, window);
}

void orx::emitSignalCallback(Fl_Widget* widget, void* signal) {
  emitWidgetSignal(*static_cast<sigc::signal<void, Fl_Widget*>*>(signal), widget);
}
