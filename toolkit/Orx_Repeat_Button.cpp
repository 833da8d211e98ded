/*
 * Runs the auto-repeat: a press inside starts a chain of timeouts that re-arms itself and calls
 * back, and any unpress stops it.
 */
#include "toolkit/Orx_Repeat_Button.h"

namespace {
constexpr double firstRepeat = 0.5;  // seconds from the press to the second callback
constexpr double repeatPeriod = 0.1;
}  // namespace

Orx_Repeat_Button::~Orx_Repeat_Button() {
  Fl::remove_timeout(repeat, this);
}

// Re-arms before calling back, so a callback that deletes the button leaves its destructor a
// timeout to remove.
void Orx_Repeat_Button::repeat(void* button) {
  auto* self = static_cast<Orx_Repeat_Button*>(button);
  Fl::add_timeout(repeatPeriod, repeat, self);
  self->do_callback();
}

int Orx_Repeat_Button::handle(int event) {
  if (orx::isInputBlocked(this)) return 1;
  int newValue = 0;
  switch (event) {
    case FL_HIDE:
    case FL_DEACTIVATE:
    case FL_RELEASE:
      break;
    case FL_PUSH:
    case FL_DRAG:
      if (Fl::visible_focus()) Fl::focus(this);
      newValue = Fl::event_inside(this);
      break;
    default:
      return handleButton(event);
  }
  if (!active()) newValue = 0;
  // Nonzero only on a change, so dragging within the button keeps the running chain.
  if (value(newValue)) {
    if (newValue) {
      Fl::add_timeout(firstRepeat, repeat, this);
      do_callback();
    } else {
      Fl::remove_timeout(repeat, this);
    }
  }
  return 1;
}
