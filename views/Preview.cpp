/*
 * Turns the scale slider into a pyramid level, a reference size and a zoom, and maps the visible
 * part of the scroll canvas back to a region of that level. A scale change from the slider or the
 * wheel refreshes the percent read-out and then runs updateReferenceSize, updateScrollZoom,
 * updateRegionOrigin and updateRegionSize in that order, because the later steps read the
 * referenceSize set first. setImageSize runs the same chain after recomputing the slider's range.
 * Scroll signals keep the thumbnail and the region in step, showPixel fills the read-outs, and a
 * right click toggles the thumbnail.
 */
#include "views/Preview.h"

#include <FL/Fl.H>
#include <sigc++/adaptors/hide.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "pyramid/previewPyramid.h"
#include "image/model/OrientedImageView.h"
#include "toolkit/Orx_Output.h"
#include "toolkit/Orx_Slider.h"
#include "toolkit/Orx_Value_Output.h"
#include "views/OrxImageNavigator.h"
#include "views/OrxImageScroll.h"
#include "views/canvasLines.h"

namespace {

// One stored axis of a display walk: where it starts in stored order and how far it goes.
// A walk that runs down the stored axis begins, in stored order, at its last sample.
void storedSpan(int begin, int last, int end, int& origin, int& extent) {
  // Example: begin 2 and end 7 give origin 2 and extent 5; a reversed walk with begin 7, last 3
  // and end 2 gives origin 3 and extent 5.
  if (end >= begin) {
    origin = begin;
    extent = end - begin;
  } else {
    origin = last;
    extent = begin - end;
  }
}

}  // namespace

Preview::Preview(int X, int Y, int W, int H, const char* L) : PreviewUI(X, Y, W, H, L) {}

void Preview::connectCanvases() {
  OrxImageScroll* s = scroll;
  OrxImageNavigator* t = thumbnail;
  s->zoom = 1.0;
  s->signal_pointer_moved.connect(sigc::mem_fun(*this, &Preview::showPixel));
  s->signal_view_x_changed.connect(sigc::mem_fun(*t, &OrxCanvasNavigator::setViewX));
  // sigc::hide drops the new offset; updateRegionOrigin reads the scroll's state itself.
  s->signal_view_x_changed.connect(sigc::hide(sigc::mem_fun(*this, &Preview::updateRegionOrigin)));
  s->signal_view_y_changed.connect(sigc::mem_fun(*t, &OrxCanvasNavigator::setViewY));
  s->signal_view_y_changed.connect(sigc::hide(sigc::mem_fun(*this, &Preview::updateRegionOrigin)));
  s->signal_view_size_changed.connect(sigc::mem_fun(*t, &OrxCanvasNavigator::setViewSize));
  s->signal_view_rect_changed.connect(sigc::mem_fun(*t, &OrxCanvasNavigator::setViewRect));
  // The four hides drop the rectangle's four arguments; updateRegionSize reads the scroll itself
  // and also recomputes the slider's range.
  s->signal_view_rect_changed.connect(sigc::hide(sigc::hide(sigc::hide(sigc::hide(
      sigc::mem_fun(*this, &Preview::updateRegionSize))))));
  s->signal_wheel.connect(sigc::mem_fun(*this, &Preview::onWheel));
  scaleSlider->signal_changed.connect(sigc::hide(sigc::mem_fun(*this, &Preview::onScaleChanged)));
  scaleSlider->when(FL_WHEN_CHANGED);
  scaleSlider->modal_root = true;
  modal_root = true;
}

void Preview::setImageSize(vigra::Diff2D size) {
  imageSize = size;
  updateScaleRange();
  updateReferenceSize();
  updateScrollZoom();
  updateRegionOrigin();
  updateRegionSize();
}

int Preview::step() const { return int(scaleSlider->value()); }

// An inner box without pixels would never be reached by halving; one pixel is the floor.
void Preview::updateScaleRange() {
  // m is the larger side of the inner box. Example: with m = 600 and an image whose smaller side
  // is 2000, s goes 1000 and then 500, so the minimum becomes 5.
  const int m = std::max(std::max(w() - Fl::box_dw(box()), h() - Fl::box_dh(box())), 1);
  int s = std::min(imageSize.x, imageSize.y);
  int g = 3;
  while (s > m) {
    s = (s + 1) / 2;
    ++g;
  }
  scaleSlider->minimum(g);
}

