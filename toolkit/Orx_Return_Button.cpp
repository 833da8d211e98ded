/*
 * Enter acts as a shortcut ahead of the shared button handling; blocked input swallows every
 * event.
 */
#include "toolkit/Orx_Return_Button.h"

int Orx_Return_Button::handle(int event) {
  if (orx::isInputBlocked(this)) return 1;
  if (event == FL_SHORTCUT && (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
    orx::flashButtonForKey(*this);
    do_callback();
    return 1;
  }
  return handleButton(event);
}
