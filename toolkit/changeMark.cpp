#include "changeMark.h"

#include <FL/Fl_Widget.H>

namespace {

// Reaches the protected flag accessors of any widget: a pointer to a member formed through
// a derived class has the type of the base member.
struct FlagAccess : Fl_Widget {
  static constexpr unsigned int changeMark = USERFLAG1;
  static unsigned int flagsOf(const Fl_Widget* w) { return (w->*(&FlagAccess::flags))(); }
  static void set(Fl_Widget* w, unsigned int f) { (w->*(&FlagAccess::set_flag))(f); }
  static void clear(Fl_Widget* w, unsigned int f) { (w->*(&FlagAccess::clear_flag))(f); }
};

}  // namespace

bool orx::hasChangeMark(const Fl_Widget* widget) {
  return (FlagAccess::flagsOf(widget) & FlagAccess::changeMark) != 0;
}

void orx::setChangeMark(Fl_Widget* widget) {
  FlagAccess::set(widget, FlagAccess::changeMark);
}

void orx::clearChangeMark(Fl_Widget* widget) {
  FlagAccess::clear(widget, FlagAccess::changeMark);
}
