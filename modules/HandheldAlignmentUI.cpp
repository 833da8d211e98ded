/*
 * Builds the Handheld mode panel, makes its rows and restores its defaults. Defaults computes
 * nothing: it only includes and activates every row and then announces a change.
 */
#include "modules/HandheldAlignmentUI.h"

#include <sigc++/adaptors/hide.h>

#include "base/i18n.h"
#include "modules/Orx_HandheldAlignment_Layer.h"
#include "toolkit/Orx_Button.h"

HandheldAlignmentUI::HandheldAlignmentUI(int X, int Y, int W, int H, const char* L)
    : OrxAlignmentPanel(X, Y, W, H, L) {
  buildHeader(_("Resets all Handheld alignment parameters to their default values."));
  buildList();
  end();
}

void HandheldAlignmentUI::connectSignals() {
  // Defaults starts inactive; hide drops the click's argument so that onDefaults, which takes
  // none, can be connected.
  defaultsButton->deactivate();
  defaultsButton->signal_clicked.connect(
      sigc::hide(sigc::mem_fun(*this, &HandheldAlignmentUI::onDefaults)));
}

Orx_HandheldAlignment_Layer* HandheldAlignmentUI::makeRow(const orx::Image& image) {
  // With no current group the new row is not added to any open group; the caller inserts it.
  Orx_Group::current(nullptr);
  auto* newRow = new Orx_HandheldAlignment_Layer(0, 0, 400, 85);
  newRow->setImage(image);
  connectRow(newRow);
  return newRow;
}

void HandheldAlignmentUI::refreshRows() {
  for (int i = 0; i < rowCount(); ++i) {
    row(i)->setIncluded(true);
    row(i)->activate();
  }
}

void HandheldAlignmentUI::onDefaults() {
  refreshRows();
  signal_alignment_changed.emit();
}
