#include "toolkit/threadSafeLabels.h"

#include "toolkit/WidgetFlags.h"
#include "toolkit/redrawRequests.h"

#include <FL/Fl_Widget.H>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// A plain mutex rather than a named OpenMP critical section: the same for every thread, and
// visible to thread checkers, which do not see into the OpenMP runtime.
std::mutex labelLock;

}  // namespace

void orx::copyLabel(Fl_Widget* widget, const char* text) {
  char* copy = text ? strdup(text) : nullptr;
  const char* replaced = nullptr;
  {
    std::lock_guard<std::mutex> lock(labelLock);
    if (widget->is_label_copied()) replaced = widget->label();
    widget->label(widget->labeltype(), copy);
    // The toolkit's own copy_label marks damage on the calling thread, so the pointer is
    // swapped with the redraw-free setter and the copied-label flag set by hand.
    if (copy)
      orx::WidgetFlags::set(widget, orx::WidgetFlags::copiedLabel);
    else
      orx::WidgetFlags::clear(widget, orx::WidgetFlags::copiedLabel);
  }
  free(const_cast<char*>(replaced));
  requestLabelRedraw(widget);
}

// The toolkit's setter leaves a copied tooltip alone when given the same pointer again.
void orx::setTooltip(Fl_Widget* widget, const char* text) {
  std::lock_guard<std::mutex> lock(labelLock);
  widget->tooltip(text);
}

void orx::copyTooltip(Fl_Widget* widget, const char* text) {
  std::lock_guard<std::mutex> lock(labelLock);
  widget->copy_tooltip(text);
}
