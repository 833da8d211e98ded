#include "threadSafeLabels.h"

#include "redrawRequests.h"

#include <FL/Fl_Widget.H>

#include <cstdlib>
#include <cstring>

namespace {

// The toolkit's own copy_label marks damage on the calling thread. Swapping the pointer with
// the redraw-free setter needs the copied-label flag, which Fl_Widget keeps protected; a
// member pointer named through a subclass reaches it.
struct LabelFlag : Fl_Widget {
  static void set(Fl_Widget* w, bool copied) {
    if (copied)
      (w->*&LabelFlag::set_flag)(COPIED_LABEL);
    else
      (w->*&LabelFlag::clear_flag)(COPIED_LABEL);
  }
};

}  // namespace

void orx::copyLabel(Fl_Widget* widget, const char* text) {
  char* copy = text ? strdup(text) : nullptr;
  const char* replaced = nullptr;
#pragma omp critical(labelLock)
  {
    if (widget->is_label_copied()) replaced = widget->label();
    widget->label(widget->labeltype(), copy);
    LabelFlag::set(widget, copy != nullptr);
  }
  free(const_cast<char*>(replaced));
  requestLabelRedraw(widget);
}

// The toolkit's setter leaves a copied tooltip alone when given the same pointer again.
void orx::setTooltip(Fl_Widget* widget, const char* text) {
#pragma omp critical(labelLock)
  widget->tooltip(text);
}

void orx::copyTooltip(Fl_Widget* widget, const char* text) {
#pragma omp critical(labelLock)
  widget->copy_tooltip(text);
}
