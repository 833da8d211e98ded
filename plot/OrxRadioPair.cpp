/*
 * Lays out a caption box and two radio buttons in one horizontal group. Each button click is
 * forwarded to signal_changed, while switchOn sets both buttons directly without a click.
 */
#include "plot/OrxRadioPair.h"

#include <FL/fl_draw.H>

#include "toolkit/Orx_Box.h"
#include "toolkit/Orx_Round_Button.h"

OrxRadioPair::OrxRadioPair(int X, int Y, int W, int H, const char* caption, const char* first,
                           const char* second)
    : Orx_Group(X, Y, W, H) {
  box(FL_FLAT_BOX);
  direction = 2;
  start_margin = 10;
  end_margin = 0;
  { Orx_Box* o = new Orx_Box(X, Y, 0, 0, caption);
    o->labelsize(10);
    o->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    int w = 0, h = 0;
    fl_font(o->labelfont(), o->labelsize());
    fl_measure(caption, w, h, 0);
    // The caption box is as wide as its measured text plus 5 pixels, so the pack places the
    // buttons right after the caption.
    o->size(w + 5, H);
  } // Orx_Box* o
  Orx_Round_Button** buttons[2] = {&firstButton, &secondButton};
  const char* labels[2] = {first, second};
  for (int i = 0; i < 2; ++i) {
    Orx_Round_Button* o = *buttons[i] = new Orx_Round_Button(X, Y, 80, H, labels[i]);
    o->type(FL_RADIO_BUTTON);
    o->box(FL_FLAT_BOX);
    o->labelsize(10);
    o->clear_visible_focus();
    o->value(i == 0 ? 1 : 0);
    o->signal_clicked.connect([this](Fl_Widget*) { signal_changed.emit(); });
  }
  end();
  layout();
}

void OrxRadioPair::switchOn(int which) {
  // Calls the toolkit's own value setter, which bypasses any override in the button class.
  firstButton->Fl_Round_Button::value(which == 0 ? 1 : 0);
  secondButton->Fl_Round_Button::value(which == 1 ? 1 : 0);
}
