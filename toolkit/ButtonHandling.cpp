/*
 * Gives a keyboard-triggered button a brief pressed look: the button is set down and one pending
 * timeout releases it after 0.15 s.
 */
#include "toolkit/ButtonHandling.h"

#include <utility>

namespace {

constexpr double keyFlashSeconds = 0.15;

Fl_Widget_Tracker* pendingFlash = nullptr;

void endKeyFlash(void*) {
  // The tracker's widget() is null if the button was deleted during the flash.
  Fl_Widget_Tracker* flash = std::exchange(pendingFlash, nullptr);
  if (!flash) return;
  if (Fl_Widget* button = flash->widget()) {
    if (auto* wrapped = dynamic_cast<orx::ButtonSignals*>(button)) wrapped->value(0);
    button->redraw();
  }
  delete flash;
}

}  // namespace

void orx::flashButtonForKey(Fl_Widget& button) {
  // At most one flash is pending, so the old one ends at once.
  if (pendingFlash) {
    Fl::remove_timeout(endKeyFlash);
    endKeyFlash(nullptr);
  }
  if (auto* wrapped = dynamic_cast<ButtonSignals*>(&button)) wrapped->value(1);
  button.redraw();
  pendingFlash = new Fl_Widget_Tracker(&button);
  Fl::add_timeout(keyFlashSeconds, endKeyFlash);
}
