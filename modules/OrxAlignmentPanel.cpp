#include "modules/OrxAlignmentPanel.h"

#include <FL/Enumerations.H>
#include <sigc++/adaptors/hide.h>

#include "base/i18n.h"
#include "modules/Orx_Image_Layer.h"
#include "toolkit/OrxWidgetBrowser.h"
#include "toolkit/Orx_Box.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Menu_Button.h"

OrxAlignmentPanel::OrxAlignmentPanel(int X, int Y, int W, int H, const char* L)
    : Orx_Group(X, Y, W, H, L) {}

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
    defaultsButton->deactivate();
  } // Orx_Button* defaultsButton
}

void OrxAlignmentPanel::buildList() {
  { layerList = new OrxWidgetBrowser(0, 40, 416, 445);
    layerList->type(Fl_Scroll::VERTICAL_ALWAYS);
    layerList->box(FL_FLAT_BOX);
    layerList->color(52);
    layerList->end();
    resizable(layerList);
  } // OrxWidgetBrowser* layerList
  { imagesMenu_ = new Orx_Menu_Button(0, 40, 400, 445, _("&Images"));
    imagesMenu_->type(Fl_Menu_Button::POPUP3);
  } // Orx_Menu_Button* imagesMenu_
}

int OrxAlignmentPanel::rowCount() const { return layerList->children() - 2; }

Orx_Image_Layer* OrxAlignmentPanel::row(int index) const {
  return static_cast<Orx_Image_Layer*>(layerList->child(index));
}

void OrxAlignmentPanel::insertRow(Orx_Image_Layer* newRow, int k) {
  newRow->position(layerList->x(), layerList->y() + k * newRow->h());
  layerList->insert(*newRow, k);
}

void OrxAlignmentPanel::updateButtons() {
  if (rowCount() > 0) defaultsButton->activate();
  else defaultsButton->deactivate();
}

void OrxAlignmentPanel::connectRow(Orx_Image_Layer* newRow) {
  newRow->signal_changed.connect(signal_include_changed.make_slot());
  newRow->signal_selected.connect(
      sigc::hide(sigc::mem_fun(*this, &OrxAlignmentPanel::updateSelection)));
}

void OrxAlignmentPanel::setIncludedWhere(bool included, bool selectedOnly) {
  for (int i = rowCount() - 1; i >= 0; --i)
    if (!selectedOnly || row(i)->selected) row(i)->setIncluded(included);
}

void OrxAlignmentPanel::setSelectedAll(bool selected) {
  for (int i = rowCount() - 1; i >= 0; --i) row(i)->setSelected(selected);
  updateSelection();
}

void OrxAlignmentPanel::selectAll() { setSelectedAll(true); }
void OrxAlignmentPanel::deselectAll() { setSelectedAll(false); }

void OrxAlignmentPanel::updateSelection() {
  for (int i = 0; i < rowCount(); ++i)
    if (row(i)->selected) {
      signal_selection.emit();
      return;
    }
  signal_no_selection.emit();
}

void OrxAlignmentPanel::setDisplayRange(double ev) {
  displayRange_ = ev;
  for (int i = 0; i < rowCount(); ++i) row(i)->setThumbnailRange(ev);
}
