// Redraws requested from any thread. Marking damage touches the window's update region, which
// the GUI thread reads and frees while it flushes, so a worker thread must never do it itself:
// its requests are collected here and carried out by the GUI thread when `Fl::awake` wakes it.
// Worker requests need the toolkit's thread support (`Fl::lock` called once at start).
#pragma once

class Fl_Widget;

namespace orx {

// True on the process's main thread, the one that owns every widget.
bool isGuiThread();
// Marks the whole widget (or only its label area) for redraw: at once on the GUI thread,
// else on the GUI thread's next wait for events.
void requestRedraw(Fl_Widget* widget);
void requestLabelRedraw(Fl_Widget* widget);
// Drops the widget's pending requests; a widget that worker threads redraw calls it in its
// destructor, so a late request never reaches a deleted widget.
void forgetRedrawRequests(Fl_Widget* widget);

}  // namespace orx