// For v >= 3 the level is a - log2(v - 2): v = 3 gives a, v = 4 gives a - 1 and v = 5 gives about
// a - 1.585. Steps 1 and 2 use the full-size level and leave the enlarging to the zoom.
double Preview::scaleLevel() const {
  const double a = orx::pyramidLevelCount(imageSize);
  const int v = step();
  if (v == 1 || v == 2) return a;
  return 0.0 - std::log(scaleSlider->value() - 2) / std::log(2.0) + a;
}

void Preview::updateReferenceSize() {
  // The number of halvings is the level count minus the ceiling of the level. For v = 5 the
  // ceiling is a - 1, so the image is halved once.
  const int n = orx::pyramidLevelCount(imageSize) - int(std::ceil(scaleLevel()));
  referenceSize = imageSize;
  for (int i = 0; i < n; ++i) referenceSize = orx::halveSize(referenceSize);
}

void Preview::updateScrollZoom() {
  orx::orientedSize(referenceSize.x, referenceSize.y, scroll->orientation, scroll->imageWidth,
                    scroll->imageHeight);
  const int v = step();
  double zoom;
  if (v == 1)
    zoom = 4.0;
  else if (v == 2)
    zoom = 2.0;
  else {
    const double L = scaleLevel();
    // The zoom makes up the fraction beyond the whole halvings and stays in (0.5, 1]. For v = 5
    // the once-halved level is drawn at 1 / 2^0.585, about 0.667, which gives 33 %.
    zoom = 1.0 / std::exp2(std::ceil(L) - L);
  }
  scroll->setZoom(zoom);
}

void Preview::storeVisibleRegion(bool origin, bool size) {
  orx::OrientedImageView<orx::FloatRgb> view;
  // The floor of 1 keeps the view non-empty before any image size is set.
  view.width = std::max(referenceSize.x, 1);
  view.height = std::max(referenceSize.y, 1);
  view.orientation = scroll->orientation;
  const auto range =
      view.region(std::max(scroll->zoomWidth, 2), std::max(scroll->zoomHeight, 2),
                  scroll->offsetX, scroll->offsetY, scroll->viewWidth, scroll->viewHeight);
  const int ex = range.width(), ey = range.height();
  // The last sample lies extent - 1 along each axis from the start, clamped at 0 for an empty
  // range; storedSpan needs it when a walk runs backwards through storage.
  const auto last = range.begin().offset(std::max(ex - 1, 0), std::max(ey - 1, 0));
  int x0, w0, y0, h0;
  storedSpan(*range.begin().column(), *last.column(), *range.end().column(), x0, w0);
  storedSpan(*range.begin().row(), *last.row(), *range.end().row(), y0, h0);
  if (origin) regionOrigin = vigra::Diff2D(x0, y0);
  if (size) regionSize = vigra::Diff2D(w0, h0);
  // Every store ends with the region clipped to referenceSize.
  clipRegion();
}

void Preview::updateRegionOrigin() { storeVisibleRegion(true, false); }

void Preview::updateRegionSize() {
  updateScaleRange();
  storeVisibleRegion(false, true);
}

void Preview::clipRegion() {
  int x0 = regionOrigin.x, y0 = regionOrigin.y;
  int x1 = x0 + regionSize.x, y1 = y0 + regionSize.y;
  // An empty or inverted region is left untouched.
  if (x1 <= x0 || y1 <= y0) return;
  if (referenceSize.x > 0 && referenceSize.y > 0) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, referenceSize.x);
    y1 = std::min(y1, referenceSize.y);
  } else {
    x0 = y0 = 0;
    x1 = referenceSize.x;
    y1 = referenceSize.y;
  }
  regionOrigin = vigra::Diff2D(x0, y0);
  regionSize = vigra::Diff2D(x1 - x0, y1 - y0);
}

