/*
 * Implements the base image row: the Include check, the thumbnail with an info box over it,
 * selection colouring and drag-to-reorder inside the list. A left click without a drag toggles the
 * selection and emits signal_selected. A drag followed by a release moves the row onto the row
 * under the pointer and restacks the list. setImage loads the thumbnail with white at the image's
 * green maximum and keeps the ratio of black to white that the panel set.
 */
#include "modules/Orx_Image_Layer.h"

#include <FL/Fl.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Window.H>
#include <sigc++/adaptors/hide.h>

#include <cmath>

#include "base/i18n.h"
#include "image/model/ImageData.h"
#include "modules/moveChildrenBy.h"
#include "toolkit/OrxInfoBox.h"
#include "views/OrxImageDisplay.h"
#include "toolkit/Orx_Check_Button.h"

namespace {

constexpr Fl_Color selectedColour = 15;
constexpr Fl_Color normalColour = 49;

}  // namespace

Orx_Image_Layer::Orx_Image_Layer(int X, int Y, int W, int H) : Orx_Group(X, Y, W, H) {
  box(FL_ENGRAVED_BOX);
  color(normalColour);
  { includeCheck = new Orx_Check_Button(5, 5, 70, 15, _("Include"));
    includeCheck->tooltip(_("Include this image in the HDR image creation process."));
    includeCheck->box(FL_UP_BOX);
    includeCheck->down_box(FL_THIN_DOWN_BOX);
    includeCheck->selection_color(10);
    includeCheck->labelsize(10);
    // A translation too long for the column left of the thumbnail takes a smaller font.
    while (includeCheck->w() > 75 && includeCheck->labelsize() > 8)
      includeCheck->labelsize(includeCheck->labelsize() - 1);
    includeCheck->value(1);
  } // Orx_Check_Button* includeCheck
  { thumbnail = new OrxImageDisplay(80, 5, 110, 75);
    thumbnail->box(FL_FLAT_BOX);
    thumbnail->color(normalColour);
    thumbnail->selection_color(normalColour);
    thumbnail->when(FL_WHEN_RELEASE);
  } // OrxImageDisplay* thumbnail
  { infoBox = new OrxInfoBox(80, 5, 110, 75);
    infoBox->tooltipFont = FL_COURIER;
  } // OrxInfoBox* infoBox
  end();
}

void Orx_Image_Layer::setIncluded(bool included) { includeCheck->value(included ? 1 : 0); }

bool Orx_Image_Layer::isIncluded() const { return includeCheck->value() != 0; }

void Orx_Image_Layer::setImage(const orx::Image& newImage) {
  orx::moveChildrenBy(this);
  fileName = newImage.fileName();
  image = newImage;
  thumbnail->image = newImage;
  thumbnail->fit();
  // White at the green maximum; black keeps the range the panel set.
  DisplayLut& lut = thumbnail->lut;
  // Keeping the ratio keeps the displayed range: with white 4 and black 1/4 the ratio is 16, so a
  // new white of 8 puts black at 0.5.
  const double range = lut.whiteLevel / lut.blackLevel;
  lut.whiteLevel = std::exp2(double(image.data->maximum[1]));
  lut.blackLevel = lut.whiteLevel / range;
  lut.rebuild();
  thumbnail->redraw();
  // The row keeps its own copies, so the info box's pointers stay valid as long as the row exists.
  hoverText_ = image.data->infoText;
  clickText_ = image.data->exifText;
  infoBox->hoverText = &hoverText_;
  infoBox->clickText = &clickText_;
  // Include clicks report signal_changed; listeners that subclasses connect before this call run
  // first.
  includeCheck->signal_clicked.connect(sigc::hide(signal_changed.make_slot()));
}

void Orx_Image_Layer::setThumbnailRange(double ev) {
  if (!(ev > 0)) return;  // black would reach white
  // For ev 4, black sits at white / 16, so the thumbnail spans 16:1.
  thumbnail->lut.blackLevel = thumbnail->lut.whiteLevel / std::exp2(ev);
  thumbnail->lut.rebuild();
  thumbnail->redraw();
}

void Orx_Image_Layer::setSelected(bool state) {
  selected = state;
  color(selected ? selectedColour : normalColour);
  redraw();
}

int Orx_Image_Layer::handle(int event) {
  // Children are asked first, so a click used by the Include check ends here with 1.
  const int used = Orx_Group::handle(event);
  // Taking every push makes the row receive the matching drag and release.
  if (used || event == FL_PUSH) return 1;
  switch (event) {
    case FL_DRAG:
      dragging = true;
      if (window()) window()->cursor(FL_CURSOR_NS, FL_BLACK, FL_WHITE);
      redraw();
      return 1;
    case FL_RELEASE:
      // Releases of other buttons are taken without toggling the selection or dropping.
      if (Fl::event_button() != FL_LEFT_MOUSE) return 1;
      if (dragging) {
        dropOnRow();
        return 1;
      }
      setSelected(!selected);
      signal_selected.emit(selected);
      return 1;
    default:
      return used;
  }
}

// Inserts this row at the position of the row under the pointer and re-stacks every row
// from the top of the list's visible area, without gaps.
void Orx_Image_Layer::dropOnRow() {
  Fl_Group* list = parent();
  dragging = false;
  if (window()) window()->cursor(FL_CURSOR_DEFAULT);
  if (!list) return;
  // The list's last two children are its scroll bars, as in OrxModePanel::rowCount.
  const int rows = list->children() - 2;
  const int own = list->find(this);
  for (int t = 0; t < rows; ++t) {
    Fl_Widget* target = list->child(t);
    if (!Fl::event_inside(target)) continue;
    // Inserting at t when moving up, or at t + 1 when moving down, leaves this row at t once its
    // old slot is removed: from index 1 onto 3, insert at 4 ends at index 3.
    if (t != own) list->insert(*this, t < own ? t : t + 1);
    break;
  }
  int top = list->y();
  int left = list->x();
  // Subtracting the scroll offsets places row 0 where scrolled content begins: scrolled down by
  // 85, the rows start one row above the list's y.
  if (auto* scroll = dynamic_cast<Fl_Scroll*>(list)) {
    top -= scroll->yposition();
    left -= scroll->xposition();
  }
  for (int j = 0; j < rows; ++j) {
    Fl_Widget* row = list->child(j);
    // Every row steps by this row's height, so the stacking is only gapless when all rows are
    // equally tall.
    row->resize(left, top + j * h(), row->w(), row->h());
  }
  list->redraw();
}
