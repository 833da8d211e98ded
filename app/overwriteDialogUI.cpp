#include "app/overwriteDialogUI.h"

#include "base/i18n.h"
#include "toolkit/LabelFitting.h"
#include "toolkit/Orx_Box.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Check_Button.h"

overwriteDialogUI::overwriteDialogUI() : Orx_Double_Window(335, 100) {
  box(FL_FLAT_BOX);
  { Orx_Box* o = new Orx_Box(10, 10, 50, 50, "?");
    o->box(FL_THIN_UP_BOX);
    o->color(FL_WHITE);
    o->labelfont(FL_TIMES_BOLD);
    o->labelsize(34);
    o->labelcolor(FL_SELECTION_COLOR);
  } // Orx_Box* o
  { Orx_Box* o = new Orx_Box(70, 10, 255, 50, _("This file already exists. What shall I do?"));
    o->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
  } // Orx_Box* o
  { dontAskAgainCheck = new Orx_Check_Button(10, 70, 130, 20, _("Don't ask me again."));
    dontAskAgainCheck->down_box(FL_DOWN_BOX);
    dontAskAgainCheck->labelsize(12);
  } // Orx_Check_Button* dontAskAgainCheck
  // 24 high, 2 above and below the check: the accent of a capital reaches past the line's
  // height, into a 20 high button's frame.
  overwriteButton = new Orx_Button(170, 68, 75, 24, _("Overwrite"));
  overwriteCancelButton = new Orx_Button(250, 68, 75, 24, _("Cancel"));
  orx::fitRowToLabels({overwriteButton, overwriteCancelButton}, 5, true);
  set_modal();
  end();
  // Buttons grown over the check widen the dialog instead.
  const int overlap = dontAskAgainCheck->x() + dontAskAgainCheck->w() + 10 - overwriteButton->x();
  if (overlap > 0) {
    resizable(nullptr);
    size(w() + overlap, h());
    for (Fl_Widget* b : {overwriteButton, overwriteCancelButton})
      b->position(b->x() + overlap, b->y());
  }
}
