/*
 * Shows one image as a square thumbnail of edge thumbnailEdge, with an info box above it that
 * gives a hover text and a click text, and handles selection by click and dragging of its path. A
 * picture file kept in pictureFile_ is read only when the thumbnail is next drawn, through
 * readPicture, which checks the file before decoding; a failure shows its reason and reports the
 * path through pictureUnusable. setImage is the one place that updates the display, its tone range
 * and the info box texts.
 */
#include "projects/OrxThumbnail.h"

#include <FL/Fl.H>
#include <unistd.h>

#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>

#include "base/formatMessage.h"
#include "base/i18n.h"
#include "base/regularFiles.h"
#include "image/export/JpegThumbnail.h"
#include "image/loaders/imageHandlers.h"
#include "image/loaders/imageLoading.h"
#include "image/model/ImageData.h"
#include "image/model/OrxSharedImage.h"
#include "projects/imageJobs.h"
#include "toolkit/OrxInfoBox.h"
#include "views/OrxImageDisplay.h"

// Shared by every thumbnail; one already built takes a new value through applyEdge.
int thumbnailEdge = 50;

namespace {

constexpr Fl_Color builtColour = 48;
constexpr Fl_Color selectedColour = 15;
constexpr Fl_Color deselectedColour = 49;

}  // namespace

OrxThumbnail::OrxThumbnail() : OrxThumbnail(orx::Image()) {}

// Built at 50 pixels and resized at the end, so the resizable display follows the edge and the
// info box covers it without a box of its own.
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

orx::Image OrxThumbnail::readPicture(const std::string& file) {
  // A cache file is the program's own: a link put under its name is not read through.
  std::string reason;
  // The descriptor only proves the file is a regular file reached without a link; it is closed at
  // once.
  const int own = orx::openRegularFile(file, reason, orx::Links::refused);
  if (own < 0) throw std::runtime_error(reason);
  ::close(own);
  // A cache file replaced by another picture must not size the decoder's buffers.
  const auto header = orx::JpegThumbnail::open(file, reason);
  if (!header) throw std::runtime_error(reason);
  int width = 0, height = 0;
  header->size(&width, &height);
  // The size is checked from the header before any pixels are decoded.
  if (!orx::isThumbnailSize(width, height))
    throw std::runtime_error(
        orx::formatMessage(_("\"%s\" is %s pixels, not the size of a thumbnail of this program."), file,
                           std::to_string(width) + " x " + std::to_string(height)));
  // A thumbnail file is small: read here, without a task thread and its wait per image.
  const orx::LoadsInPlace inPlace;
  return orx::Image(file, orx::plainImageHandler);
}

void OrxThumbnail::setImage(const orx::Image& newImage) {
  pictureFile_.clear();
  image = newImage;
  display->image = image;
  display->label(image.shared->width > 0 ? nullptr : "?");
  display->fit();
  // The ratio of white to black level is kept while the white level follows the image's maximum:
  // white 4 and black 1 give range 4; a maximum of 3 makes white 8 and black 2.
  if (image.shared->width > 0) {
    DisplayLut& lut = display->lut;
    const double range = lut.whiteLevel / lut.blackLevel;
    lut.whiteLevel = std::exp2(double(image.data->maximum[1]));
    lut.blackLevel = lut.whiteLevel / range;
    lut.rebuild();
  }
  // A failure stays shown while the image is still blank; the hover text gives it instead of the
  // image's info.
  if (image.shared->width > 0) failure.clear();
  infoBox->hoverText = failure.empty() ? &image.data->infoText : &failure;
  infoBox->clickText = &image.data->exifText;
  redraw();
}

void OrxThumbnail::showFailure(const std::string& reason) {
  // Setting the same image again makes the hover text show the reason.
  failure = reason;
  setImage(image);
}

void OrxThumbnail::showPictureFile() {
  // Copied and cleared first, so a file that fails is not read again on every draw.
  const std::string file = pictureFile_;
  pictureFile_.clear();
  try {
    orx::Image picture = readPicture(file);
    // The texts the metadata gave the blank meanwhile.
    orx::applyImageMetadata(orx::imageMetadataOf(*image.data), *picture.data);
    setImage(picture);
  } catch (const std::exception& e) {
    // The program's own cache file: made again, which the user need not be told.
    showFailure(e.what());
    if (pictureUnusable) pictureUnusable(path);
  }
}

void OrxThumbnail::draw() {
  if (!pictureFile_.empty()) showPictureFile();
  Orx_Group::draw();
}

void OrxThumbnail::applyEdge() {
  // setImage clears the waiting file, so it is kept aside and restored to stay pending for the
  // next draw.
  const std::string waiting = pictureFile_;
  resize(x(), y(), thumbnailEdge, thumbnailEdge);
  setImage(image);
  pictureFile_ = waiting;
}

void OrxThumbnail::setSelected(bool selected) {
  selected_ = selected;
  color(selected ? selectedColour : deselectedColour);
  redraw();
}

int OrxThumbnail::handle(int event) {
  // Children see the event first; the thumbnail still claims push, drag and release so that it
  // gets the whole gesture.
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
      // The release that ends a drag does not toggle the selection.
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
  // The path is put in the selection buffer as the drag's data.
  Fl::copy(path.c_str(), int(path.size()), 0);
  // Fl::dnd runs its own loop, in which a drop may delete this thumbnail; then no end is emitted
  // and no member is touched.
  Fl_Widget_Tracker alive(this);
  Fl::dnd();
  if (alive.deleted()) return;
  signal_drag_end.emit();
}
