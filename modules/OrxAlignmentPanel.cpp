/*
 * Builds the parts the alignment mode panels share: a 40-pixel header with a double divider and a
 * Defaults button, the row list below it, and the wiring of each row. Defaults starts inactive,
 * and updateButtons switches it on and off with the row count.
 */
#include "modules/OrxAlignmentPanel.h"

#include <FL/Enumerations.H>

#include "base/i18n.h"
#include "modules/Orx_Image_Layer.h"
#include "toolkit/Orx_Box.h"
#include "toolkit/LabelFitting.h"
#include "toolkit/Orx_Button.h"

OrxAlignmentPanel::OrxAlignmentPanel(int X, int Y, int W, int H, const char* L)
    : OrxModePanel(X, Y, W, H, L) {}

void OrxAlignmentPanel::buildHeader(const char* defaultsTip) {
  { Orx_Box* o = new Orx_Box(0, 0, 416, 40);
    o->box(FL_FLAT_BOX);
  } // Orx_Box* header
  { Orx_Box* o = new Orx_Box(0, 38, 416, 1);
    o->box(FL_THIN_DOWN_BOX);
  } // Orx_Box* divider, upper line
  { Orx_Box* o = new Orx_Box(0, 39, 416, 1);
    o->box(FL_THIN_UP_BOX);
  } // Orx_Box* divider, lower line
  { defaultsButton = new Orx_Button(10, 10, 70, 20, _("Defaults"));
    defaultsButton->tooltip(defaultsTip);
    defaultsButton->labelsize(12);
    orx::widenToLabel(defaultsButton);
    defaultsButton->deactivate();
  } // Orx_Button* defaultsButton
}

// The list starts below the 40-pixel header and is 445 high, so it ends at 485.
void OrxAlignmentPanel::buildList() { OrxModePanel::buildList(40, 445); }

void OrxAlignmentPanel::updateButtons() {
  if (rowCount() > 0) defaultsButton->activate();
  else defaultsButton->deactivate();
}

void OrxAlignmentPanel::connectRow(Orx_Image_Layer* newRow) {
  // A row's own change is reported as an include change.
  newRow->signal_changed.connect(signal_include_changed.make_slot());
  connectSelection(newRow);
}
