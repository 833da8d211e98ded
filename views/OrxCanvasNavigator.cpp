/*
 * Keeps a view rectangle, in fractions of the image, over an image fitted into the widget's inner
 * box. The setters clamp the rectangle as they store it. A click or drag centres the rectangle on
 * the pointer and reports it through signals. fitImage recomputes the drawn size, while resize
 * keeps that size and only recentres it.
 */
#include "views/OrxCanvasNavigator.h"

#include <FL/Fl.H>

#include <algorithm>

#include "toolkit/inputBlocking.h"

OrxCanvasNavigator::OrxCanvasNavigator(int X, int Y, int W, int H, const char* L)
    : Orx_Widget(X, Y, W, H, L) {}

void OrxCanvasNavigator::setViewX(double x) {
  // The clamp uses the current viewWidth, so when both position and size change, set the size
  // first.
  if (x != viewX) viewX = x < 0 ? 0 : std::min(x, 1 - viewWidth);
}

void OrxCanvasNavigator::setViewY(double y) {
  if (y != viewY) viewY = y < 0 ? 0 : std::min(y, 1 - viewHeight);
}

void OrxCanvasNavigator::setViewSize(double w, double h) {
  if (w != viewWidth) viewWidth = std::clamp(w, 0.0, 1.0);
  if (h != viewHeight) viewHeight = std::clamp(h, 0.0, 1.0);
}

void OrxCanvasNavigator::setViewRect(double x, double y, double w, double h) {
  // std::max keeps the upper bound from falling below 0, because std::clamp needs its low bound
  // not above its high one.
  if (x != viewX) viewX = std::clamp(x, 0.0, std::max(0.0, 1 - viewWidth));
  if (y != viewY) viewY = std::clamp(y, 0.0, std::max(0.0, 1 - viewHeight));
  setViewSize(w, h);
}

void OrxCanvasNavigator::innerBox(int& ix, int& iy, int& iw, int& ih) const {
  ix = x() + Fl::box_dx(box());
  iy = y() + Fl::box_dy(box());
  iw = w() - Fl::box_dw(box());
  ih = h() - Fl::box_dh(box());
}

void OrxCanvasNavigator::fitImage() {
  // imageWidth 0 means no image has been set, and fitInto divides by it.
  if (imageWidth == 0) return;
  int ix, iy, iw, ih;
  innerBox(ix, iy, iw, ih);
  fitInto(ix, iy, iw, ih);
}

void OrxCanvasNavigator::resize(int X, int Y, int W, int H) {
  Orx_Widget::resize(X, Y, W, H);
  int ix, iy, iw, ih;
  innerBox(ix, iy, iw, ih);
  centreIn(ix, iy, iw, ih);
  signal_resized.emit();
}

void OrxCanvasNavigator::viewFromPointer(int mx, int my) {
  // Centres the rectangle on the pointer: a pointer at the middle of the drawn image with
  // viewWidth 0.25 gives viewX 0.5 - 0.125 = 0.375.
  viewX = double(mx - drawX) / drawWidth - viewWidth * 0.5;
  viewY = double(my - drawY) / drawHeight - viewHeight * 0.5;
}

int OrxCanvasNavigator::handle(int event) {
  // The base widget sees each event first; taking FL_ENTER and FL_LEAVE is what lets FLTK send
  // this widget FL_MOVE events.
  if (Orx_Widget::handle(event)) return 1;
  if (event == FL_ENTER || event == FL_LEAVE) return 1;
  const int mx = Fl::event_x(), my = Fl::event_y();
  mouseX = mx;
  mouseY = my;
  // The pointer is recorded before this test, so mouseX and mouseY follow it even outside the
  // drawn image.
  if (mx < drawX || mx >= drawX + drawWidth || my < drawY || my >= drawY + drawHeight) return 0;
  switch (event) {
    case FL_PUSH:
      pressedButton = Fl::event_button();
      return 1;
    case FL_RELEASE:
      // Only a left-button release places the rectangle; a release of another button just redraws.
      if (pressedButton == FL_LEFT_MOUSE) {
        showViewRect = true;
        viewFromPointer(mx, my);
        signal_clicked.emit();
        signal_moved.emit(viewX, viewY);
        orx::emitWidgetSignal(signal_view_changed, this);
      }
      redraw();
      return 1;
    case FL_DRAG:
      viewFromPointer(mx, my);
      signal_moved.emit(viewX, viewY);
      orx::emitWidgetSignal(signal_view_changed, this);
      return 1;
    case FL_MOVE:
      return 1;
    default:
      return 0;
  }
}
