/*
 * Builds a column title from a button and an arrow box over the same rectangle. A click on the
 * button advances the order state, relabels the arrow and emits signal_order_changed with the new
 * state.
 */
#include "projects/OrxOrderButton.h"

#include "toolkit/Orx_Box.h"
#include "toolkit/Orx_Button.h"

OrxOrderButton::OrxOrderButton(int X, int Y, int W, int H, const char* L)
    : Orx_Group(X, Y, W, H) {
  { button = new Orx_Button(X, Y, W, H, L);
    button->box(FL_ENGRAVED_BOX);
    button->labelsize(12);
    button->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    button->clear_visible_focus();
    button->signal_clicked.connect(sigc::mem_fun(*this, &OrxOrderButton::onClicked));
  } // Orx_Button* button
  { arrow = new Orx_Box(X, Y, W, H);
    arrow->labelsize(10);
    arrow->align(FL_ALIGN_RIGHT | FL_ALIGN_INSIDE);
  } // Orx_Box* arrow
  end();
}

void OrxOrderButton::setState(int state) {
  // Any value outside 0..2 falls back to 0, so a click from 2 (2 + 1 = 3) wraps back to none.
  state_ = state > 2 || state < 0 ? 0 : state;
  static const char* const arrows[] = {"", "@2<", "@2>"};
  arrow->label(arrows[state_]);
  redraw();
}

void OrxOrderButton::draw() {
  draw_child(*button);
  draw_child(*arrow);
}

void OrxOrderButton::onClicked(Fl_Widget*) {
  setState(state_ + 1);
  signal_order_changed.emit(state_);
}
