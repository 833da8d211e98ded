#include "toolkit/changeMark.h"

#include "toolkit/WidgetFlags.h"

#include <FL/Fl_Widget.H>

namespace {

// The mark lives in the widget's first user flag.
constexpr unsigned int changeMark = orx::WidgetFlags::userFlag1;

}  // namespace

bool orx::hasChangeMark(const Fl_Widget* widget) {
  return (orx::WidgetFlags::of(widget) & changeMark) != 0;
}

void orx::setChangeMark(Fl_Widget* widget) {
  orx::WidgetFlags::set(widget, changeMark);
}

void orx::clearChangeMark(Fl_Widget* widget) {
  orx::WidgetFlags::clear(widget, changeMark);
}
