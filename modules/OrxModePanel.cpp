/*
 * Implements the shared mode-panel behaviour over a single row list. Rows are the list's children
 * before its two trailing scroll bars, so every loop runs up to rowCount() and reaches each row by
 * child index. Selection commands set each row and then report whether any row is selected.
 * Include and display-range changes are pushed into each row directly.
 */
#include "modules/OrxModePanel.h"

#include <FL/Enumerations.H>
#include <sigc++/adaptors/hide.h>

#include "base/i18n.h"
#include "modules/Orx_Image_Layer.h"
#include "toolkit/OrxWidgetBrowser.h"
#include "toolkit/Orx_Menu_Button.h"

OrxModePanel::OrxModePanel(int X, int Y, int W, int H, const char* L)
    : Orx_Group(X, Y, W, H, L) {}

// Must run while the panel is open for children, since both widgets are created without an
// explicit parent. The POPUP3 menu lies over the list, so a right click over the rows opens it.
void OrxModePanel::buildList(int y, int h) {
  { layerList_ = new OrxWidgetBrowser(0, y, 416, h);
    layerList_->type(Fl_Scroll::VERTICAL_ALWAYS);
    layerList_->box(FL_FLAT_BOX);
    layerList_->color(52);
    layerList_->end();
    resizable(layerList_);
  } // OrxWidgetBrowser* layerList_
  { imagesMenu_ = new Orx_Menu_Button(0, y, 400, h, _("&Images"));
    imagesMenu_->type(Fl_Menu_Button::POPUP3);
  } // Orx_Menu_Button* imagesMenu_
}

// The list's last two children are its scroll bars.
int OrxModePanel::rowCount() const { return layerList_->children() - 2; }

Orx_Image_Layer* OrxModePanel::row(int index) const {
  return static_cast<Orx_Image_Layer*>(layerList_->child(index));
}

void OrxModePanel::insertRow(Orx_Image_Layer* newRow, int k) {
  // Stacks rows by the new row's own height: with 85-high rows, k = 2 lands 170 pixels below the
  // list's top.
  newRow->position(layerList_->x(), layerList_->y() + k * newRow->h());
  layerList_->insert(*newRow, k);
}

void OrxModePanel::connectSelection(Orx_Image_Layer* newRow) {
  newRow->signal_selected.connect(
      sigc::hide(sigc::mem_fun(*this, &OrxModePanel::updateSelection)));
}

void OrxModePanel::setIncludedWhere(bool included, bool selectedOnly) {
  for (int i = rowCount() - 1; i >= 0; --i)
    if (!selectedOnly || row(i)->selected) row(i)->setIncluded(included);
}

void OrxModePanel::setSelectedAll(bool selected) {
  for (int i = rowCount() - 1; i >= 0; --i) row(i)->setSelected(selected);
  updateSelection();
}

void OrxModePanel::selectAll() { setSelectedAll(true); }
void OrxModePanel::deselectAll() { setSelectedAll(false); }

// Returns at the first selected row found, so each call emits exactly one of the two signals.
void OrxModePanel::updateSelection() {
  for (int i = 0; i < rowCount(); ++i)
    if (row(i)->selected) {
      signal_selection.emit();
      return;
    }
  signal_no_selection.emit();
}

// Stores the range so displayRange() can return it, then restretches each thumbnail;
// Orx_Image_Layer::setThumbnailRange ignores any ev that is not above 0.
void OrxModePanel::setDisplayRange(double ev) {
  displayRange_ = ev;
  for (int i = 0; i < rowCount(); ++i) row(i)->setThumbnailRange(ev);
}
