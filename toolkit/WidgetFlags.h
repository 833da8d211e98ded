// Fl_Widget keeps its flag accessors protected, yet the label and change-mark helpers must
// set flags on any widget. A pointer to a member formed through a derived class has the type
// of the base member, so it reaches them on every widget. Never instantiated.
#pragma once
#include <FL/Fl_Widget.H>

namespace orx {

struct WidgetFlags : Fl_Widget {
  static constexpr unsigned int copiedLabel = COPIED_LABEL;
  static constexpr unsigned int userFlag1 = USERFLAG1;

  static unsigned int of(const Fl_Widget* w) { return (w->*(&WidgetFlags::flags))(); }
  static void set(Fl_Widget* w, unsigned int f) { (w->*(&WidgetFlags::set_flag))(f); }
  static void clear(Fl_Widget* w, unsigned int f) { (w->*(&WidgetFlags::clear_flag))(f); }
};

}  // namespace orx
