// Label and tooltip setters that any thread may call (progress texts during background tasks).
// Every swap of a copied string happens inside the critical section `labelLock`, so two
// threads never free or duplicate the same copy. Drawing does not take `labelLock`: a widget
// whose label a worker replaces is drawn under a lock that the worker also holds around the
// replacement (the progress bar's `progressLock`, always taken before `labelLock`).
#pragma once

class Fl_Widget;

namespace orx {

// Replaces the label by a private copy of `text` (no label for null) and frees the previous
// copy; the label area is then marked for redraw on the GUI thread (redrawRequests.h).
void copyLabel(Fl_Widget* widget, const char* text);
// Sets the tooltip to `text` itself, which the caller keeps alive, freeing a previous copy.
// Setting the pointer that is already set changes nothing.
void setTooltip(Fl_Widget* widget, const char* text);
// Replaces the tooltip by a private copy of `text` (no tooltip for null).
void copyTooltip(Fl_Widget* widget, const char* text);

}  // namespace orx
