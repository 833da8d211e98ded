// The wrapped windows: the close box emits signal_close instead of closing when a slot is
// connected, and a top-level window emits signal_activate when it gets the focus or the
// pointer moves over it with no widget below. Every resize, a pure move included, and the
// deletion drop the window's offscreen bitmap (offscreenBitmaps.h), so that a bitmap of a
// stale size is never copied. A window may pass the shortcuts it leaves unused to a menu
// of another window (ShortcutPassing, menuShortcut.h). Windows ask no input-blocking test.
#pragma once
#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <sigc++/signal.h>

#include "toolkit/Wrapped.h"
#include "toolkit/inputBlocking.h"
#include "toolkit/menuShortcut.h"

namespace orx {

// Frees the window's offscreen bitmap and forgets it; nothing happens for a window without
// one. GUI thread only.
void dropOffscreenBitmap(Fl_Window* window);

template <class Base>
class WindowHandling : public Wrapped<Base>, public ShortcutPassing {
public:
  template <class... Args>
  explicit WindowHandling(Args&&... args) : Wrapped<Base>(std::forward<Args>(args)...) {
    this->callback(closeBox);
  }
  ~WindowHandling() override { dropOffscreenBitmap(this); }

  // Guarded; by the close box, which then leaves the window to the slots.
  sigc::signal<void, Fl_Window*> signal_close;
  // Unguarded; before the toolkit handles FL_FOCUS, or FL_MOVE with no widget below the
  // mouse, of a window without parent.
  sigc::signal<void, Fl_Window*> signal_activate;

  int handle(int event) override {
    if (!this->parent() && (event == FL_FOCUS || (event == FL_MOVE && !Fl::belowmouse())))
      signal_activate.emit(this);
    if (event != FL_SHORTCUT) return Base::handle(event);
    Fl_Widget_Tracker alive(this);
    if (const int used = Base::handle(event); used || alive.deleted()) return used;
    return passUnusedShortcut();
  }

  // The toolkit's resize (a double-buffered window drops its back buffer on a change of
  // size), then the offscreen bitmap goes, also on a pure move.
  void resize(int X, int Y, int W, int H) override {
    Base::resize(X, Y, W, H);
    dropOffscreenBitmap(this);
  }

private:
  // The default callback of the window, called by the close box: without a slot on
  // signal_close the toolkit's at-close handler hides the window.
  static void closeBox(Fl_Widget* widget, void* data) {
    auto* self = dynamic_cast<WindowHandling*>(widget);
    if (!self) return;
    if (self->signal_close.empty())
      Fl::atclose(self, data);
    else
      emitWidgetSignal(self->signal_close, self);
  }
};

}  // namespace orx
