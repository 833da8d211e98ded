// Input blocking and guarded emission. While a background task runs only the panel whose
// signal started it accepts input; a panel is the subtree under a modal root (the nearest
// widget, from the widget itself upwards, whose `modal_root` is set). The added widget
// signals are emitted through emitWidgetSignal, which records the emitting panel and turns
// its emissions during a task into a re-run request. GUI thread only.
#pragma once
#include <sigc++/signal.h>

class Fl_Widget;
class Fl_Window;

namespace orx {

// The widget itself when its modal_root is set, else its nearest such ancestor, else null.
// Only wrapped widgets carry the flag; null gives null.
Fl_Widget* findModalRoot(const Fl_Widget* widget);

// The test that the handlers of wrapped interactive widgets ask before any event: true
// (swallow the event and report it used) when a signal is being emitted or a task runs
// for another panel, or a task runs that no panel started. Widgets of the modal window
// (Fl::modal()) that does not hold the emitting panel are exempt, so that a message box
// opened by a slot can be answered.
bool isInputBlocked(const Fl_Widget* widget);

// Guarded emission: nothing happens without slots; with no task, emittingRoot holds the
// widget's panel for the whole emission (and any task a slot starts); during a task an
// emission of a widget with a modal root requests a re-run when re-runs are allowed, and
// once a re-run is requested emissions happen only while re-runs are allowed.
void emitWidgetSignal(sigc::signal<void, Fl_Widget*>& signal, Fl_Widget* widget);
void emitWidgetSignal(sigc::signal<void, Fl_Window*>& signal, Fl_Window* window);

// A plain toolkit callback that routes the call into a signal: its user data must be a
// sigc::signal<void, Fl_Widget*>*, emitted guarded with the calling widget.
void emitSignalCallback(Fl_Widget* widget, void* signal);

}  // namespace orx