void Preview::onScaleChanged() {
  const int v = step();
  // The percentage is rounded: v = 4 gives 50 and v = 5 gives floor(33.33 + 0.5) = 33.
  const double percent = v == 1 ? 400 : v == 2 ? 200 : std::floor(100.0 / (v - 2) + 0.5);
  percentOutput->value(percent);
  updateReferenceSize();
  updateScrollZoom();
  updateRegionOrigin();
  updateRegionSize();
}

void Preview::onWheel(Fl_Widget*) {
  if (Fl::event() != FL_MOUSEWHEEL) return;
  // A dy below 1 lowers the step toward 1, the largest zoom; any other dy raises it.
  double v = scaleSlider->value() + (Fl::event_dy() < 1 ? -1 : 1);
  // The slider runs from its minimum (the zoom-out limit) down to its maximum, 1.
  v = std::min(std::max(v, scaleSlider->maximum()), scaleSlider->minimum());
  scaleSlider->value(v);
  onScaleChanged();
}

void Preview::showPixel(int x, int y) {
  // Workers re-place and render the level holding the lock, so even whether it has pixels is
  // asked under it. The GUI thread never waits for a pass: while one holds the lock the
  // position is shown without values.
  std::unique_lock<std::mutex> hold(orx::previewOutputLock, std::try_to_lock);
  // If the lock is held here but the level is empty, nothing is updated, not even the coordinates.
  if (hold.owns_lock() && !orx::hasPixels(scroll->level)) return;
  const int v = step();
  // f turns zoomed pixels into full-image pixels: 0.25 at 400 %, 0.5 at 200 %, otherwise v - 2; x
  // = 100 at v = 5 reads as 300.
  const double f = v == 1 ? 0.25 : v == 2 ? 0.5 : v - 2;
  char text[32];
  std::snprintf(text, sizeof text, "%d", int(x * f));
  xOutput->value(text);
  std::snprintf(text, sizeof text, "%d", int(y * f));
  yOutput->value(text);
  const int px = Fl::event_x() - scroll->drawX, py = Fl::event_y() - scroll->drawY;
  // Outside the drawn image the coordinates are updated but the colour read-outs keep their
  // previous text.
  if (px < 0 || py < 0 || px >= scroll->drawWidth || py >= scroll->drawHeight) return;
  const bool read = hold.owns_lock();
  orx::FloatRgb value(0.0f, 0.0f, 0.0f);
  if (read) {
    const auto view = orx::levelView(*scroll->level, scroll->orientation);
    const auto range = view.region(std::max(scroll->drawWidth, 2), std::max(scroll->drawHeight, 2),
                                   0, 0, scroll->drawWidth, scroll->drawHeight);
    // The level is mapped onto the drawn rectangle, so the pointer offset indexes it directly.
    value = *range.begin().pixel(px, py);
    // The lock is released before formatting, so it is held only for the read.
    hold.unlock();
  }
  Orx_Output* outputs[3] = {redOutput, greenOutput, blueOutput};
  for (int c = 0; c < 3; ++c) {
    // Each channel is shown as 2 raised to the stored value, so a stored 1.0 reads 2.00.
    std::snprintf(text, sizeof text, "%5.2f", double(std::exp2(float(value[c]))));
    outputs[c]->value(read ? text : "");
  }
  readoutGroup->redraw();
}

orx::PreviewGeometry Preview::geometry() const {
  return {imageSize, referenceSize, regionOrigin, regionSize};
}

int Preview::handle(int event) {
  if (event == FL_PUSH) {
    // The pressed button is remembered. A button-3 press is consumed so that its release comes
    // back here, and every other press goes to the base handler.
    pressedButton = Fl::event_button();
    if (pressedButton == 3) return 1;
    return PreviewUI::handle(event);
  }
  // Only a release that follows a button-3 press toggles the thumbnail.
  if (event == FL_RELEASE && pressedButton == 3) {
    pressedButton = 0;
    if (thumbnail->visible())
      thumbnail->hide();
    else
      thumbnail->show();
    redraw();
    return 1;
  }
  return PreviewUI::handle(event);
}
