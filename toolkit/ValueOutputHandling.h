// The event handling of the read-only number display: a click reports by the toolkit's
// when() rules (a release emits signal_changed only with FL_WHEN_NOT_CHANGED, since the
// value cannot change), and dragging never changes the value.
#pragma once
#include <FL/Enumerations.H>

#include <utility>

#include "toolkit/inputBlocking.h"

namespace orx {

// Base: a wrapped valuator class (orx::ValuatorHandling<Fl_Value_Output>).
template <class Base>
class ValueOutputHandling : public Base {
public:
  template <class... Args>
  explicit ValueOutputHandling(Args&&... args) : Base(std::forward<Args>(args)...) {}

  int handle(int event) override {
    if (isInputBlocked(this)) return 1;
    if (this->step() == 0) return 0;
    switch (event) {
      case FL_PUSH:
        this->handle_push();
        return 1;
      case FL_RELEASE:
        this->handleRelease();
        return 1;
      case FL_ENTER:
      case FL_LEAVE:
        return 1;
      default:
        return 0;
    }
  }
};

}  // namespace orx
