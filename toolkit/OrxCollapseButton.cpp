/*
 * Keeps the arrow glyph in step with the toggle value: each value set, by code or by a click,
 * relabels the button.
 */
#include "toolkit/OrxCollapseButton.h"

#include "toolkit/threadSafeLabels.h"

OrxCollapseButton::OrxCollapseButton(int X, int Y, int W, int H, const char* L)
    : Orx_Button(X, Y, W, H, L) {
  type(FL_TOGGLE_BUTTON);
  box(FL_FLAT_BOX);
  color(FL_BACKGROUND_COLOR);
  selection_color(FL_BACKGROUND_COLOR);
  labelfont(0);
  labelsize(14);
  labelcolor(FL_FOREGROUND_COLOR);
  labeltype(FL_NO_LABEL);
  align(FL_ALIGN_TOP);
  when(FL_WHEN_CHANGED);
  clear_visible_focus();
  value(0);
  orx::copyLabel(this, "@2>");
  signal_clicked.connect(sigc::mem_fun(*this, &OrxCollapseButton::onClicked));
}

int OrxCollapseButton::value(int v) {
  const int changed = Orx_Button::value(v);
  // Relabels even when the value is unchanged, so that onClicked's value(value()) redraws the
  // arrow after the toolkit's own toggle.
  orx::copyLabel(this, value() ? "@>" : "@2>");
  return changed;
}

// The click has toggled the value already; the arrow follows it.
void OrxCollapseButton::onClicked(Fl_Widget*) { value(value()); }
