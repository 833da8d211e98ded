#include "projects/OrxThumbnail.h"

#include <FL/Fl.H>

#include <cmath>

#include "image/model/ImageData.h"
#include "image/model/OrxSharedImage.h"
#include "toolkit/OrxInfoBox.h"
#include "views/OrxImageDisplay.h"

int thumbnailEdge = 50;

namespace {

constexpr Fl_Color builtColour = 48;
constexpr Fl_Color selectedColour = 15;
constexpr Fl_Color deselectedColour = 49;

}  // namespace

OrxThumbnail::OrxThumbnail() : OrxThumbnail(orx::Image()) {}

OrxThumbnail::OrxThumbnail(const orx::Image& image) : Orx_Group(0, 0, 50, 50), image(image) {
  box(FL_FLAT_BOX);
  color(builtColour);
  { display = new OrxImageDisplay(0, 0, 50, 50, image, "?");
    display->labelsize(20);
    resizable(display);
  } // OrxImageDisplay* display
  { infoBox = new OrxInfoBox(0, 0, 50, 50);
    infoBox->box(FL_NO_BOX);
    infoBox->tooltipFont = FL_COURIER;
  } // OrxInfoBox* infoBox
  end();
  size(thumbnailEdge, thumbnailEdge);
}

void OrxThumbnail::setImage(const orx::Image& newImage) {
  image = newImage;
  display->image = image;
  display->label(image.shared->width > 0 ? nullptr : "?");
  display->fit();
  if (image.shared->width > 0) {
    DisplayLut& lut = display->lut;
    const double range = lut.whiteLevel / lut.blackLevel;
    lut.whiteLevel = std::exp2(double(image.data->maximum[1]));
    lut.blackLevel = lut.whiteLevel / range;
    lut.rebuild();
  }
  if (image.shared->width > 0) failure.clear();
  infoBox->hoverText = failure.empty() ? &image.data->infoText : &failure;
  infoBox->clickText = &image.data->exifText;
  redraw();
}

void OrxThumbnail::showFailure(const std::string& reason) {
  failure = reason;
  setImage(image);
}

void OrxThumbnail::applyEdge() {
  resize(x(), y(), thumbnailEdge, thumbnailEdge);
  setImage(image);
}

void OrxThumbnail::setSelected(bool selected) {
  selected_ = selected;
  color(selected ? selectedColour : deselectedColour);
  redraw();
}

int OrxThumbnail::handle(int event) {
  const int used = Orx_Group::handle(event);
  switch (event) {
    case FL_PUSH:
      dragging_ = false;  // a drag loop may have taken the last release
      return 1;
    case FL_DRAG:
      if (!dragging_) startDrag();
      return 1;
    case FL_RELEASE:
      if (Fl::event_button() != FL_LEFT_MOUSE) return 1;
      if (dragging_) {
        dragging_ = false;
        return 1;
      }
      setSelected(!selected_);
      signal_selection_changed.emit(selected_);
      return 1;
    default:
      return used;
  }
}

void OrxThumbnail::startDrag() {
  dragging_ = true;
  signal_drag_start.emit();
  Fl::copy(path.c_str(), int(path.size()), 0);
  Fl_Widget_Tracker alive(this);
  Fl::dnd();
  if (alive.deleted()) return;
  signal_drag_end.emit();
}
