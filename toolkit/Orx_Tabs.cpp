/*
 * Keeps signal_tab_changed from shortcut and unfocused key events; other tab switches emit it
 * after the callback.
 */
#include "toolkit/Orx_Tabs.h"

#include <FL/Fl.H>

#include "toolkit/inputBlocking.h"

int Orx_Tabs::handle(int event) {
  if (orx::isInputBlocked(this)) return 1;
  // Restored after handling, so nested events keep the outer flag; skipped if the group was
  // deleted.
  const bool outerSilent = silent_;
  silent_ = event == FL_SHORTCUT || (event == FL_KEYBOARD && Fl::focus() != this);
  Fl_Widget_Tracker alive(this);
  const int used = Fl_Tabs::handle(event);
  if (!alive.deleted()) silent_ = outerSilent;
  return used;
}

void Orx_Tabs::relayed(Fl_Widget* o, void* arg) {
  Fl_Widget_Tracker alive(this);
  callUserCallback(o, arg);
  if (alive.deleted() || silent_) return;
  orx::emitWidgetSignal(signal_tab_changed, this);
}
